// The Xerces-C adapter: one guarded parse per load, its first failure made into the
// report of a failed load, and the node operations on the DOM it builds.
#include "xml/XercesDocument.h"

#include <new>
#include <string_view>
#include <utility>
#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "http/HttpClient.h"
#include "validation/Erreur.h"
#include "xml/XercesAdresses.h"
#include "xml/XercesAnalyse.h"
#include "xml/XercesEntites.h"
#include "xml/XercesTexte.h"

namespace marbelune {
namespace {

using xercesc::DOMNode;

// Reasons of the failures found before Xerces reads anything, worded like its own.
constexpr const char* kEchecOuverture = "unable to open primary document entity '";
// With kEchecOuverture it frames the path: a missing a.xml with reason R gives "unable to open
// primary document entity 'a.xml': R".
constexpr const char* kFinEchecOuverture = "': ";
constexpr const char* kSansClientHttp = "no HTTP client";

constexpr std::string_view kHttp = "http://";
// "xmlns" alone declares the default namespace; "xmlns:" starts a prefixed declaration, whose
// prefix follows the colon.
constexpr std::u16string_view kXmlns = u"xmlns";
constexpr std::u16string_view kXmlnsDeux = u"xmlns:";

// A text shorter than the prefix, the empty one included, compares unequal and so counts as a
// path.
bool EstAdresseWeb(const std::string& texte) {
  return texte.compare(0, kHttp.size(), kHttp) == 0;
}

// Each handle this class wraps is a DOMNode pointer of this document's DOM, as the Wrap calls
// below show; this only casts it back.
DOMNode* Noeud(void* handle) {
  return static_cast<DOMNode*>(handle);
}

// The reason on one line, so that the report keeps its three lines.
std::string SurUneLigne(std::string raison) {
  // Trailing breaks and spaces go first, so they leave no trailing spaces: "bad\r\nthing\n"
  // becomes "bad  thing", one space for each inner break character.
  while (!raison.empty() &&
         (raison.back() == '\n' || raison.back() == '\r' || raison.back() == ' ')) {
    raison.pop_back();
  }
  for (char& c : raison) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return raison;
}

// A namespace declaration that the DTD adds by default while the parent already binds the
// prefix to that value declares nothing; libxml2 leaves it out, so it is not shown.
bool DeclarationRedondante(const xercesc::DOMAttr* attribut) {
  // An attribute written in the document is always kept; only one defaulted from the DTD can be
  // redundant.
  if (attribut->getSpecified()) return false;
  const std::u16string_view nom(attribut->getName());
  const XMLCh* prefixe = nullptr;
  if (nom.substr(0, kXmlnsDeux.size()) == kXmlnsDeux) {
    // For "xmlns:a" this points at "a"; for "xmlns" the prefix stays null, which asks the parent
    // for its default namespace.
    prefixe = attribut->getName() + kXmlnsDeux.size();
  } else if (nom != kXmlns) {
    return false;
  }
  // Declarations on the root element are never redundant: its parent is the document node, not an
  // element.
  const DOMNode* parent = attribut->getOwnerElement()->getParentNode();
  if (parent == nullptr || parent->getNodeType() != DOMNode::ELEMENT_NODE) return false;
  const XMLCh* lie = parent->lookupNamespaceURI(prefixe);
  const XMLCh* valeur = attribut->getValue();
  // A missing binding and a missing value both count as empty, so a defaulted xmlns="" under a
  // parent with no default namespace is left out.
  return std::u16string_view(lie == nullptr ? u"" : lie) ==
         std::u16string_view(valeur == nullptr ? u"" : valeur);
}

const xercesc::DOMAttr* AttributNomme(const DOMNode* noeud, const std::string& nom) {
  // Only elements carry attributes; any other node answers as if the name were absent.
  if (noeud->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  const std::u16string nomXerces = xerces::DepuisUtf8(nom);
  const xercesc::DOMAttr* attribut =
      static_cast<const xercesc::DOMElement*>(noeud)->getAttributeNode(nomXerces.c_str());
  // A redundant declaration answers as absent, so NodeHasAttribute and NodeAttribute agree with
  // the list NodeAttributes gives.
  return attribut == nullptr || DeclarationRedondante(attribut) ? nullptr : attribut;
}

class XercesDocument : public XmlDocument {
 public:
  explicit XercesDocument(XmlEnvironment environment) : XmlDocument(std::move(environment)) {
    // Xerces must be initialized before any parse or transcoding; DemarrerXerces does it once per
    // process.
    xerces::DemarrerXerces();
  }

  void LoadFromFile(const std::string& cheminOuAdresse) override {
    // Closing first means that a failed load leaves no document active, rather than the previous
    // one.
    Close();
    std::string octets;
    if (EstAdresseWeb(cheminOuAdresse)) {
      try {
        if (Environment().http == nullptr) throw ErreurMarbelune(kSansClientHttp);
        octets = Environment().http->Get(cheminOuAdresse);
      } catch (const std::bad_alloc&) {
        // Running out of memory is passed on as it is instead of being turned into a load report.
        throw;
      } catch (const std::exception& erreur) {
        throw ErreurMarbelune(RapportErreurChargement(SurUneLigne(erreur.what()), 0, ""));
      }
      // The escaped address becomes the system id, the base of relative references and the name
      // the document's bytes are kept under.
      Analyser(std::move(octets), xerces::AdresseEchappee(cheminOuAdresse));
      return;
    }
    std::string raison;
    // The reason from LireFichierOrdinaire follows the quoted path; as with the web, there is no
    // line to quote.
    if (!xerces::LireFichierOrdinaire(cheminOuAdresse, octets, raison)) {
      throw ErreurMarbelune(RapportErreurChargement(
          kEchecOuverture + cheminOuAdresse + kFinEchecOuverture + raison, 0, ""));
    }
    // The path, turned into a URI, becomes the system id and the base of the document's relative
    // references.
    Analyser(std::move(octets), xerces::UriDeChemin(cheminOuAdresse));
  }

  // The bytes are copied into the parse, since Analyser takes them by value.
  void LoadFromXML(const std::string& octets, const std::string& base) override {
    Close();
    if (EstAdresseWeb(base)) {
      Analyser(octets, xerces::AdresseEchappee(base));
    } else {
      // Without a base, relative references are taken from the working folder.
      Analyser(octets, base.empty() ? xerces::UriDeChemin(".") : xerces::UriDeChemin(base));
    }
  }

  // True only after a parse succeeded: Analyser sets analyse_ last, after any throw.
  bool Active() const override { return analyse_ != nullptr; }
  void Close() override { analyse_.reset(); }

  XmlNode DocumentElement() const override {
    // An empty XmlNode when no document is loaded.
    return analyse_ == nullptr ? XmlNode() : Wrap(analyse_->Document()->getDocumentElement());
  }

  std::string Encoding() const override {
    // The encoding named in the XML declaration; empty when none is named or no document is
    // loaded.
    return analyse_ == nullptr ? std::string()
                               : xerces::VersUtf8(analyse_->Document()->getXmlEncoding());
  }

 protected:
  XmlNodeType NodeType(void* node) const override {
    // Document, attribute, doctype, entity-reference and the other DOM kinds all map to Other.
    switch (Noeud(node)->getNodeType()) {
      case DOMNode::ELEMENT_NODE:
        return XmlNodeType::Element;
      case DOMNode::TEXT_NODE:
        return XmlNodeType::Text;
      case DOMNode::CDATA_SECTION_NODE:
        return XmlNodeType::CData;
      case DOMNode::COMMENT_NODE:
        return XmlNodeType::Comment;
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
        return XmlNodeType::ProcessingInstruction;
      default:
        return XmlNodeType::Other;
    }
  }

  std::string NodeName(void* node) const override {
    return xerces::VersUtf8(Noeud(node)->getNodeName());
  }

  bool NodeHasAttribute(void* node, const std::string& name) const override {
    return AttributNomme(Noeud(node), name) != nullptr;
  }

  std::string NodeAttribute(void* node, const std::string& name) const override {
    const xercesc::DOMAttr* attribut = AttributNomme(Noeud(node), name);
    return attribut == nullptr ? std::string() : xerces::VersUtf8(attribut->getValue());
  }

  std::vector<std::pair<std::string, std::string>> NodeAttributes(void* node) const override {
    std::vector<std::pair<std::string, std::string>> resultat;
    const DOMNode* noeud = Noeud(node);
    const xercesc::DOMNamedNodeMap* attributs = noeud->getAttributes();
    if (noeud->getNodeType() != DOMNode::ELEMENT_NODE || attributs == nullptr) return resultat;
    // Namespace declarations are attributes here, in the order they were written.
    const std::vector<XMLSize_t>* ordre = analyse_->OrdreAttributs(noeud);
    const XMLSize_t total = attributs->getLength();
    for (XMLSize_t i = 0; i < total; ++i) {
      const auto* attribut =
          static_cast<const xercesc::DOMAttr*>(attributs->item(ordre == nullptr ? i : (*ordre)[i]));
      // Defaulted declarations that repeat the parent's binding are skipped, as in AttributNomme.
      if (DeclarationRedondante(attribut)) continue;
      resultat.emplace_back(xerces::VersUtf8(attribut->getNodeName()),
                            xerces::VersUtf8(attribut->getNodeValue()));
    }
    return resultat;
  }

  std::vector<XmlNode> NodeChildren(void* node) const override {
    std::vector<XmlNode> enfants;
    const DOMNode* noeud = Noeud(node);
    // Only elements and the document node list children; text, comments and the rest give an empty
    // list.
    if (noeud->getNodeType() != DOMNode::ELEMENT_NODE &&
        noeud->getNodeType() != DOMNode::DOCUMENT_NODE) {
      return enfants;
    }
    for (DOMNode* enfant = noeud->getFirstChild(); enfant != nullptr;
         enfant = enfant->getNextSibling()) {
      enfants.push_back(Wrap(enfant));
    }
    return enfants;
  }

 private:
  void Analyser(std::string octets, const std::string& identifiant) {
    // A fresh parse each time; on failure it is dropped with its DOM, and analyse_ stays null as
    // Close left it.
    auto analyse = std::make_unique<xerces::AnalyseXerces>(Environment());
    if (auto echec = analyse->Analyser(std::move(octets), identifiant)) {
      // The reason on one line, the failing line number, and that line quoted from the bytes the
      // parse kept.
      throw ErreurMarbelune(RapportErreurChargement(SurUneLigne(echec->raison), echec->ligne,
                                                    analyse->LigneSource(*echec)));
    }
    analyse_ = std::move(analyse);
  }

  // The parse and the DOM it built; null while no document is loaded.
  std::unique_ptr<xerces::AnalyseXerces> analyse_;
};

}  // namespace

std::unique_ptr<XmlDocument> CreerDocumentXerces(const XmlEnvironment& environment) {
  // The environment is copied for the constructor, which takes it by value.
  return std::make_unique<XercesDocument>(environment);
}

}  // namespace marbelune
