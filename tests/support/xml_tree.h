// A strict reader of the XML that the graphs are, for the tests: it fails on
// anything that is not well-formed (a tag left open or closed out of turn,
// an attribute without quotes or given twice, a bare '<' or '&', text
// outside the one root element), and gives the elements as a tree.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace texttest {

struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;  // entities replaced
  std::string text;                               // of the element itself, entities replaced
  std::vector<XmlElement> children;

  // Every element below this one (not itself) named `name` with, when
  // `cls` is given, that class attribute; in document order.
  std::vector<const XmlElement*> all(const std::string& name, const std::string& cls = "") const;
  const XmlElement* first(const std::string& name) const;
};

// The document's root element; `error` says what is wrong when it is not
// well-formed (and the result is then empty).
XmlElement parse_xml(const std::string& text, std::string& error);

}  // namespace texttest
