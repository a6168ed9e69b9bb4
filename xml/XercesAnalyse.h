// One validating parse with Xerces-C, made safe for hostile documents (bounded entity
// expansion, nesting and memory), and the DOM it builds, alive as long as this object.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <xercesc/util/XercesDefs.hpp>

#include "xml/XmlDocument.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
class DOMNode;
XERCES_CPP_NAMESPACE_END

namespace marbelune::xerces {

// Why and where a parse failed: the reason, the line (0 when unknown) and the system id
// of the entity that holds it.
struct EchecAnalyse {
  std::string raison;
  long ligne = 0;
  std::string identifiant;
};

class AnalyseXerces {
 public:
  // `environnement` must outlive this object.
  explicit AnalyseXerces(const XmlEnvironment& environnement);
  ~AnalyseXerces();
  AnalyseXerces(const AnalyseXerces&) = delete;
  AnalyseXerces& operator=(const AnalyseXerces&) = delete;

  // Parses the document's bytes, known by the system id `identifiant` (the base of its
  // relative references); nothing on success, else the first failure. Once only.
  std::optional<EchecAnalyse> Analyser(std::string octets, const std::string& identifiant);
  // The source text of the failure's line, from the bytes of the entity that holds it.
  std::string LigneSource(const EchecAnalyse& echec) const;
  // The DOM after a successful parse.
  xercesc::DOMDocument* Document() const;
  // The positions of an element's attributes in its map, in the order they were written
  // (the defaults from the DTD last); null when the map's order is that order already.
  const std::vector<XMLSize_t>* OrdreAttributs(const xercesc::DOMNode* element) const;

 private:
  struct Etat;
  std::optional<EchecAnalyse> Executer(std::string octets, const std::string& identifiant);

  const XmlEnvironment& environnement_;
  std::unique_ptr<Etat> etat_;
};

}  // namespace marbelune::xerces
