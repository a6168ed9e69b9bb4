// Entity resolution for the Xerces adapter, in this order: the local DTD copies, the
// system catalog (libxml2's, so both parsers find the same DTDs), our HTTP client, files.
#include "xml/XercesEntites.h"

#include <libxml/catalog.h>
#include <libxml/xmlmemory.h>

#include <memory>
#include <utility>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "http/HttpClient.h"
#include "validation/Limites.h"
#include "xml/FichierXml.h"
#include "xml/XercesAdresses.h"
#include "xml/XercesCacheDTD.h"
#include "xml/XercesTexte.h"

namespace marbelune::xerces {
namespace {

// Causes of a refused entity; they follow Xerces's own message in the report.
constexpr const char* kSchemaRefuse = "address scheme refused: ";
constexpr const char* kHoteFichierRefuse = "file address on another host";
constexpr const char* kSansClientHttp = "no HTTP client";
constexpr const char* kRessourceRefusee = "only DTDs and external entities are read";
constexpr const char* kLocalDepuisLeWeb = "a document from the web reads no local file";
constexpr const char* kSeparateur = ": ";

constexpr XMLCh kUtf16[] = u"UTF-16";

struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

class EchecEntite : public std::runtime_error {
 public:
  EchecEntite(const std::string& quoi, const std::string& raison)
      : std::runtime_error(quoi + kSeparateur + raison) {}
};

const xmlChar* Xml(const std::string& texte) {
  return texte.empty() ? nullptr : reinterpret_cast<const xmlChar*>(texte.c_str());
}

// What the system catalog maps the identifiers to; empty when it knows neither.
std::string ParCatalogue(const std::string& identifiantPublic, const std::string& adresse) {
  ChaineXml resolu(xmlCatalogResolve(Xml(identifiantPublic), Xml(adresse)));
  if (resolu == nullptr && !adresse.empty()) resolu.reset(xmlCatalogResolveURI(Xml(adresse)));
  return resolu == nullptr ? std::string()
                           : std::string(reinterpret_cast<const char*>(resolu.get()));
}

bool FichierOrdinaire(const std::string& chemin) {
  struct stat etat {};
  return stat(chemin.c_str(), &etat) == 0 && S_ISREG(etat.st_mode);
}

}  // namespace

ResolveurEntites::ResolveurEntites(const XmlEnvironment& environnement)
    : environnement_(environnement) {}

xercesc::InputSource* ResolveurEntites::resolveEntity(xercesc::XMLResourceIdentifier* identifiant) {
  cause_.clear();
  const bool sousEnsemble = std::exchange(fenetreSousEnsemble_, false);
  try {
    const std::string systeme = VersUtf8(identifiant->getSystemId());
    if (identifiant->getResourceIdentifierType() !=
        xercesc::XMLResourceIdentifier::ExternalEntity) {
      throw EchecEntite(systeme, kRessourceRefusee);
    }
    Localisation lieu;
    // A DOCTYPE rewritten to name the local copy is read from there, whatever the base.
    const std::string dossier = DossierAvecSeparateur(environnement_.dossierDTD);
    if (!dossier.empty() && systeme.size() > dossier.size() &&
        systeme.compare(0, dossier.size(), dossier) == 0) {
      // Known by its web address, so that its own relative references follow the same rules.
      lieu = {AdresseDeCopieLocale(systeme, environnement_.dossierDTD), systeme, false};
    } else {
      lieu = Localiser(ConstruireAdresse(systeme, VersUtf8(identifiant->getBaseURI())),
                       VersUtf8(identifiant->getPublicId()));
    }
    if (sousEnsemble && reserve_ != nullptr) {
      // Xerces asks for the external subset by its name in the pool: a DTD it holds is
      // not read again.
      if (reserve_->Contient(lieu.adresse)) return SourceEnMemoire({}, lieu.adresse).release();
      lectures_.emplace();
    }
    return Ouvrir(Lire(lieu));
  } catch (const std::exception& erreur) {
    // Xerces reports the refusal at the reference, with this cause appended.
    cause_ = erreur.what();
  }
  return nullptr;
}

void ResolveurEntites::FinSousEnsemble() {
  if (lectures_) lues_ = std::move(*lectures_);
  lectures_.reset();
}

ResolveurEntites::Localisation ResolveurEntites::Localiser(
    std::string adresse, const std::string& identifiantPublic) const {
  auto copieLocale = [this](const std::string& web) -> std::optional<std::string> {
    auto chemin = CheminCopieLocale(web, environnement_.dossierDTD);
    if (!chemin || !FichierOrdinaire(*chemin)) return std::nullopt;
    return chemin;
  };

  if (auto chemin = copieLocale(adresse)) return {adresse, *chemin, false};
  const std::string catalogue = ParCatalogue(identifiantPublic, adresse);
  const bool duCatalogue = !catalogue.empty();
  if (duCatalogue) {
    adresse = catalogue;
    if (auto chemin = copieLocale(adresse)) return {adresse, *chemin, false};
  }

  const std::string schema = Schema(adresse);
  if (schema == "http") {
    adresse = "http://" + adresse.substr(7);
    if (environnement_.http == nullptr) throw EchecEntite(adresse, kSansClientHttp);
    return {adresse, {}, true};
  }
  std::string chemin;
  if (schema == "file") {
    auto local = CheminDeUri(adresse);
    if (!local) throw EchecEntite(adresse, kHoteFichierRefuse);
    chemin = *local;
  } else if (schema.empty()) {
    chemin = adresse;
    adresse = UriDeChemin(chemin);
  } else {
    throw EchecEntite(adresse, kSchemaRefuse + schema);
  }
  // A document from the web reads no file of this machine but the local DTD copies and the
  // catalog's: what it read could leave in the addresses its own DTD builds.
  if (!duCatalogue && DocumentWeb()) throw EchecEntite(chemin, kLocalDepuisLeWeb);
  return {std::move(adresse), std::move(chemin), false};
}

ResolveurEntites::Entite ResolveurEntites::Lire(const Localisation& lieu) {
  Entite entite;
  entite.adresse = lieu.adresse;
  if (lieu.web) {
    try {
      entite.octets = environnement_.http->Get(lieu.adresse);
    } catch (const std::exception& erreur) {
      throw EchecEntite(lieu.adresse, erreur.what());
    }
    return entite;
  }
  if (lectures_) lectures_->AjouterFichier(lieu.chemin);
  std::string raison;
  if (!LireFichierOrdinaire(lieu.chemin, entite.octets, raison))
    throw EchecEntite(lieu.chemin, raison);
  return entite;
}

bool ResolveurEntites::DocumentWeb() const {
  return EstHttp(adresseDocument_);
}

xercesc::InputSource* ResolveurEntites::Ouvrir(Entite entite) {
  // Kept for the whole parse: the report of an error inside the entity quotes its line.
  const std::string& octets =
      textes_.try_emplace(entite.adresse, std::move(entite.octets)).first->second;
  return SourceEnMemoire(octets, entite.adresse).release();
}

std::string_view ResolveurEntites::RetenirDocument(const std::string& identifiant,
                                                   std::string octets) {
  adresseDocument_ = identifiant;
  auto& place = textes_[identifiant];
  place = std::move(octets);
  return place;
}

std::optional<std::string_view> ResolveurEntites::Texte(const std::string& identifiant) const {
  auto trouve = textes_.find(identifiant);
  if (trouve == textes_.end()) return std::nullopt;
  return std::string_view(trouve->second);
}

void ResolveurEntites::Oublier() {
  textes_.clear();
  cause_.clear();
}

std::unique_ptr<xercesc::InputSource> SourceEnMemoire(std::string_view octets,
                                                      const std::string& identifiant) {
  const std::u16string systeme = DepuisUtf8(identifiant);
  auto source = std::make_unique<xercesc::MemBufInputSource>(
      reinterpret_cast<const XMLByte*>(octets.data()), octets.size(), systeme.c_str(), false);
  // As libxml2 does: the mark tells the truth when the declaration names another encoding.
  if (MarqueUtf16(octets)) source->setEncoding(kUtf16);
  return source;
}

bool LireFichierOrdinaire(const std::string& chemin, std::string& octets, std::string& raison) {
  return LireFichierAvecRaison(chemin, kTailleMaxDocument, octets, raison);
}

}  // namespace marbelune::xerces
