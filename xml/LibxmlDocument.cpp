// The libxml2 adapter: one validating parse per load, its first error made into the
// report of a failed load, and the node operations on the tree it builds.
#include "xml/LibxmlDocument.h"

#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <new>
#include <string_view>

#include "http/HttpClient.h"
#include "validation/Erreur.h"
#include "xml/LibxmlEntites.h"

namespace marbelune {
namespace {

// The DTD loaded and checked while parsing, entities substituted, blanks kept. Never
// XML_PARSE_HUGE: libxml2's limits on entity amplification must hold. XML_PARSE_NONET:
// whatever reaches the network goes through our own client, never libxml2's.
constexpr int kOptions = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_DTDATTR | XML_PARSE_NOENT |
                         XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// Reasons of the failures found by the adapter itself, worded like libxml2's own.
constexpr const char* kEchecLecture = "failed to load \"";
constexpr const char* kDocumentTropGrand = "the document is too large";
constexpr const char* kSansClientHttp = "no HTTP client";
constexpr const char* kNonBienForme = "the document is not well-formed";
constexpr const char* kErreurSansMessage = "libxml2 error ";

constexpr std::string_view kHttp = "http://";

struct LibererContexte {
  void operator()(xmlParserCtxt* contexte) const { xmlFreeParserCtxt(contexte); }
};
struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

std::string ChaineDe(const xmlChar* texte) {
  return texte == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(texte));
}

std::string NomQualifie(const xmlNs* espace, const xmlChar* nom) {
  if (espace != nullptr && espace->prefix != nullptr) return ChaineDe(espace->prefix) + ":" + ChaineDe(nom);
  return ChaineDe(nom);
}

// The reason on one line: trailing blanks dropped, inner line breaks made blanks, so that
// the report keeps its three lines.
std::string Raison(const char* message, int code) {
  if (message == nullptr) return kErreurSansMessage + std::to_string(code);
  std::string raison(message);
  while (!raison.empty() && (raison.back() == '\n' || raison.back() == '\r' || raison.back() == ' ' ||
                             raison.back() == '\t')) {
    raison.pop_back();
  }
  for (char& c : raison) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return raison;
}

struct Position {
  std::string fichier;
  long ligne = 0;
  bool connue = false;
};

// Where a context stands: its current entity, or the one that holds an internal entity.
Position PositionCourante(xmlParserCtxtPtr contexte) {
  if (contexte == nullptr) return {};
  xmlParserInputPtr entree = contexte->input;
  if (entree != nullptr && entree->filename == nullptr && contexte->inputNr > 1) {
    entree = contexte->inputTab[contexte->inputNr - 2];
  }
  if (entree == nullptr) return {};
  return {entree->filename == nullptr ? std::string() : std::string(entree->filename), entree->line, true};
}

// The first error of one parse, which makes the report.
class JournalErreurs {
 public:
  // The parse this journal serves: its entities, and its context for errors without a place.
  void Lier(const ResolveurEntites* resolveur, xmlParserCtxtPtr principal) {
    resolveur_ = resolveur;
    principal_ = principal;
  }

  void Noter(const xmlError& erreur) {
    if (erreur.level < XML_ERR_ERROR) return;
    // A document without any DTD is only checked for well-formedness.
    if (erreur.code == XML_DTD_NO_DTD) return;
    // The catalog's own files do not concern the document; what it fails to map is
    // looked for by the other rules.
    if (erreur.domain == XML_FROM_CATALOG) return;
    if (erreur.ctxt != nullptr && DomaineDuParseur(erreur.domain) &&
        static_cast<xmlParserCtxtPtr>(erreur.ctxt)->_private != resolveur_) {
      return;  // another parse on this thread
    }
    Retenir(Raison(erreur.message, erreur.code), Place(erreur));
  }

  void NoterEchec(const std::string& raison, xmlParserCtxtPtr contexte) {
    Position position = PositionCourante(contexte);
    Retenir(raison, position.connue ? position : PositionCourante(principal_));
  }

  bool Present() const { return present_; }

  std::string Rapport() const {
    const Position& position = position_.connue ? position_ : secours_;
    std::string source;
    if (auto texte = resolveur_->Texte(position.fichier)) source = LigneSource(*texte, position.ligne);
    return RapportErreurChargement(raison_, position.ligne, source);
  }

 private:
  // Where an error stands in the entities of the parse; unknown for an encoding failure.
  Position Place(const xmlError& erreur) const {
    // A validity error inside an external entity comes without its context, named after
    // the document, at the line in the entity.
    if (erreur.ctxt == nullptr && erreur.node != nullptr && erreur.domain == XML_FROM_VALID) {
      if (auto entite = resolveur_->EntiteGeneraleEnCours()) return {*entite, erreur.line, true};
    }
    if (erreur.file != nullptr) return {erreur.file, erreur.line, true};
    // Without a name, either the document read without a base, or the text of an internal
    // entity, parsed apart: that one stands where the document refers to it.
    if (erreur.ctxt != nullptr && erreur.ctxt != principal_ && DomaineDuParseur(erreur.domain)) {
      return PositionCourante(principal_);
    }
    if (erreur.ctxt != nullptr && erreur.line > 0) return {"", erreur.line, true};
    return {};
  }

  static bool DomaineDuParseur(int domaine) {
    return domaine == XML_FROM_PARSER || domaine == XML_FROM_NAMESPACE || domaine == XML_FROM_DTD ||
           domaine == XML_FROM_IO || domaine == XML_FROM_VALID;
  }

  void Retenir(const std::string& raison, const Position& position) {
    if (!present_) {
      present_ = true;
      raison_ = raison;
      position_ = position;
      // An encoding failure comes without a place: the next error that has one, else
      // where the parse stood, gives it.
      if (!position.connue) secours_ = PositionCourante(principal_);
    } else if (!position_.connue && position.connue) {
      position_ = position;
    }
  }

  const ResolveurEntites* resolveur_ = nullptr;
  xmlParserCtxtPtr principal_ = nullptr;
  bool present_ = false;
  std::string raison_;
  Position position_;
  Position secours_;
};

void RecevoirErreur(void* journal, xmlErrorPtr erreur) {
  if (erreur == nullptr) return;
  try {
    static_cast<JournalErreurs*>(journal)->Noter(*erreur);
  } catch (...) {
    // Nothing may cross back into libxml2; a reason lost to memory leaves the fallback report.
  }
}

bool EstAdresseWeb(const std::string& texte) { return texte.compare(0, kHttp.size(), kHttp) == 0; }

xmlNode* Noeud(void* handle) { return static_cast<xmlNode*>(handle); }

// The namespace declaration that the attribute name "xmlns" or "xmlns:p" stands for.
const xmlNs* Declaration(const xmlNode* element, const std::string& nom) {
  constexpr std::string_view kXmlns = "xmlns";
  if (nom.compare(0, kXmlns.size(), kXmlns) != 0) return nullptr;
  std::string_view reste = std::string_view(nom).substr(kXmlns.size());
  bool parDefaut = reste.empty();
  if (!parDefaut && (reste.size() < 2 || reste.front() != ':')) return nullptr;
  std::string_view prefixe = parDefaut ? std::string_view() : reste.substr(1);
  for (const xmlNs* espace = element->nsDef; espace != nullptr; espace = espace->next) {
    if (parDefaut ? espace->prefix == nullptr
                  : espace->prefix != nullptr && ChaineDe(espace->prefix) == prefixe) {
      return espace;
    }
  }
  return nullptr;
}

const xmlAttr* AttributNomme(const xmlNode* element, const std::string& nom) {
  for (const xmlAttr* attribut = element->properties; attribut != nullptr; attribut = attribut->next) {
    if (NomQualifie(attribut->ns, attribut->name) == nom) return attribut;
  }
  return nullptr;
}

std::string Valeur(const xmlAttr* attribut) {
  ChaineXml valeur(xmlNodeListGetString(attribut->doc, attribut->children, 1));
  return ChaineDe(valeur.get());
}

}  // namespace

LibxmlDocument::LibxmlDocument(XmlEnvironment environment) : XmlDocument(std::move(environment)) {
  InitialiserLibxml();
}

void LibxmlDocument::LoadFromFile(const std::string& cheminOuAdresse) {
  Close();
  if (EstAdresseWeb(cheminOuAdresse)) {
    std::string octets;
    try {
      if (Environment().http == nullptr) throw ErreurMarbelune(kSansClientHttp);
      octets = Environment().http->Get(cheminOuAdresse);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& erreur) {
      throw ErreurMarbelune(RapportErreurChargement(erreur.what(), 0, ""));
    }
    Analyser(octets, AdresseEchappee(cheminOuAdresse));
    return;
  }
  std::string octets;
  std::string raison;
  if (!LireFichierRegulier(cheminOuAdresse, octets, raison)) {
    throw ErreurMarbelune(RapportErreurChargement(kEchecLecture + cheminOuAdresse + "\": " + raison, 0, ""));
  }
  Analyser(octets, UriDeChemin(cheminOuAdresse));
}

void LibxmlDocument::LoadFromXML(const std::string& octets, const std::string& base) {
  Close();
  std::string adresse;
  if (EstAdresseWeb(base)) {
    adresse = AdresseEchappee(base);
  } else if (!base.empty()) {
    adresse = UriDeChemin(base);
  }
  Analyser(octets, adresse);
}

void LibxmlDocument::Analyser(const std::string& octets, const std::string& adresse) {
  if (octets.size() > static_cast<std::size_t>(INT_MAX)) {
    throw ErreurMarbelune(RapportErreurChargement(kDocumentTropGrand, 0, ""));
  }
  JournalErreurs journal;
  ResolveurEntites resolveur(Environment(), [&journal](const std::string& raison, xmlParserCtxtPtr contexte) {
    journal.NoterEchec(raison, contexte);
  });
  resolveur.RetenirDocument(adresse, octets);

  std::unique_ptr<xmlParserCtxt, LibererContexte> contexte(xmlNewParserCtxt());
  if (contexte == nullptr) throw std::bad_alloc();
  journal.Lier(&resolveur, contexte.get());
  // From memory even for files: the path never goes through libxml2's URI unescaping,
  // and an empty text still gets libxml2's own report.
  xmlParserInputBufferPtr tampon =
      xmlParserInputBufferCreateMem(octets.data(), static_cast<int>(octets.size()), XML_CHAR_ENCODING_NONE);
  if (tampon == nullptr) throw std::bad_alloc();
  xmlParserInputPtr entree = xmlNewIOInputStream(contexte.get(), tampon, XML_CHAR_ENCODING_NONE);
  if (entree == nullptr) {
    xmlFreeParserInputBuffer(tampon);
    throw std::bad_alloc();
  }
  if (!adresse.empty()) {
    entree->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(adresse.c_str())));
  }
  if (inputPush(contexte.get(), entree) < 0) throw std::bad_alloc();  // inputPush freed it
  xmlCtxtUseOptions(contexte.get(), kOptions);
  resolveur.Brancher(contexte.get());
  {
    PortailEntites portail(resolveur);
    DetourErreurs capture(&journal, &RecevoirErreur);
    xmlParseDocument(contexte.get());
  }
  std::unique_ptr<xmlDoc, LibererDocument> document(contexte->myDoc);
  contexte->myDoc = nullptr;
  if (journal.Present()) throw ErreurMarbelune(journal.Rapport());
  if (contexte->wellFormed == 0 || document == nullptr) {
    Position position = PositionCourante(contexte.get());
    std::string source;
    if (auto texte = resolveur.Texte(position.fichier)) source = LigneSource(*texte, position.ligne);
    throw ErreurMarbelune(RapportErreurChargement(kNonBienForme, position.ligne, source));
  }
  document_ = std::move(document);
}

XmlNode LibxmlDocument::DocumentElement() const {
  return document_ == nullptr ? XmlNode() : Wrap(xmlDocGetRootElement(document_.get()));
}

std::string LibxmlDocument::Encoding() const {
  return document_ == nullptr ? std::string() : ChaineDe(document_->encoding);
}

XmlNodeType LibxmlDocument::NodeType(void* node) const {
  switch (Noeud(node)->type) {
    case XML_ELEMENT_NODE:
      return XmlNodeType::Element;
    case XML_TEXT_NODE:
      return XmlNodeType::Text;
    case XML_CDATA_SECTION_NODE:
      return XmlNodeType::CData;
    case XML_COMMENT_NODE:
      return XmlNodeType::Comment;
    case XML_PI_NODE:
      return XmlNodeType::ProcessingInstruction;
    default:
      return XmlNodeType::Other;
  }
}

std::string LibxmlDocument::NodeName(void* node) const {
  const xmlNode* noeud = Noeud(node);
  switch (noeud->type) {
    case XML_ELEMENT_NODE:
      return NomQualifie(noeud->ns, noeud->name);
    case XML_TEXT_NODE:
      return "#text";
    case XML_CDATA_SECTION_NODE:
      return "#cdata-section";
    case XML_COMMENT_NODE:
      return "#comment";
    case XML_DOCUMENT_NODE:
      return "#document";
    default:
      return ChaineDe(noeud->name);
  }
}

bool LibxmlDocument::NodeHasAttribute(void* node, const std::string& name) const {
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE) return false;
  return Declaration(noeud, name) != nullptr || AttributNomme(noeud, name) != nullptr;
}

std::string LibxmlDocument::NodeAttribute(void* node, const std::string& name) const {
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE) return "";
  if (const xmlNs* declaration = Declaration(noeud, name)) return ChaineDe(declaration->href);
  const xmlAttr* attribut = AttributNomme(noeud, name);
  return attribut == nullptr ? std::string() : Valeur(attribut);
}

std::vector<std::pair<std::string, std::string>> LibxmlDocument::NodeAttributes(void* node) const {
  std::vector<std::pair<std::string, std::string>> attributs;
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE) return attributs;
  // libxml2 keeps the declarations apart from the attributes: they come first.
  for (const xmlNs* espace = noeud->nsDef; espace != nullptr; espace = espace->next) {
    attributs.emplace_back(espace->prefix == nullptr ? "xmlns" : "xmlns:" + ChaineDe(espace->prefix),
                           ChaineDe(espace->href));
  }
  for (const xmlAttr* attribut = noeud->properties; attribut != nullptr; attribut = attribut->next) {
    attributs.emplace_back(NomQualifie(attribut->ns, attribut->name), Valeur(attribut));
  }
  return attributs;
}

std::vector<XmlNode> LibxmlDocument::NodeChildren(void* node) const {
  std::vector<XmlNode> enfants;
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE && noeud->type != XML_DOCUMENT_NODE) return enfants;
  for (xmlNode* enfant = noeud->children; enfant != nullptr; enfant = enfant->next) {
    // Entities are substituted while parsing; a reference left behind carries nothing.
    if (enfant->type == XML_ENTITY_REF_NODE) continue;
    enfants.push_back(Wrap(enfant));
  }
  return enfants;
}

std::unique_ptr<XmlDocument> CreerDocumentLibxml(const XmlEnvironment& environment) {
  return std::make_unique<LibxmlDocument>(environment);
}

}  // namespace marbelune
