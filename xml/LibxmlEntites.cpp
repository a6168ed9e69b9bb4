// Where one libxml2 parse finds its DTDs and external entities, in this order: the local
// DTD copies, the system catalog, our HTTP client, local files.
#include "xml/LibxmlEntites.h"

#include <libxml/catalog.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "http/HttpClient.h"
#include "validation/Erreur.h"
#include "validation/Limites.h"
#include "xml/AdresseXml.h"
#include "xml/FichierXml.h"
#include "xml/TexteAscii.h"

namespace marbelune {
namespace {

// Reasons of the failures the adapter finds itself, worded like libxml2's own.
constexpr const char* kEchecEntite = "failed to load external entity \"";
constexpr const char* kTropGrand = "is too large";
constexpr const char* kSchemaRefuse = "unsupported address scheme \"";
constexpr const char* kHoteFichierRefuse = "file address on another host";
constexpr const char* kSansIdentifiant = "no system identifier";
constexpr const char* kSansClientHttp = "no HTTP client";
constexpr const char* kLocalDepuisLeWeb = "a document from the web reads no local file";
constexpr const char* kEchecInconnu = "failed to load an external entity";

constexpr std::string_view kHttp = "http://";

// The parse whose entities this thread is loading; null outside our parses.
thread_local ResolveurEntites* resolveurCourant = nullptr;
// The loader that was in place before ours, for parses that are not ours.
std::atomic<xmlExternalEntityLoader> chargeurInitial{nullptr};
std::mutex mutexChargeur;

struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

const xmlChar* Xml(const std::string& texte) {
  return reinterpret_cast<const xmlChar*>(texte.c_str());
}
std::string ChaineDe(const xmlChar* texte) {
  return texte == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(texte));
}
std::string ChaineDe(const char* texte) {
  return texte == nullptr ? std::string() : std::string(texte);
}

bool EstHttp(std::string_view adresse) {
  return CommenceParSansCasseAscii(adresse, kHttp);
}

// The scheme of an address in lower case; empty for a plain path.
std::string Schema(std::string_view adresse) {
  std::size_t i = 0;
  while (i < adresse.size() &&
         (std::isalnum(static_cast<unsigned char>(adresse[i])) != 0 ||
          ((adresse[i] == '+' || adresse[i] == '-' || adresse[i] == '.') && i > 0))) {
    ++i;
  }
  if (i == 0 || i >= adresse.size() || adresse[i] != ':' ||
      std::isalpha(static_cast<unsigned char>(adresse[0])) == 0) {
    return "";
  }
  std::string schema(adresse.substr(0, i));
  for (char& c : schema) c = MinusculeAscii(c);
  return schema;
}

std::string CheminAbsolu(const std::string& chemin) {
  std::error_code erreur;
  std::filesystem::path absolu = std::filesystem::absolute(chemin, erreur);
  if (erreur) return chemin;
  return absolu.lexically_normal().string();
}

std::string DossierAvecSeparateur(const std::string& dossier) {
  return (dossier.empty() || dossier.back() == '/') ? dossier : dossier + '/';
}

// How an address shows in a reason: local files by their path.
std::string Affichage(const std::string& adresse) {
  if (Schema(adresse) == "file") {
    if (auto chemin = CheminDeUriFichier(adresse)) return *chemin;
  }
  return adresse;
}

ErreurMarbelune Echec(const std::string& affichage, const std::string& cause) {
  return ErreurMarbelune(kEchecEntite + affichage + "\": " + cause);
}

std::string BaseCourante(xmlParserCtxtPtr contexte) {
  if (contexte->input != nullptr && contexte->input->filename != nullptr)
    return contexte->input->filename;
  return ChaineDe(contexte->directory);
}

// `reference` resolved against `base`; a reference with spaces or non-ASCII bytes is escaped first.
std::string ConstruireAdresse(const std::string& reference, const std::string& base) {
  if (reference.empty() || base.empty()) return reference;
  ChaineXml adresse(xmlBuildURI(Xml(reference), Xml(base)));
  if (adresse == nullptr)
    adresse.reset(xmlBuildURI(Xml(EchapperNonSurs(reference, false)), Xml(base)));
  return adresse == nullptr ? reference : ChaineDe(adresse.get());
}

// What the system catalog maps the identifiers to; empty when it knows neither.
std::string ParCatalogue(const std::string& identifiantPublic, const std::string& adresse) {
  ChaineXml resolu(xmlCatalogResolve(identifiantPublic.empty() ? nullptr : Xml(identifiantPublic),
                                     adresse.empty() ? nullptr : Xml(adresse)));
  if (resolu == nullptr && !adresse.empty()) resolu.reset(xmlCatalogResolveURI(Xml(adresse)));
  return ChaineDe(resolu.get());
}

xmlParserInputPtr ResoudreSousEnsemble(void* donnees, const xmlChar* identifiantPublic,
                                       const xmlChar* identifiantSysteme) {
  auto* contexte = static_cast<xmlParserCtxtPtr>(donnees);
  auto* resolveur = static_cast<ResolveurEntites*>(contexte->_private);
  return resolveur->ChargerSousEnsemble(contexte, reinterpret_cast<const char*>(identifiantPublic),
                                        reinterpret_cast<const char*>(identifiantSysteme));
}

xmlParserInputPtr ChargerEntite(const char* adresse, const char* identifiantPublic,
                                xmlParserCtxtPtr contexte) {
  ResolveurEntites* resolveur = resolveurCourant;
  if (resolveur != nullptr && (contexte == nullptr || contexte->_private == resolveur)) {
    return resolveur->Charger(contexte, adresse, identifiantPublic);
  }
  xmlExternalEntityLoader initial = chargeurInitial.load();
  return initial != nullptr ? initial(adresse, identifiantPublic, contexte) : nullptr;
}

// Puts our loader back in place if other code replaced it since (the loader is one per
// process); what it replaced then serves the parses that are not ours.
void AssurerChargeur() {
  std::lock_guard<std::mutex> verrou(mutexChargeur);
  xmlExternalEntityLoader actuel = xmlGetExternalEntityLoader();
  if (actuel == &ChargerEntite) return;
  chargeurInitial.store(actuel);
  xmlSetExternalEntityLoader(&ChargerEntite);
}

}  // namespace

void InitialiserLibxml() {
  static std::once_flag fait;
  std::call_once(fait, [] {
    xmlInitParser();
    AssurerChargeur();
  });
}

ResolveurEntites::ResolveurEntites(const XmlEnvironment& environnement, SignalerEchec signaler)
    : environnement_(environnement), signaler_(std::move(signaler)) {}

void ResolveurEntites::Brancher(xmlParserCtxtPtr contexte) {
  contexte_ = contexte;
  contexte->_private = this;
  // The DTD hook sees the identifiers as written, before libxml2 makes them an address.
  contexte->sax->resolveEntity = &ResoudreSousEnsemble;
}

void ResolveurEntites::RetenirDocument(const std::string& adresse, std::string_view octets) {
  adresseDocument_ = adresse;
  textes_[adresse] = octets;
}

std::optional<std::string_view> ResolveurEntites::Texte(const std::string& adresse) const {
  auto trouve = textes_.find(adresse.empty() ? adresseDocument_ : adresse);
  if (trouve == textes_.end()) return std::nullopt;
  return trouve->second;
}

ResolveurEntites::Localisation ResolveurEntites::LocaliserSousEnsemble(
    xmlParserCtxtPtr contexte, const char* identifiantPublic,
    const char* identifiantSysteme) const {
  std::string systeme = ChaineDe(identifiantSysteme);
  // A DOCTYPE rewritten to name the local copy is read from there, whatever the base.
  std::string dossier = DossierAvecSeparateur(environnement_.dossierDTD);
  if (!dossier.empty() && systeme.size() > dossier.size() &&
      systeme.compare(0, dossier.size(), dossier) == 0) {
    // Known by its web address, so that its own relative references follow the same rules.
    return {std::string(kHttp) + EchapperChemin(std::string_view(systeme).substr(dossier.size())),
            systeme, false};
  }
  return Localiser(ConstruireAdresse(systeme, BaseCourante(contexte)), ChaineDe(identifiantPublic));
}

xmlParserInputPtr ResolveurEntites::ChargerSousEnsemble(xmlParserCtxtPtr contexte,
                                                        const char* identifiantPublic,
                                                        const char* identifiantSysteme) noexcept {
  try {
    return Ouvrir(contexte,
                  Lire(LocaliserSousEnsemble(contexte, identifiantPublic, identifiantSysteme)));
  } catch (const std::exception& erreur) {
    Signaler(erreur.what(), contexte);
  } catch (...) {
    Signaler(kEchecInconnu, contexte);
  }
  return nullptr;
}

xmlParserInputPtr ResolveurEntites::Charger(xmlParserCtxtPtr contexte, const char* adresse,
                                            const char* identifiantPublic) noexcept {
  try {
    return Ouvrir(contexte, Lire(Localiser(ChaineDe(adresse), ChaineDe(identifiantPublic))));
  } catch (const std::exception& erreur) {
    Signaler(erreur.what(), contexte);
  } catch (...) {
    Signaler(kEchecInconnu, contexte);
  }
  return nullptr;
}

void ResolveurEntites::Signaler(const char* raison, xmlParserCtxtPtr contexte) noexcept {
  try {
    signaler_(raison, contexte);
  } catch (...) {
    // Nothing may cross back into libxml2; the parse still fails for want of the entity.
  }
}

ResolveurEntites::Localisation ResolveurEntites::Localiser(
    std::string adresse, const std::string& identifiantPublic) const {
  auto copieLocale = [this](const std::string& web) -> std::optional<std::string> {
    if (environnement_.dossierDTD.empty() || !EstHttp(web)) return std::nullopt;
    std::string chemin = DecoderPourcent(SansFragment(std::string_view(web).substr(kHttp.size())));
    // A path that climbs out of the folder is never a local copy.
    if (chemin.empty() || ("/" + chemin + "/").find("/../") != std::string::npos)
      return std::nullopt;
    chemin = DossierAvecSeparateur(environnement_.dossierDTD) + chemin;
    struct stat etat {};
    if (stat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) return std::nullopt;
    return chemin;
  };

  if (auto chemin = copieLocale(adresse)) return {adresse, *chemin, false};
  std::string catalogue = ParCatalogue(identifiantPublic, adresse);
  const bool duCatalogue = !catalogue.empty();
  if (duCatalogue) {
    adresse = catalogue;
    if (auto chemin = copieLocale(adresse)) return {adresse, *chemin, false};
  }
  if (adresse.empty()) throw Echec(identifiantPublic, kSansIdentifiant);

  std::string schema = Schema(adresse);
  if (schema == "http") {
    adresse = std::string(kHttp) + adresse.substr(kHttp.size());
    if (environnement_.http == nullptr) throw Echec(adresse, kSansClientHttp);
    return {adresse, "", true};
  }

  Localisation localisation;
  if (schema == "file") {
    auto local = CheminDeUriFichier(adresse);
    if (!local) throw Echec(adresse, kHoteFichierRefuse);
    localisation = {adresse, *local, false};
  } else if (schema.empty()) {
    localisation = {UriDeChemin(adresse), adresse, false};
  } else {
    throw Echec(adresse, kSchemaRefuse + schema + "\"");
  }
  // A document from the web reads no file of this machine but the local DTD copies and the
  // catalog's: what it read could leave in the addresses its own DTD builds.
  if (!duCatalogue && DocumentWeb()) throw Echec(Affichage(adresse), kLocalDepuisLeWeb);
  return localisation;
}

ResolveurEntites::Entite ResolveurEntites::Lire(const Localisation& localisation) {
  Entite entite;
  entite.adresse = localisation.adresse;
  if (localisation.web) {
    try {
      entite.octets = environnement_.http->Get(localisation.adresse);
    } catch (const std::exception& erreur) {
      throw Echec(localisation.adresse, erreur.what());
    }
    return entite;
  }
  if (dependances_) dependances_->AjouterFichier(localisation.chemin);
  std::string raison;
  if (!LireFichierRegulier(localisation.chemin, entite.octets, raison))
    throw Echec(localisation.chemin, raison);
  return entite;
}

bool ResolveurEntites::DocumentWeb() const {
  return EstHttp(adresseDocument_);
}

void ResolveurEntites::NoterLectures() {
  dependances_.emplace();
}

Dependances ResolveurEntites::Lectures() {
  Dependances lectures = std::move(*dependances_);
  dependances_.reset();
  return lectures;
}

xmlParserInputPtr ResolveurEntites::Ouvrir(xmlParserCtxtPtr contexte, Entite entite) {
  if (entite.octets.size() > static_cast<std::size_t>(INT_MAX))
    throw Echec(Affichage(entite.adresse), kTropGrand);
  // Kept for the whole parse: the report of an error inside it quotes its line.
  const std::string& octets =
      lus_.try_emplace(entite.adresse, std::move(entite.octets)).first->second;
  textes_.try_emplace(entite.adresse, octets);
  xmlParserInputBufferPtr tampon = xmlParserInputBufferCreateMem(
      octets.data(), static_cast<int>(octets.size()), XML_CHAR_ENCODING_NONE);
  if (tampon == nullptr) throw std::bad_alloc();
  xmlParserInputPtr entree = xmlNewIOInputStream(contexte, tampon, XML_CHAR_ENCODING_NONE);
  if (entree == nullptr) {
    xmlFreeParserInputBuffer(tampon);
    throw std::bad_alloc();
  }
  entree->filename = reinterpret_cast<const char*>(xmlStrdup(Xml(entite.adresse)));
  // Told when libxml2 frees the input: validity errors inside an external general entity
  // come without their context, and this says which entity they are in.
  Ouverture& ouverture = ouvertures_.emplace_back(
      Ouverture{entite.adresse, contexte != nullptr && contexte != contexte_, true});
  tampon->context = &ouverture;
  tampon->closecallback = &Fermer;
  return entree;
}

int ResolveurEntites::Fermer(void* ouverture) {
  static_cast<Ouverture*>(ouverture)->ouverte = false;
  return 0;
}

std::optional<std::string> ResolveurEntites::EntiteGeneraleEnCours() const {
  for (auto ouverture = ouvertures_.rbegin(); ouverture != ouvertures_.rend(); ++ouverture) {
    if (ouverture->generale && ouverture->ouverte) return ouverture->adresse;
  }
  return std::nullopt;
}

PortailEntites::PortailEntites(ResolveurEntites& resolveur) : precedent_(resolveurCourant) {
  AssurerChargeur();
  resolveurCourant = &resolveur;
}

PortailEntites::~PortailEntites() {
  resolveurCourant = precedent_;
}

bool LireFichierRegulier(const std::string& chemin, std::string& octets, std::string& raison) {
  return LireFichierAvecRaison(chemin, kTailleMaxDocument, octets, raison);
}

std::string UriDeChemin(const std::string& chemin) {
  return "file://" + EchapperChemin(CheminAbsolu(chemin));
}

std::string AdresseEchappee(const std::string& adresse) {
  return EchapperNonSurs(adresse, false);
}

}  // namespace marbelune
