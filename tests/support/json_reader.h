// A small JSON reader for the test data: numbers are kept as their text, so
// factors of any size survive.
#pragma once

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct Json {
  enum class Kind { null, boolean, number, string, array, object } kind = Kind::null;
  bool truth = false;
  std::string text;  // number or string
  std::vector<Json> items;
  // Members in file order: keys[i] names values[i].
  std::vector<std::string> keys;
  std::vector<Json> values;

  const Json& operator[](const std::string& key) const {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == key) return values[i];
    }
    throw std::runtime_error("no member " + key);
  }
  const Json& operator[](std::size_t i) const { return items.at(i); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : s_(text) {}

  Json document() {
    Json v = value();
    blanks();
    if (at_ != s_.size()) fail("text after the document");
    return v;
  }

 private:
  [[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("JSON at " + std::to_string(at_) + ": " + why);
  }
  void blanks() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  char peek() {
    blanks();
    if (at_ == s_.size()) fail("unexpected end");
    return s_[at_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected ") + c);
    ++at_;
  }
  bool word(const char* w) {
    const std::string ws(w);
    if (s_.compare(at_, ws.size(), ws) != 0) return false;
    at_ += ws.size();
    return true;
  }
  std::string string() {
    expect('"');
    std::string out;
    while (at_ < s_.size() && s_[at_] != '"') {
      if (s_[at_] == '\\') {
        ++at_;
        if (at_ == s_.size()) break;
      }
      out += s_[at_++];
    }
    expect('"');
    return out;
  }
  Json value() {
    Json v;
    const char c = peek();
    if (c == '{') {
      v.kind = Json::Kind::object;
      ++at_;
      if (peek() == '}') {
        ++at_;
        return v;
      }
      for (;;) {
        v.keys.push_back(string());
        expect(':');
        v.values.push_back(value());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect('}');
        return v;
      }
    }
    if (c == '[') {
      v.kind = Json::Kind::array;
      ++at_;
      if (peek() == ']') {
        ++at_;
        return v;
      }
      for (;;) {
        v.items.push_back(value());
        if (peek() == ',') {
          ++at_;
          continue;
        }
        expect(']');
        return v;
      }
    }
    if (c == '"') {
      v.kind = Json::Kind::string;
      v.text = string();
      return v;
    }
    if (word("true") || word("false")) {
      v.kind = Json::Kind::boolean;
      v.truth = s_[at_ - 4] == 't';
      return v;
    }
    if (word("null")) return v;
    v.kind = Json::Kind::number;
    while (at_ < s_.size() && (std::isdigit(static_cast<unsigned char>(s_[at_])) || s_[at_] == '-')) v.text += s_[at_++];
    if (v.text.empty()) fail("unexpected character");
    return v;
  }

  const std::string& s_;
  std::size_t at_ = 0;
};

}  // namespace testsupport
