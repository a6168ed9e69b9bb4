#include "xml/XmlDocument.h"

namespace marbelune {

XmlNodeType XmlNode::Type() const { return document_->NodeType(handle_); }
std::string XmlNode::Name() const { return document_->NodeName(handle_); }
bool XmlNode::HasAttribute(const std::string& qualifiedName) const {
  return document_->NodeHasAttribute(handle_, qualifiedName);
}
std::string XmlNode::Attribute(const std::string& qualifiedName) const {
  return document_->NodeAttribute(handle_, qualifiedName);
}
std::vector<std::pair<std::string, std::string>> XmlNode::Attributes() const {
  return document_->NodeAttributes(handle_);
}
std::vector<XmlNode> XmlNode::Children() const { return document_->NodeChildren(handle_); }

XmlNode XmlNode::FirstChild(const std::string& qualifiedName) const {
  for (const XmlNode& enfant : Children()) {
    if (enfant.Type() == XmlNodeType::Element && enfant.Name() == qualifiedName) return enfant;
  }
  return XmlNode();
}

std::string RapportErreurChargement(const std::string& raison, long ligne,
                                    const std::string& texteSource) {
  // 40 characters, not bytes: a UTF-8 sequence is never cut in the middle.
  std::size_t fin = 0;
  for (int caracteres = 0; fin < texteSource.size() && caracteres < 40; ++caracteres) {
    ++fin;
    while (fin < texteSource.size() && (static_cast<unsigned char>(texteSource[fin]) & 0xC0) == 0x80) {
      ++fin;
    }
  }
  return raison + "\r\nLine: " + std::to_string(ligne) + "\r\n" + texteSource.substr(0, fin);
}

}  // namespace marbelune
