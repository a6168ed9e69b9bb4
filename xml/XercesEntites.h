// Where one Xerces parse finds its DTDs and external entities (local DTD copies, the
// system catalog, our HTTP client, local files), and the bytes it read, kept for reports.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>

#include "xml/CacheDTD.h"
#include "xml/XmlDocument.h"

namespace marbelune::xerces {

class ReserveGrammaires;

// Resolves every entity itself, so that Xerces never opens a file or the network on
// its own: an entity it cannot serve is refused and the cause kept for the report.
class ResolveurEntites : public xercesc::XMLEntityResolver {
 public:
  explicit ResolveurEntites(const XmlEnvironment& environnement);

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* identifiant) override;

  // Keeps the document's bytes under its system id for the parse; the view stays valid
  // as long as this object. A document whose id is an http:// address reads no local file
  // but the DTD copies and the catalog's.
  std::string_view RetenirDocument(const std::string& identifiant, std::string octets);
  // The bytes read under a system id as Xerces reports it; none when nothing was.
  std::optional<std::string_view> Texte(const std::string& identifiant) const;
  // Why the last entity asked for was refused; empty when it was served.
  const std::string& CauseEchec() const { return cause_; }
  // Forgets the bytes once the parse is over.
  void Oublier();

  // The run's grammar pool this parse uses, if any: the external subset it holds is
  // served without being read.
  void LierReserve(ReserveGrammaires* reserve) { reserve_ = reserve; }
  // The next entity asked for is the external subset (Xerces has just read the DOCTYPE);
  // from it to FinSousEnsemble, the files read are noted, then kept in Lues.
  void OuvrirSousEnsemble() { fenetreSousEnsemble_ = true; }
  void FinSousEnsemble();
  const Dependances& Lues() const { return lues_; }

 private:
  struct Entite {
    std::string adresse;  // its system id from now on, the base of its own references
    std::string octets;
  };
  // Where an entity is read from: a local file, or `web`, over HTTP; `adresse` is its
  // system id.
  struct Localisation {
    std::string adresse;
    std::string chemin;
    bool web = false;
  };

  Localisation Localiser(std::string adresse, const std::string& identifiantPublic) const;
  Entite Lire(const Localisation& lieu);
  bool DocumentWeb() const;
  xercesc::InputSource* Ouvrir(Entite entite);

  const XmlEnvironment& environnement_;
  std::string adresseDocument_;
  std::map<std::string, std::string> textes_;
  std::string cause_;
  ReserveGrammaires* reserve_ = nullptr;
  bool fenetreSousEnsemble_ = false;
  std::optional<Dependances> lectures_;
  Dependances lues_;
};

// Bytes held elsewhere as Xerces's input, known by `identifiant`. After a UTF-16 byte-order
// mark the bytes are read as UTF-16 whatever their declaration says.
std::unique_ptr<xercesc::InputSource> SourceEnMemoire(std::string_view octets,
                                                      const std::string& identifiant);

// A file read whole, refused without blocking when it is a folder, a FIFO or a device.
// False with the reason when it cannot be read.
bool LireFichierOrdinaire(const std::string& chemin, std::string& octets, std::string& raison);

}  // namespace marbelune::xerces
