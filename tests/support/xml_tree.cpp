/*
 * Parses XML by recursive descent and searches the resulting tree. A Reader moves one index
 * forward through the text: document handles what surrounds the root, and element calls itself for
 * each child. A broken rule throws from fail with the current byte offset, and parse_xml turns
 * that into its error string. Searches return pointers into the tree's own vectors, so the tree
 * must outlive them and its children must stay unchanged.
 */
#include "support/xml_tree.h"

#include <cctype>
#include <stdexcept>

namespace texttest {

namespace {

bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.';
}

class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}

  XmlElement document() {
    skip_prolog();
    if (!looking_at("<")) fail("no root element");
    XmlElement root = element();
    skip_misc();
    // In "<a/><b/>" the root ends at byte 4, and the second element is reported there.
    if (at_ != s_.size()) fail("text after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& why) const {
    throw std::runtime_error("at byte " + std::to_string(at_) + ": " + why);
  }
  // At the end of the text this is false, as compare sees an empty rest. at_ must not pass
  // s_.size(): compare would throw out_of_range, which parse_xml does not catch.
  bool looking_at(const char* w) const { return s_.compare(at_, std::char_traits<char>::length(w), w) == 0; }
  void blanks() {
    while (at_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[at_]))) ++at_;
  }
  void skip_past(const char* end) {
    const std::size_t found = s_.find(end, at_);
    if (found == std::string::npos) fail(std::string("no ") + end);
    at_ = found + std::char_traits<char>::length(end);
  }
  void skip_misc() {
    for (;;) {
      blanks();
      if (looking_at("<!--")) {
        skip_past("-->");
      } else if (looking_at("<?")) {
        skip_past("?>");
      } else {
        return;
      }
    }
  }
  void skip_prolog() {
    skip_misc();
    if (looking_at("<!DOCTYPE")) skip_past(">");
    skip_misc();
  }
  std::string name() {
    const std::size_t from = at_;
    while (at_ < s_.size() && name_char(s_[at_])) ++at_;
    if (at_ == from) fail("a name expected");
    return s_.substr(from, at_ - from);
  }
  // Text up to `stop` with its entities replaced; '<' is never allowed.
  std::string characters(char stop) {
    // Stops at the end of the text as well as at `stop`, so callers check at_ afterwards.
    std::string out;
    while (at_ < s_.size() && s_[at_] != stop) {
      const char c = s_[at_];
      if (c == '<') fail("a bare '<'");
      if (c != '&') {
        out += c;
        ++at_;
        continue;
      }
      const std::size_t end = s_.find(';', at_);
      // The ';' may stand at most 10 bytes after the '&' (4 in "&amp;"), so one further on does
      // not hide a bare '&'.
      if (end == std::string::npos || end - at_ > 10) fail("a bare '&'");
      // A numeric reference is not decoded: "&#65;" adds a single '?'.
      const std::string entity = s_.substr(at_ + 1, end - at_ - 1);
      if (entity == "amp") out += '&';
      else if (entity == "lt") out += '<';
      else if (entity == "gt") out += '>';
      else if (entity == "quot") out += '"';
      else if (entity == "apos") out += '\'';
      else if (entity.size() > 1 && entity[0] == '#') out += '?';
      else fail("an unknown entity &" + entity + ";");
      at_ = end + 1;
    }
    return out;
  }
  XmlElement element() {
    ++at_;  // '<'
    XmlElement e;
    e.name = name();
    for (;;) {
      const std::size_t before = at_;
      blanks();
      if (looking_at("/>")) {
        at_ += 2;
        return e;
      }
      if (looking_at(">")) {
        ++at_;
        break;
      }
      // Tested after both tag ends, so "<a>" needs no blank, while the c in b="1"c="2" is refused.
      if (at_ == before) fail("blank expected before an attribute");
      const std::string key = name();
      blanks();
      if (!looking_at("=")) fail("'=' expected after " + key);
      ++at_;
      blanks();
      if (at_ >= s_.size() || (s_[at_] != '"' && s_[at_] != '\'')) fail("a quoted value expected for " + key);
      const char quote = s_[at_++];
      std::string value = characters(quote);
      if (at_ >= s_.size()) fail("value of " + key + " not closed");
      ++at_;
      if (!e.attributes.emplace(key, value).second) fail("attribute " + key + " given twice");
    }
    for (;;) {
      // Pieces around children and comments are joined: "x<b/>y" gives "xy".
      e.text += characters('<');
      if (at_ >= s_.size()) fail("element " + e.name + " not closed");
      if (looking_at("<!--")) {
        skip_past("-->");
      } else if (looking_at("</")) {
        at_ += 2;
        if (name() != e.name) fail("element " + e.name + " closed by another name");
        blanks();
        if (!looking_at(">")) fail("'>' expected");
        ++at_;
        return e;
      } else {
        // at_ is on the child's '<'. A "<?" or "<![CDATA[" here fails in name, as neither '?' nor
        // '!' is a name character.
        e.children.push_back(element());
      }
    }
  }

  const std::string& s_;
  std::size_t at_ = 0;
};

void collect(const XmlElement& e, const std::string& name, const std::string& cls,
             std::vector<const XmlElement*>& found) {
  for (const XmlElement& c : e.children) {
    const auto it = c.attributes.find("class");
    // The class attribute must equal `cls` as a whole: "mark" does not find "mark big". Adding the
    // child before searching below it gives document order.
    if (c.name == name && (cls.empty() || (it != c.attributes.end() && it->second == cls))) found.push_back(&c);
    collect(c, name, cls, found);
  }
}

}  // namespace

std::vector<const XmlElement*> XmlElement::all(const std::string& name, const std::string& cls) const {
  std::vector<const XmlElement*> found;
  collect(*this, name, cls, found);
  return found;
}

const XmlElement* XmlElement::first(const std::string& name) const {
  const std::vector<const XmlElement*> found = all(name);
  // Null when nothing matches, so callers test it before use.
  return found.empty() ? nullptr : found[0];
}

XmlElement parse_xml(const std::string& text, std::string& error) {
  try {
    // Cleared first, so a string reused from a failed parse does not report the old error.
    error.clear();
    return Reader(text).document();
  } catch (const std::runtime_error& e) {
    error = e.what();
    return {};
  }
}

}  // namespace texttest
