// The registered XML parsers, in the order the parser chooser lists them; the
// first is the default.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "xml/XmlDocument.h"

namespace marbelune {

struct XmlParserEntry {
  std::string description;
  std::function<std::unique_ptr<XmlDocument>(const XmlEnvironment&)> create;
};

const std::vector<XmlParserEntry>& XmlParsers();

// Index of the parser whose description matches, ignoring ASCII case; -1 when none.
int FindXmlParser(const std::string& description);

}  // namespace marbelune
