// The libxml2 adapter: one validating parse per load, its first error made into the
// report of a failed load, and the node operations on the tree it builds.
#include "xml/LibxmlDocument.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <new>
#include <string_view>

#include "http/HttpClient.h"
#include "validation/Erreur.h"
#include "xml/LibxmlCacheDTD.h"
#include "xml/LibxmlEntites.h"
#include "xml/LibxmlErreurs.h"

namespace marbelune {
namespace {

// The DTD loaded and checked while parsing, entities substituted, blanks kept. Never
// XML_PARSE_HUGE: libxml2's limits on entity amplification must hold. XML_PARSE_NONET:
// whatever reaches the network goes through our own client, never libxml2's.
constexpr int kOptions = XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID | XML_PARSE_DTDATTR | XML_PARSE_NOENT |
                         XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// Reasons of the failures found by the adapter itself, worded like libxml2's own.
constexpr const char* kEchecLecture = "failed to load \"";
// Used when the text is longer than INT_MAX bytes, since libxml2's memory buffer takes its length
// as an int.
constexpr const char* kDocumentTropGrand = "the document is too large";
constexpr const char* kSansClientHttp = "no HTTP client";
constexpr const char* kNonBienForme = "the document is not well-formed";

constexpr std::string_view kHttp = "http://";

// Lets unique_ptr free the parser context on every exit from Analyser, including the throws.
struct LibererContexte {
  void operator()(xmlParserCtxt* contexte) const { xmlFreeParserCtxt(contexte); }
};
struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

// A null libxml2 string reads as empty, so absent names, prefixes and encodings give "".
std::string ChaineDe(const xmlChar* texte) {
  return texte == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(texte));
}

// Gives "p:name" when the namespace has a prefix; an element in a default namespace and one in
// none both give the bare local name.
std::string NomQualifie(const xmlNs* espace, const xmlChar* nom) {
  if (espace != nullptr && espace->prefix != nullptr) return ChaineDe(espace->prefix) + ":" + ChaineDe(nom);
  return ChaineDe(nom);
}

// For text shorter than seven characters, compare sees a shorter string and returns nonzero, so
// the result is false.
bool EstAdresseWeb(const std::string& texte) { return texte.compare(0, kHttp.size(), kHttp) == 0; }

xmlNode* Noeud(void* handle) { return static_cast<xmlNode*>(handle); }

// The namespace declaration that the attribute name "xmlns" or "xmlns:p" stands for.
const xmlNs* Declaration(const xmlNode* element, const std::string& nom) {
  // Only this element's own nsDef is searched, not inherited declarations. For example, "xmlns"
  // gives the default declaration and "xmlns:a" gives prefix "a".
  constexpr std::string_view kXmlns = "xmlns";
  if (nom.compare(0, kXmlns.size(), kXmlns) != 0) return nullptr;
  std::string_view reste = std::string_view(nom).substr(kXmlns.size());
  bool parDefaut = reste.empty();
  // "xmlns:" fails the size check and "xmlnsx" fails the ':' check, so both fall through as
  // ordinary attribute names.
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

// Matches on the prefix as libxml2 recorded it on the attribute's namespace, so a caller must
// spell a namespaced attribute with that prefix.
const xmlAttr* AttributNomme(const xmlNode* element, const std::string& nom) {
  for (const xmlAttr* attribut = element->properties; attribut != nullptr; attribut = attribut->next) {
    if (NomQualifie(attribut->ns, attribut->name) == nom) return attribut;
  }
  return nullptr;
}

std::string Valeur(const xmlAttr* attribut) {
  // With inLine set to 1, entity references among the value's children are replaced by their text;
  // the libxml2-allocated result is released by ChaineXml.
  ChaineXml valeur(xmlNodeListGetString(attribut->doc, attribut->children, 1));
  return ChaineDe(valeur.get());
}

}  // namespace

LibxmlDocument::LibxmlDocument(XmlEnvironment environment) : XmlDocument(std::move(environment)) {
  InitialiserLibxml();
}

void LibxmlDocument::LoadFromFile(const std::string& cheminOuAdresse) {
  // Done first, so a load that throws leaves the document inactive rather than holding the
  // previous tree.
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
    // The escaped address becomes the input's filename, which serves as the base for the DTD's and
    // entities' relative references.
    Analyser(octets, AdresseEchappee(cheminOuAdresse));
    return;
  }
  std::string octets;
  std::string raison;
  // LireFichierRegulier applies kTailleMaxDocument and fills `raison` when the read fails.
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
  // Checked before the session or resolver is built, because the size is later cast to int for
  // xmlParserInputBufferCreateMem.
  if (octets.size() > static_cast<std::size_t>(INT_MAX)) {
    throw ErreurMarbelune(RapportErreurChargement(kDocumentTropGrand, 0, ""));
  }
  // Declared first: the DTD it may lend outlives the document that points to it.
  SessionCacheDTD session(Environment().cacheDTD.get(), octets);
  JournalErreurs journal;
  // Entity load failures go into the journal with their context, so they can become the report of
  // the whole load.
  ResolveurEntites resolveur(Environment(), [&journal](const std::string& raison, xmlParserCtxtPtr contexte) {
    journal.NoterEchec(raison, contexte);
  });
  // Kept even under an empty address: Texte() falls back to the document's address, and
  // DocumentWeb() decides from it whether local files may be read.
  resolveur.RetenirDocument(adresse, octets);

  std::unique_ptr<xmlParserCtxt, LibererContexte> contexte(xmlNewParserCtxt());
  if (contexte == nullptr) throw std::bad_alloc();
  journal.Lier(&resolveur, contexte.get());
  session.Brancher(contexte.get(), resolveur, journal);
  // From memory even for files: the path never goes through libxml2's URI unescaping,
  // and an empty text still gets libxml2's own report.
  xmlParserInputBufferPtr tampon =
      xmlParserInputBufferCreateMem(octets.data(), static_cast<int>(octets.size()), XML_CHAR_ENCODING_NONE);
  if (tampon == nullptr) throw std::bad_alloc();
  xmlParserInputPtr entree = xmlNewIOInputStream(contexte.get(), tampon, XML_CHAR_ENCODING_NONE);
  // xmlNewIOInputStream did not take the buffer, so it must be freed here.
  if (entree == nullptr) {
    xmlFreeParserInputBuffer(tampon);
    throw std::bad_alloc();
  }
  if (!adresse.empty()) {
    // The input owns a libxml2 copy of the address; the resolver's BaseCourante reads it as the
    // base for relative identifiers.
    entree->filename = reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(adresse.c_str())));
  }
  if (inputPush(contexte.get(), entree) < 0) throw std::bad_alloc();  // inputPush freed it
  xmlCtxtUseOptions(contexte.get(), kOptions);
  resolveur.Brancher(contexte.get());
  {
    // The portal points this thread's entity loader at `resolveur` only while this block lasts,
    // and restores the previous loader when it ends.
    PortailEntites portail(resolveur);
    DetourErreurs capture(&journal, &JournalErreurs::Recevoir);
    xmlParseDocument(contexte.get());
    // Called inside the block, directly after the parse, as the session requires, before the
    // document or journal is examined.
    session.Terminer(contexte.get());
  }
  // Ownership is taken before any throw, so a failed load still frees the tree through
  // LibererDocument, which leaves a lent DTD alone.
  std::unique_ptr<xmlDoc, LibererDocument> document(contexte->myDoc);
  contexte->myDoc = nullptr;
  // The first recorded error wins. A well-formed document with only a validity error still fails
  // here.
  if (journal.Present()) throw ErreurMarbelune(journal.Rapport());
  if (contexte->wellFormed == 0 || document == nullptr) {
    // This covers the cases the journal did not record: the generic reason is placed at the
    // parser's current position.
    throw ErreurMarbelune(journal.RapportIci(kNonBienForme));
  }
  // dtdEmpruntee_ is declared before document_, so it is destroyed after the tree that points into
  // the shared DTD.
  dtdEmpruntee_ = session.Emprunt();
  document_ = std::move(document);
}

XmlNode LibxmlDocument::DocumentElement() const {
  return document_ == nullptr ? XmlNode() : Wrap(xmlDocGetRootElement(document_.get()));
}

std::string LibxmlDocument::Encoding() const {
  return document_ == nullptr ? std::string() : ChaineDe(document_->encoding);
}

XmlNodeType LibxmlDocument::NodeType(void* node) const {
  // Entity references, DTD nodes, the document node and every other libxml2 type map to Other.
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
      // For a processing instruction this is its target.
      return ChaineDe(noeud->name);
  }
}

bool LibxmlDocument::NodeHasAttribute(void* node, const std::string& name) const {
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE) return false;
  // xmlns declarations count as attributes here, although libxml2 keeps them in nsDef and not in
  // properties.
  return Declaration(noeud, name) != nullptr || AttributNomme(noeud, name) != nullptr;
}

std::string LibxmlDocument::NodeAttribute(void* node, const std::string& name) const {
  const xmlNode* noeud = Noeud(node);
  if (noeud->type != XML_ELEMENT_NODE) return "";
  // A declaration's value is its namespace URI.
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
  // Only elements and the document node list children; any other node type gives an empty list.
  if (noeud->type != XML_ELEMENT_NODE && noeud->type != XML_DOCUMENT_NODE) return enfants;
  for (xmlNode* enfant = noeud->children; enfant != nullptr; enfant = enfant->next) {
    // Entities are substituted while parsing; a reference left behind carries nothing.
    if (enfant->type == XML_ENTITY_REF_NODE) continue;
    enfants.push_back(Wrap(enfant));
  }
  return enfants;
}

std::unique_ptr<XmlDocument> CreerDocumentLibxml(const XmlEnvironment& environment) {
  // The environment is copied into the new document.
  return std::make_unique<LibxmlDocument>(environment);
}

}  // namespace marbelune
