/*
 * XmlNode forwards each query, with its opaque handle, to the protected virtual methods of the
 * document that owns it, so one node type serves every parser adapter. FirstChild filters Children
 * down to elements by qualified name. RapportErreurChargement joins the reason, the line number
 * and a short prefix of the source line, passing that prefix through SequenceUtf8 so only valid
 * UTF-8 reaches the report.
 */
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
  // Linear scan in child order: the first match wins, and text, comments and other non-element
  // nodes never match even when their name is equal.
  for (const XmlNode& enfant : Children()) {
    if (enfant.Type() == XmlNodeType::Element && enfant.Name() == qualifiedName) return enfant;
  }
  return XmlNode();
}

namespace {

// Length of the valid UTF-8 sequence starting at `i`, 0 when the bytes there are not one.
std::size_t SequenceUtf8(const std::string& texte, std::size_t i) {
  const auto octet = [&](std::size_t k) { return static_cast<unsigned char>(texte[k]); };
  const unsigned char premier = octet(i);
  if (premier < 0x80) return 1;
  struct Forme {
    unsigned char masque, motif, bitsUtiles;
    std::size_t longueur;
    unsigned int minimum;
  };
  // Each row tests the lead byte with masque against motif and keeps its bitsUtiles; minimum
  // rejects overlong forms, e.g. C0 80 decodes to 0, below 0x80, so it gives 0.
  static constexpr Forme kFormes[] = {
      {0xE0, 0xC0, 0x1F, 2, 0x80}, {0xF0, 0xE0, 0x0F, 3, 0x800}, {0xF8, 0xF0, 0x07, 4, 0x10000}};
  for (const Forme& forme : kFormes) {
    if ((premier & forme.masque) != forme.motif) continue;
    if (i + forme.longueur > texte.size()) return 0;
    unsigned int valeur = premier & forme.bitsUtiles;
    for (std::size_t k = 1; k < forme.longueur; ++k) {
      if ((octet(i + k) & 0xC0) != 0x80) return 0;
      valeur = (valeur << 6) | (octet(i + k) & 0x3Fu);
    }
    const bool substitut = valeur >= 0xD800 && valeur <= 0xDFFF;
    if (valeur < forme.minimum || valeur > 0x10FFFF || substitut) return 0;
    return forme.longueur;
  }
  return 0;
}

}  // namespace

std::string RapportErreurChargement(const std::string& raison, long ligne,
                                    const std::string& texteSource) {
  // At most 40 characters of valid UTF-8: the source of a binary or wrongly declared
  // document shows its stray bytes as U+FFFD instead of breaking the report's text.
  std::string source;
  std::size_t i = 0;
  for (int caracteres = 0; i < texteSource.size() && caracteres < 40; ++caracteres) {
    const std::size_t longueur = SequenceUtf8(texteSource, i);
    // An invalid byte counts as one of the 40 characters and is replaced on its own, so decoding
    // resumes at the very next byte.
    if (longueur == 0) {
      source += "\xEF\xBF\xBD";
      ++i;
    } else {
      source.append(texteSource, i, longueur);
      i += longueur;
    }
  }
  return raison + "\r\nLine: " + std::to_string(ligne) + "\r\n" + source;
}

}  // namespace marbelune
