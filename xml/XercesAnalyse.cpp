// One validating Xerces-C parse: the parser's settings, the limits that keep a hostile
// document from exhausting time or memory, and the first error, which ends the parse.
#include "xml/XercesAnalyse.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>
#include <xercesc/internal/ReaderMgr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLExceptMsgs.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLMsgLoader.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "xml/CacheDTD.h"
#include "xml/XercesAdresses.h"
#include "xml/XercesCacheDTD.h"
#include "xml/XercesEntites.h"
#include "xml/XercesMemoire.h"
#include "xml/XercesTexte.h"

namespace marbelune::xerces {
namespace {

using xercesc::DOMNode;
using xercesc::SAXParseException;

// Reasons of the failures the adapter finds itself, worded like Xerces's own.
constexpr const char* kTropDeTexteDEntites =
    "entity references expand to more than 10000000 characters in the document; this is the limit "
    "imposed by the application";
constexpr const char* kTropProfond =
    "elements nest more than 256 levels below the root element; this is the limit imposed by the "
    "application";
constexpr const char* kMemoireEpuisee =
    "the document needs more memory than the limit imposed by the application";
constexpr const char* kUtf16ATort =
    "the document declares the encoding UTF-16 but its bytes are not UTF-16";
constexpr const char* kSeparateurCause = ": ";

// Billion laughs: Xerces counts every expansion of a general entity. Beyond the
// references the document itself can hold (one per 3 bytes, "&a;"), entities that refer
// to entities get this many expansions.
constexpr XMLSize_t kExpansionsMaximales = 100000;
constexpr std::size_t kOctetsParReference = 3;
// Quadratic blowup (few expansions of one long entity) in content.
constexpr std::size_t kCaracteresDEntitesMaximum = 10000000;
// The root and 256 levels below it, as libxml2 allows, so both parsers agree.
constexpr long kProfondeurMaximale = 257;
// Memory of the parse and its DOM; the backstop for whatever the counts above miss
// (an attribute value made of many references to a long entity).
constexpr std::size_t kMemoireDeBase = std::size_t{256} << 20;
constexpr std::size_t kMemoireParOctet = 32;

// Xerces's own messages for bytes that its decoder rejects.
constexpr xercesc::XMLExcepts::Codes kErreursDeDecodage[] = {
    xercesc::XMLExcepts::Trans_BadSrcSeq,        xercesc::XMLExcepts::UTF8_FormatError,
    xercesc::XMLExcepts::UTF8_Invalid_3BytesSeq, xercesc::XMLExcepts::UTF8_Irregular_3BytesSeq,
    xercesc::XMLExcepts::UTF8_Invalid_4BytesSeq, xercesc::XMLExcepts::UTF8_Exceeds_BytesLimit};

constexpr std::size_t kPartieFixeMinimale = 10;

// Whether the reason is one of those messages: its fixed parts, between the "{n}"
// placeholders, appear in order.
bool EstErreurDeDecodage(const std::string& raison) {
  static const std::vector<std::vector<std::string>> modeles = [] {
    std::vector<std::vector<std::string>> resultat;
    const std::unique_ptr<xercesc::XMLMsgLoader> messages(
        xercesc::XMLPlatformUtils::loadMsgSet(xercesc::XMLUni::fgExceptDomain));
    if (messages == nullptr) return resultat;
    for (const auto code : kErreursDeDecodage) {
      XMLCh texte[512] = {};
      if (!messages->loadMsg(code, texte, 511)) continue;
      const std::string modele = VersUtf8(texte);
      std::vector<std::string> morceaux;
      std::size_t debut = 0;
      for (std::size_t ouvrant; (ouvrant = modele.find('{', debut)) != std::string::npos;) {
        const std::size_t fermant = modele.find('}', ouvrant);
        if (fermant == std::string::npos) break;
        morceaux.push_back(modele.substr(debut, ouvrant - debut));
        debut = fermant + 1;
      }
      morceaux.push_back(modele.substr(debut));
      std::size_t fixe = 0;
      for (const std::string& morceau : morceaux) fixe += morceau.size();
      // A message made mostly of placeholders would match anything.
      if (fixe >= kPartieFixeMinimale) resultat.push_back(std::move(morceaux));
    }
    return resultat;
  }();
  for (const auto& morceaux : modeles) {
    std::size_t position = 0;
    bool trouve = true;
    for (const std::string& morceau : morceaux) {
      position = raison.find(morceau, position);
      if (position == std::string::npos) {
        trouve = false;
        break;
      }
      position += morceau.size();
    }
    if (trouve) return true;
  }
  return false;
}

// Thrown by our hooks to end a parse at its first failure; Xerces lets it through.
struct ArretAnalyse {};

// Keeps the first error or fatal error and ends the parse there; warnings are ignored.
class JournalErreurs : public xercesc::ErrorHandler {
 public:
  explicit JournalErreurs(const ResolveurEntites& resolveur) : resolveur_(resolveur) {}

  void warning(const SAXParseException&) override {}
  void error(const SAXParseException& erreur) override { Noter(erreur); }
  void fatalError(const SAXParseException& erreur) override { Noter(erreur); }
  void resetErrors() override {}

  void Retenir(EchecAnalyse echec) {
    if (!echec_) echec_ = std::move(echec);
  }
  const std::optional<EchecAnalyse>& Echec() const { return echec_; }

 private:
  [[noreturn]] void Noter(const SAXParseException& erreur) {
    std::string raison = VersUtf8(erreur.getMessage());
    // An entity the resolver refused: Xerces says which, the resolver says why.
    if (!resolveur_.CauseEchec().empty()) raison += kSeparateurCause + resolveur_.CauseEchec();
    Retenir({std::move(raison), static_cast<long>(erreur.getLineNumber()),
             VersUtf8(erreur.getSystemId())});
    throw ArretAnalyse{};
  }

  const ResolveurEntites& resolveur_;
  std::optional<EchecAnalyse> echec_;
};

// The DOM parser with the counts that bound nesting and entity expansion in content.
class AnalyseurDom : public xercesc::XercesDOMParser {
 public:
  AnalyseurDom(MemoireBornee& memoire, JournalErreurs& journal, ResolveurEntites& resolveur,
               xercesc::XMLGrammarPool* pool)
      : xercesc::XercesDOMParser(nullptr, &memoire, pool),
        journal_(journal),
        resolveur_(resolveur) {}

  // Whether the root element was reached: failures before it come from the prolog and
  // the DTD.
  bool RacineAtteinte() const { return racineAtteinte_; }

  // The attributes' positions in the element's map, in the order they were written;
  // null when that is the map's own order.
  const std::vector<XMLSize_t>* OrdreAttributs(const DOMNode* element) const {
    auto trouve = ordres_.find(element);
    return trouve == ordres_.end() ? nullptr : &trouve->second;
  }

  // Where the scanner stands, for a failure that Xerces does not report itself.
  EchecAnalyse Ici(std::string raison) const {
    const xercesc::Locator* position = getScanner()->getLocator();
    // Once its readers are gone (a failure in the declaration, say), the scanner's
    // locator has nothing to ask: there is no position to give.
    const xercesc::ReaderMgr* lecteurs = getScanner()->getReaderMgr();
    if (position == nullptr || lecteurs == nullptr || lecteurs->getCurrentReader() == nullptr) {
      return {std::move(raison), 0, {}};
    }
    return {std::move(raison), static_cast<long>(position->getLineNumber()),
            VersUtf8(position->getSystemId())};
  }

  void startElement(const xercesc::XMLElementDecl& declaration, const unsigned int espace,
                    const XMLCh* const prefixe,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attributs, const XMLSize_t nombre,
                    const bool vide, const bool racine) override {
    racineAtteinte_ = true;
    if (++profondeur_ > kProfondeurMaximale) Arreter(kTropProfond);
    // For an empty element the base class makes the end call itself, through endElement.
    xercesc::XercesDOMParser::startElement(declaration, espace, prefixe, attributs, nombre, vide,
                                           racine);
    // Either way the element just made is the current node.
    RetenirOrdre(fCurrentNode, attributs, nombre);
  }

  void endElement(const xercesc::XMLElementDecl& declaration, const unsigned int espace,
                  const bool racine, const XMLCh* const prefixe) override {
    --profondeur_;
    xercesc::XercesDOMParser::endElement(declaration, espace, racine, prefixe);
  }

  void doctypeDecl(const xercesc::DTDElementDecl& racine, const XMLCh* const identifiantPublic,
                   const XMLCh* const identifiantSysteme, const bool sousEnsembleInterne,
                   const bool sousEnsembleExterne) override {
    xercesc::XercesDOMParser::doctypeDecl(racine, identifiantPublic, identifiantSysteme,
                                          sousEnsembleInterne, sousEnsembleExterne);
    if (sousEnsembleExterne && !sousEnsembleInterne) resolveur_.OuvrirSousEnsemble();
  }

  void endExtSubset() override {
    xercesc::XercesDOMParser::endExtSubset();
    resolveur_.FinSousEnsemble();
  }

  void startEntityReference(const xercesc::XMLEntityDecl& entite) override {
    ++dansEntite_;
    xercesc::XercesDOMParser::startEntityReference(entite);
  }

  void endEntityReference(const xercesc::XMLEntityDecl& entite) override {
    --dansEntite_;
    xercesc::XercesDOMParser::endEntityReference(entite);
  }

  void docCharacters(const XMLCh* const caracteres, const XMLSize_t longueur,
                     const bool cdata) override {
    if (dansEntite_ > 0) {
      texteDEntites_ += longueur;
      if (texteDEntites_ > kCaracteresDEntitesMaximum) Arreter(kTropDeTexteDEntites);
    }
    xercesc::XercesDOMParser::docCharacters(caracteres, longueur, cdata);
  }

 private:
  [[noreturn]] void Arreter(const char* raison) {
    journal_.Retenir(Ici(raison));
    throw ArretAnalyse{};
  }

  // Xerces keeps an element's attributes sorted by name; the order they were written in
  // (then the defaults from the DTD) is kept beside, for elements where it differs.
  void RetenirOrdre(const DOMNode* element, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributs,
                    XMLSize_t nombre) {
    const xercesc::DOMNamedNodeMap* carte = element->getAttributes();
    const XMLSize_t total = carte == nullptr ? 0 : carte->getLength();
    if (total < 2) return;
    std::unordered_map<std::u16string_view, XMLSize_t> rangs;
    for (XMLSize_t j = 0; j < total; ++j) rangs.emplace(carte->item(j)->getNodeName(), j);
    std::vector<XMLSize_t> ordre;
    std::vector<bool> pris(total, false);
    for (XMLSize_t i = 0; i < nombre; ++i) {
      auto trouve = rangs.find(attributs.elementAt(i)->getQName());
      if (trouve != rangs.end() && !pris[trouve->second]) {
        pris[trouve->second] = true;
        ordre.push_back(trouve->second);
      }
    }
    for (XMLSize_t j = 0; j < total; ++j) {
      if (!pris[j]) ordre.push_back(j);
    }
    if (!std::is_sorted(ordre.begin(), ordre.end())) ordres_.emplace(element, std::move(ordre));
  }

  JournalErreurs& journal_;
  ResolveurEntites& resolveur_;
  std::unordered_map<const DOMNode*, std::vector<XMLSize_t>> ordres_;
  bool racineAtteinte_ = false;
  long profondeur_ = 0;
  long dansEntite_ = 0;
  std::size_t texteDEntites_ = 0;
};

}  // namespace

MemoireBornee& Bornee(MemoireBornee& memoire, std::size_t limite) {
  memoire.Borner(limite);
  return memoire;
}

// Declared in the order of need: grammars taken out of the run's pool outlive the parser
// that points to them, the memory outlives the parser and its DOM, the resolver and the
// journal outlive the parser that calls them.
struct AnalyseXerces::Etat {
  // `reserve`: the run's grammar pool that the parse reads its DTD from and puts it into.
  Etat(const XmlEnvironment& environnement, std::size_t limite, ReserveGrammaires* reserve)
      : resolveur(environnement),
        journal(resolveur),
        analyseur(Bornee(memoire, limite), journal, resolveur,
                  reserve == nullptr ? nullptr : &reserve->Pool()) {
    analyseur.setValidationScheme(xercesc::XercesDOMParser::Val_Auto);
    analyseur.setDoNamespaces(true);
    analyseur.setDoSchema(false);
    analyseur.setLoadSchema(false);
    analyseur.setLoadExternalDTD(true);
    analyseur.setCreateEntityReferenceNodes(false);
    analyseur.setIncludeIgnorableWhitespace(true);
    analyseur.setCreateCommentNodes(true);
    analyseur.setExitOnFirstFatalError(true);
    analyseur.setSecurityManager(&securite);
    analyseur.setErrorHandler(&journal);
    analyseur.setXMLEntityResolver(&resolveur);
    // What our resolver refuses stays refused: Xerces never opens it itself.
    analyseur.setDisableDefaultEntityResolution(true);
    if (reserve != nullptr) {
      analyseur.cacheGrammarFromParse(true);
      resolveur.LierReserve(reserve);
    }
  }

  std::vector<std::unique_ptr<xercesc::Grammar>> retirees;
  MemoireBornee memoire;
  xercesc::SecurityManager securite;
  ResolveurEntites resolveur;
  JournalErreurs journal;
  AnalyseurDom analyseur;
  bool memoireEpuisee = false;
};

AnalyseXerces::AnalyseXerces(const XmlEnvironment& environnement) : environnement_(environnement) {
  DemarrerXerces();
}

AnalyseXerces::~AnalyseXerces() = default;

std::optional<EchecAnalyse> AnalyseXerces::Analyser(std::string octets,
                                                    const std::string& identifiant) {
  const std::size_t limite = kMemoireDeBase + kMemoireParOctet * octets.size();
  ReserveGrammaires* reserve = nullptr;
  if (environnement_.cacheDTD != nullptr && PeutPartagerSaDTD(octets)) {
    reserve = &environnement_.cacheDTD->PartieDe<CacheDTDXerces>().Reserve(
        EstHttp(identifiant), environnement_.dossierDTD);
    if (!reserve->Utilisable()) reserve = nullptr;
  }
  if (reserve != nullptr) {
    reserve->DebutAnalyse();
    etat_ = std::make_unique<Etat>(environnement_, limite, reserve);
    std::optional<EchecAnalyse> echec = Executer(std::string(octets), identifiant);
    // A failure before the root element may lie in the DTD, which then stays out of the
    // pool, and is reported as a parse of the document's own DTD reports it.
    const bool garder = !echec || etat_->analyseur.RacineAtteinte();
    etat_->retirees =
        reserve->FinAnalyse(garder && !etat_->memoireEpuisee, etat_->resolveur.Lues());
    if (etat_->memoireEpuisee) reserve->Abandonner();
    if (garder) return echec;
  }
  etat_ = std::make_unique<Etat>(environnement_, limite, nullptr);
  return Executer(std::move(octets), identifiant);
}

std::optional<EchecAnalyse> AnalyseXerces::Executer(std::string octets,
                                                    const std::string& identifiant) {
  Etat& etat = *etat_;
  etat.securite.setEntityExpansionLimit(kExpansionsMaximales + octets.size() / kOctetsParReference);
  const std::string_view texte = etat.resolveur.RetenirDocument(identifiant, std::move(octets));
  if (Utf16AnnonceATort(texte)) return EchecAnalyse{kUtf16ATort, 1, identifiant};
  const std::unique_ptr<xercesc::InputSource> source = SourceEnMemoire(texte, identifiant);
  try {
    etat.analyseur.parse(*source);
  } catch (const ArretAnalyse&) {
    // The journal holds the failure.
  } catch (const xercesc::OutOfMemoryException&) {
    etat.memoireEpuisee = true;
    etat.journal.Retenir(etat.analyseur.Ici(kMemoireEpuisee));
  } catch (const xercesc::XMLException& erreur) {
    etat.journal.Retenir(etat.analyseur.Ici(VersUtf8(erreur.getMessage())));
  } catch (const xercesc::DOMException& erreur) {
    etat.journal.Retenir(etat.analyseur.Ici(VersUtf8(erreur.getMessage())));
  }
  if (std::optional<EchecAnalyse> echec = etat.journal.Echec()) {
    // Xerces decodes a block ahead of its scanner and reports a bad byte where the scanner
    // stands; the line of the byte itself is the one to show.
    auto lus = etat.resolveur.Texte(echec->identifiant);
    if (lus && LusEnUtf8(*lus) && EstErreurDeDecodage(echec->raison)) {
      if (const long ligne = LigneOctetInvalide(*lus); ligne > 0) echec->ligne = ligne;
    }
    return echec;
  }
  // The bytes are needed only to quote a failing line.
  etat.resolveur.Oublier();
  return std::nullopt;
}

std::string AnalyseXerces::LigneSource(const EchecAnalyse& echec) const {
  auto texte = etat_->resolveur.Texte(echec.identifiant);
  return texte ? xerces::LigneSource(*texte, echec.ligne) : std::string();
}

xercesc::DOMDocument* AnalyseXerces::Document() const {
  return etat_->analyseur.getDocument();
}

const std::vector<XMLSize_t>* AnalyseXerces::OrdreAttributs(const xercesc::DOMNode* element) const {
  return etat_->analyseur.OrdreAttributs(element);
}

}  // namespace marbelune::xerces
