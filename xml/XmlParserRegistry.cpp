/*
 * Builds the parser list once, on first call, and returns that same list on every later call;
 * FindXmlParser's result indexes into it, taking the first entry whose description EgalSansCasse
 * matches.
 */
#include "xml/XmlParserRegistry.h"

#include "validation/Utilitaires.h"
#include "xml/LibxmlDocument.h"
#include "xml/XercesDocument.h"

namespace marbelune {

const std::vector<XmlParserEntry>& XmlParsers() {
  static const std::vector<XmlParserEntry> analyseurs = {
      {"libxml2", &CreerDocumentLibxml},
      {"Xerces-C", &CreerDocumentXerces},
  };
  return analyseurs;
}

int FindXmlParser(const std::string& description) {
  const auto& analyseurs = XmlParsers();
  for (std::size_t i = 0; i < analyseurs.size(); ++i) {
    if (EgalSansCasse(analyseurs[i].description, description)) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace marbelune
