// Where one libxml2 parse finds its DTDs and external entities (local DTD copies, the
// system catalog, our HTTP client, local files), and the texts it read, kept for reports.
#pragma once

#include <libxml/parser.h>

#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "xml/CacheDTD.h"
#include "xml/XmlDocument.h"

namespace marbelune {

class SessionCacheDTD;

// libxml2's own initialisation and the entity loader that serves our parses; once per process.
void InitialiserLibxml();

// Per-parse state that the parser's hooks reach: resolution rules and the texts read.
class ResolveurEntites {
 public:
  // Called when an entity cannot be had: the reason, and the context that asked for it.
  using SignalerEchec = std::function<void(const std::string& raison, xmlParserCtxtPtr contexte)>;

  ResolveurEntites(const XmlEnvironment& environnement, SignalerEchec signaler);

  // Plugs the DTD hook into this context (its `_private` points here from now on).
  void Brancher(xmlParserCtxtPtr contexte);

  // The document's own bytes, known by `adresse`; they must outlive the parse.
  void RetenirDocument(const std::string& adresse, std::string_view octets);
  // The bytes read under the name libxml2 gives in its errors (the document's for an
  // empty name); none when nothing was read under that name.
  std::optional<std::string_view> Texte(const std::string& adresse) const;

  // Where an entity is read from, as the rules below find it: a local file, or `web`, over
  // HTTP; `adresse` is how libxml2 knows it and the base of its own references.
  struct Localisation {
    std::string adresse;
    std::string chemin;
    bool web = false;
  };
  // The external subset of this context as ChargerSousEnsemble would read it, nothing
  // read; raises the failure that loading it would meet.
  Localisation LocaliserSousEnsemble(xmlParserCtxtPtr contexte, const char* identifiantPublic,
                                     const char* identifiantSysteme) const;
  // Whether the document comes from the web: it then reads no local file but the DTD
  // copies and the catalog's.
  bool DocumentWeb() const;
  // The folder of local DTD copies; empty when they are not used.
  const std::string& DossierDTD() const { return environnement_.dossierDTD; }

  // From now on, the state of every file read is noted, until Lectures hands them over.
  void NoterLectures();
  Dependances Lectures();

  // The run's DTD cache as this parse uses it; null without one.
  void LierSession(SessionCacheDTD* session) { session_ = session; }
  SessionCacheDTD* Session() const { return session_; }

  // The hooks' work: the external subset by its identifiers as written, and any other
  // entity by the address libxml2 built. Null after reporting the failure.
  xmlParserInputPtr ChargerSousEnsemble(xmlParserCtxtPtr contexte, const char* identifiantPublic,
                                        const char* identifiantSysteme) noexcept;
  xmlParserInputPtr Charger(xmlParserCtxtPtr contexte, const char* adresse,
                            const char* identifiantPublic) noexcept;

  // The external general entity being parsed, the innermost; none outside of them.
  std::optional<std::string> EntiteGeneraleEnCours() const;

 private:
  // An entity handed to libxml2, until libxml2 frees its input.
  struct Ouverture {
    std::string adresse;
    bool generale;  // parsed by a context of its own, inside the document's content
    bool ouverte;
  };
  static int Fermer(void* ouverture);
  void Signaler(const char* raison, xmlParserCtxtPtr contexte) noexcept;

  struct Entite {
    std::string adresse;  // how libxml2 will know it, and the base of its own references
    std::string octets;
  };

  Localisation Localiser(std::string adresse, const std::string& identifiantPublic) const;
  Entite Lire(const Localisation& localisation);
  xmlParserInputPtr Ouvrir(xmlParserCtxtPtr contexte, Entite entite);

  const XmlEnvironment& environnement_;
  SignalerEchec signaler_;
  xmlParserCtxtPtr contexte_ = nullptr;
  std::string adresseDocument_;
  std::list<Ouverture> ouvertures_;
  std::map<std::string, std::string> lus_;
  std::map<std::string, std::string_view> textes_;
  std::optional<Dependances> dependances_;
  SessionCacheDTD* session_ = nullptr;
};

// While alive, every external entity that libxml2 loads on this thread goes to `resolveur`.
class PortailEntites {
 public:
  explicit PortailEntites(ResolveurEntites& resolveur);
  ~PortailEntites();
  PortailEntites(const PortailEntites&) = delete;
  PortailEntites& operator=(const PortailEntites&) = delete;

 private:
  ResolveurEntites* precedent_;
};

// A file read whole, refused without blocking when it is a folder, a FIFO or a device.
bool LireFichierRegulier(const std::string& chemin, std::string& octets, std::string& raison);
// The absolute file:// URI of a path, every byte outside the unreserved set escaped.
std::string UriDeChemin(const std::string& chemin);
// An http:// address with its spaces, controls and non-ASCII bytes escaped.
std::string AdresseEchappee(const std::string& adresse);

}  // namespace marbelune
