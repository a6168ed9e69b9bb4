// The libxml2 part of the run's DTD cache: an external subset parsed once is lent to the
// later documents that name it; each lending leaves the DTD as the first parse left it.
#include "xml/LibxmlCacheDTD.h"

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlregexp.h>

#include <cstddef>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "xml/LibxmlEntites.h"
#include "xml/LibxmlErreurs.h"

namespace marbelune {
namespace {

// Past this many bytes of names, the dictionary and the DTDs whose names it holds start
// afresh; the DTDs still lent live on with their own.
constexpr std::size_t kDictionnaireMaximal = std::size_t{32} << 20;
// Distinct DTDs kept at once.
constexpr std::size_t kDTDMaximales = 64;

struct LibererDictionnaire {
  void operator()(xmlDict* dictionnaire) const { xmlDictFree(dictionnaire); }
};
using DictionnairePossede = std::unique_ptr<xmlDict, LibererDictionnaire>;

struct LibererDocument {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};

void SousEnsembleExterne(void* donnees, const xmlChar* nom, const xmlChar* identifiantExterne,
                         const xmlChar* identifiantSysteme) {
  auto* contexte = static_cast<xmlParserCtxtPtr>(donnees);
  auto* resolveur = static_cast<ResolveurEntites*>(contexte->_private);
  SessionCacheDTD* session = resolveur == nullptr ? nullptr : resolveur->Session();
  if (session == nullptr ||
      !session->SousEnsemble(contexte, nom, identifiantExterne, identifiantSysteme)) {
    xmlSAX2ExternalSubset(donnees, nom, identifiantExterne, identifiantSysteme);
  }
}

// Every node of a list and below it (attributes too) made part of `document`, whose
// dictionary then frees them right; no allocation, so it cannot fail half-way.
void AffecterDocument(xmlNodePtr premier, xmlDocPtr document) {
  xmlNodePtr haut = premier->parent;
  xmlNodePtr noeud = premier;
  while (noeud != nullptr) {
    noeud->doc = document;
    if (noeud->type == XML_ELEMENT_NODE) {
      for (xmlAttrPtr attribut = noeud->properties; attribut != nullptr;
           attribut = attribut->next) {
        attribut->doc = document;
        for (xmlNodePtr texte = attribut->children; texte != nullptr; texte = texte->next)
          texte->doc = document;
      }
    }
    if (noeud->type != XML_ENTITY_REF_NODE && noeud->children != nullptr) {
      noeud = noeud->children;
      continue;
    }
    while (noeud != nullptr && noeud->next == nullptr) {
      noeud = noeud->parent;
      if (noeud == haut) noeud = nullptr;
    }
    if (noeud != nullptr) noeud = noeud->next;
  }
}

}  // namespace

// An external subset kept by the cache, owned by a document of its own, with what its
// parse left in the parser's context (attribute defaults and types, entity counts) and
// the state of each general entity and content model right after it.
class DTDPartagee {
 public:
  struct EtatEntite {
    xmlEntityPtr entite;
    int verifiee;
    int proprietaire;
  };

  // Takes the external subset that `contexte` has just parsed and the tables its parse
  // filled; throws, everything left as it was, when it cannot.
  DTDPartagee(xmlParserCtxtPtr contexte, Dependances dependances, unsigned long entites,
              unsigned long taille)
      : dependances_(std::move(dependances)),
        nombreEntites_(entites),
        tailleEntites_(taille),
        referencesPE_(contexte->hasPErefs) {
    xmlDtdPtr dtd = contexte->myDoc->extSubset;
    std::unique_ptr<xmlDoc, LibererDocument> porteur(
        xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    if (porteur == nullptr) throw std::bad_alloc();
    Releve releve{&entites_, &modeles_, false};
    if (dtd->entities != nullptr)
      xmlHashScan(static_cast<xmlHashTablePtr>(dtd->entities), &ReleverEntite, &releve);
    if (dtd->elements != nullptr)
      xmlHashScan(static_cast<xmlHashTablePtr>(dtd->elements), &ReleverElement, &releve);
    if (releve.echec) throw std::bad_alloc();
    Banals banals;
    if (contexte->attsSpecial != nullptr)
      xmlHashScanFull(contexte->attsSpecial, &ReleverBanal, &banals);
    if (banals.echec) throw std::bad_alloc();

    // Nothing below fails: the DTD changes hands.
    porteur_ = porteur.release();
    porteur_->dict = contexte->dict;
    xmlDictReference(porteur_->dict);
    porteur_->extSubset = dtd;
    dtd->doc = porteur_;
    for (xmlNodePtr enfant = dtd->children; enfant != nullptr; enfant = enfant->next)
      enfant->doc = porteur_;
    dtd_ = dtd;
    // What libxml2 would drop after the subsets is dropped now, so that it never frees
    // a table of ours.
    for (const auto& [element, attribut] : banals.attributs) {
      xmlHashRemoveEntry2(contexte->attsSpecial, reinterpret_cast<const xmlChar*>(element.c_str()),
                          reinterpret_cast<const xmlChar*>(attribut.c_str()), nullptr);
    }
    if (contexte->attsSpecial != nullptr && xmlHashSize(contexte->attsSpecial) == 0) {
      xmlHashFree(contexte->attsSpecial, nullptr);
      contexte->attsSpecial = nullptr;
    }
    defauts_ = contexte->attsDefault;
    speciaux_ = contexte->attsSpecial;
  }

  ~DTDPartagee() {
    if (defauts_ != nullptr) xmlHashFree(defauts_, xmlHashDefaultDeallocator);
    if (speciaux_ != nullptr) xmlHashFree(speciaux_, nullptr);
    xmlFreeDoc(porteur_);
  }

  DTDPartagee(const DTDPartagee&) = delete;
  DTDPartagee& operator=(const DTDPartagee&) = delete;

  bool AJour() const { return dependances_.AJour(); }
  bool Pretee() const { return pretee_; }

  // Lent to the parse of `contexte`: as if its document had just parsed it; `compter` adds
  // the entity counts of that parse, which a document that did parse it has already.
  void Preter(xmlParserCtxtPtr contexte, bool compter) {
    contexte->myDoc->extSubset = dtd_;
    for (const EtatEntite& etat : entites_) etat.entite->doc = contexte->myDoc;
    contexte->attsDefault = defauts_;
    contexte->attsSpecial = speciaux_;
    if (compter) {
      contexte->nbentities += nombreEntites_;
      contexte->sizeentities += tailleEntites_;
      if (referencesPE_ != 0) contexte->hasPErefs = referencesPE_;
    }
    pretee_ = true;
  }

  // Given back at the end of the parse: the entities' parsed content (kept for the next
  // references, as libxml2 does within one document) dropped, content models that
  // libxml2 reports as it builds them dropped too, the context's tables taken back.
  void Rendre(xmlParserCtxtPtr contexte) {
    for (const EtatEntite& etat : entites_) {
      xmlEntityPtr entite = etat.entite;
      xmlNodePtr premier = entite->children;
      // Nodes of the entity's own; others were moved into the document, which owns them.
      if (premier != nullptr && premier->parent == reinterpret_cast<xmlNodePtr>(entite)) {
        AffecterDocument(premier, contexte->myDoc);
        entite->children = nullptr;
        entite->last = nullptr;
        xmlFreeNodeList(premier);
      }
      entite->children = nullptr;
      entite->last = nullptr;
      entite->checked = etat.verifiee;
      entite->owner = etat.proprietaire;
      entite->doc = porteur_;
    }
    for (xmlElementPtr element : modeles_) {
      if (element->contModel != nullptr && xmlRegexpIsDeterminist(element->contModel) != 1) {
        xmlRegFreeRegexp(element->contModel);
        element->contModel = nullptr;
      }
    }
    if (contexte->attsDefault == defauts_) contexte->attsDefault = nullptr;
    if (contexte->attsSpecial == speciaux_) contexte->attsSpecial = nullptr;
    pretee_ = false;
  }

 private:
  struct Releve {
    std::vector<EtatEntite>* entites;
    std::vector<xmlElementPtr>* modeles;
    bool echec;
  };

  static void ReleverEntite(void* charge, void* donnees, const xmlChar*) noexcept {
    auto* releve = static_cast<Releve*>(donnees);
    auto* entite = static_cast<xmlEntityPtr>(charge);
    // Content parsed while reading the DTD would belong to that document.
    if (entite->children != nullptr) releve->echec = true;
    try {
      releve->entites->push_back({entite, entite->checked, entite->owner});
    } catch (...) {
      releve->echec = true;
    }
  }

  static void ReleverElement(void* charge, void* donnees, const xmlChar*) noexcept {
    auto* releve = static_cast<Releve*>(donnees);
    auto* element = static_cast<xmlElementPtr>(charge);
    if (element->etype != XML_ELEMENT_TYPE_ELEMENT) return;
    try {
      releve->modeles->push_back(element);
    } catch (...) {
      releve->echec = true;
    }
  }

  // The attributes of type CDATA among the special ones: libxml2 drops them after the
  // subsets.
  struct Banals {
    std::vector<std::pair<std::string, std::string>> attributs;
    bool echec = false;
  };

  static void ReleverBanal(void* charge, void* donnees, const xmlChar* element,
                           const xmlChar* attribut, const xmlChar*) noexcept {
    auto* banals = static_cast<Banals*>(donnees);
    if (reinterpret_cast<std::ptrdiff_t>(charge) != XML_ATTRIBUTE_CDATA) return;
    try {
      banals->attributs.emplace_back(
          reinterpret_cast<const char*>(element),
          attribut == nullptr ? "" : reinterpret_cast<const char*>(attribut));
    } catch (...) {
      banals->echec = true;
    }
  }

  Dependances dependances_;
  unsigned long nombreEntites_;
  unsigned long tailleEntites_;
  int referencesPE_;
  xmlDocPtr porteur_ = nullptr;
  xmlDtdPtr dtd_ = nullptr;
  xmlHashTablePtr defauts_ = nullptr;
  xmlHashTablePtr speciaux_ = nullptr;
  std::vector<EtatEntite> entites_;
  std::vector<xmlElementPtr> modeles_;
  bool pretee_ = false;
};

namespace {

// The libxml2 part of the run's cache: the DTDs by where they are read from and how the
// document may read, and the dictionary their names live in.
class CacheDTDLibxml : public CacheDTD::Partie {
 public:
  CacheDTDLibxml() { Renouveler(); }

  xmlDictPtr Dictionnaire() {
    if (xmlDictGetUsage(dictionnaire_.get()) > kDictionnaireMaximal) Renouveler();
    return dictionnaire_.get();
  }

  std::map<std::string, std::shared_ptr<DTDPartagee>> dtds;
  // The next document that may share writes its names into the dictionary itself, so
  // that the DTD it parses can be kept.
  bool apprentissage = true;

 private:
  void Renouveler() {
    DictionnairePossede nouveau(xmlDictCreate());
    if (nouveau == nullptr) throw std::bad_alloc();
    dtds.clear();
    dictionnaire_ = std::move(nouveau);
    apprentissage = true;
  }

  DictionnairePossede dictionnaire_;
};

}  // namespace

SessionCacheDTD::SessionCacheDTD(CacheDTD* cache, std::string_view octets)
    : cache_(cache), partageable_(cache != nullptr && PeutPartagerSaDTD(octets)) {}

SessionCacheDTD::~SessionCacheDTD() = default;

void SessionCacheDTD::Brancher(xmlParserCtxtPtr contexte, ResolveurEntites& resolveur,
                               const JournalErreurs& journal) {
  if (!partageable_) return;
  CacheDTDLibxml& partie = cache_->PartieDe<CacheDTDLibxml>();
  xmlDictPtr racine = partie.Dictionnaire();
  xmlDictPtr dictionnaire = nullptr;
  direct_ = partie.apprentissage;
  if (direct_) {
    dictionnaire = racine;
    xmlDictReference(racine);
    // As much room as a dictionary of its own would give the document.
    xmlDictSetLimit(racine, xmlDictGetUsage(racine) + XML_MAX_DICTIONARY_LIMIT);
  } else {
    // Names of the document go to a dictionary of its own; those of the DTD are found in
    // the cache's, as the same strings.
    dictionnaire = xmlDictCreateSub(racine);
    if (dictionnaire == nullptr) throw std::bad_alloc();
    xmlDictSetLimit(dictionnaire, XML_MAX_DICTIONARY_LIMIT);
  }
  partie.apprentissage = false;
  xmlDictFree(contexte->dict);
  contexte->dict = dictionnaire;
  contexte->str_xml = xmlDictLookup(dictionnaire, reinterpret_cast<const xmlChar*>("xml"), 3);
  contexte->str_xmlns = xmlDictLookup(dictionnaire, reinterpret_cast<const xmlChar*>("xmlns"), 5);
  contexte->str_xml_ns = xmlDictLookup(dictionnaire, XML_XML_NAMESPACE, 36);
  resolveur_ = &resolveur;
  journal_ = &journal;
  resolveur.LierSession(this);
  contexte->sax->externalSubset = &SousEnsembleExterne;
}

bool SessionCacheDTD::SousEnsemble(xmlParserCtxtPtr contexte, const xmlChar* nom,
                                   const xmlChar* identifiantExterne,
                                   const xmlChar* identifiantSysteme) noexcept {
  std::string cle;
  try {
    // libxml2's own conditions for reading the external subset, then ours for sharing it.
    if (identifiantExterne == nullptr && identifiantSysteme == nullptr) return false;
    if ((contexte->validate == 0 && contexte->loadsubset == 0) || contexte->wellFormed == 0 ||
        contexte->myDoc == nullptr || contexte->disableSAX != 0 ||
        contexte->instate == XML_PARSER_EOF) {
      return false;
    }
    if (contexte->standalone == 1 || contexte->attsDefault != nullptr ||
        contexte->attsSpecial != nullptr || contexte->myDoc->extSubset != nullptr) {
      return false;
    }
    if (xmlDtdPtr interne = contexte->myDoc->intSubset;
        interne != nullptr && (interne->children != nullptr || interne->entities != nullptr ||
                               interne->pentities != nullptr || interne->elements != nullptr ||
                               interne->attributes != nullptr || interne->notations != nullptr)) {
      return false;
    }
    // Where the subset would be read from, by the rules this document reads with.
    const ResolveurEntites::Localisation lieu = resolveur_->LocaliserSousEnsemble(
        contexte, reinterpret_cast<const char*>(identifiantExterne),
        reinterpret_cast<const char*>(identifiantSysteme));
    cle = (resolveur_->DocumentWeb() ? "web\n" : "local\n") + resolveur_->DossierDTD() + "\n" +
          lieu.adresse + "\n" + (lieu.web ? std::string() : lieu.chemin);

    CacheDTDLibxml& partie = cache_->PartieDe<CacheDTDLibxml>();
    if (auto trouvee = partie.dtds.find(cle); trouvee != partie.dtds.end()) {
      std::shared_ptr<DTDPartagee> dtd = trouvee->second;
      if (!dtd->AJour()) {
        partie.dtds.erase(trouvee);
      } else if (dtd->Pretee()) {
        return false;
      } else {
        dtd->Preter(contexte, true);
        pretee_ = std::move(dtd);
        cle_ = std::move(cle);
        return true;
      }
    }
    if (!direct_) {
      // Names written elsewhere than in the cache's dictionary: the next document keeps it.
      partie.apprentissage = true;
      return false;
    }
    if (partie.dtds.size() >= kDTDMaximales) return false;
  } catch (...) {
    return false;
  }
  return Analyser(contexte, nom, identifiantExterne, identifiantSysteme, cle);
}

bool SessionCacheDTD::Analyser(xmlParserCtxtPtr contexte, const xmlChar* nom,
                               const xmlChar* identifiantExterne, const xmlChar* identifiantSysteme,
                               const std::string& cle) noexcept {
  const unsigned long entites = contexte->nbentities;
  const unsigned long taille = contexte->sizeentities;
  const int valide = contexte->valid;
  const std::size_t evenements = journal_->Evenements();
  try {
    resolveur_->NoterLectures();
  } catch (...) {
    return false;
  }
  xmlSAX2ExternalSubset(contexte, nom, identifiantExterne, identifiantSysteme);
  Dependances lectures = resolveur_->Lectures();
  // Kept only when libxml2 said nothing at all while reading it: a later document then
  // meets exactly what this one met.
  const bool propre = contexte->myDoc->extSubset != nullptr &&
                      journal_->Evenements() == evenements && contexte->wellFormed != 0 &&
                      contexte->disableSAX == 0 && contexte->valid == valide &&
                      contexte->instate != XML_PARSER_EOF && lectures.Complet();
  if (!propre) return true;
  try {
    auto dtd =
        std::make_shared<DTDPartagee>(contexte, std::move(lectures), contexte->nbentities - entites,
                                      contexte->sizeentities - taille);
    cache_->PartieDe<CacheDTDLibxml>().dtds[cle] = dtd;
    dtd->Preter(contexte, false);
    pretee_ = std::move(dtd);
    cle_ = cle;
  } catch (...) {
    // The document keeps the DTD it parsed.
  }
  return true;
}

void SessionCacheDTD::Terminer(xmlParserCtxtPtr contexte) {
  if (pretee_ == nullptr) return;
  pretee_->Rendre(contexte);
  // A document that broke off may have left an entity damaged (libxml2 empties one that
  // loops): the DTD is not lent again.
  if (contexte->wellFormed == 0) {
    auto& dtds = cache_->PartieDe<CacheDTDLibxml>().dtds;
    if (auto trouvee = dtds.find(cle_); trouvee != dtds.end() && trouvee->second == pretee_)
      dtds.erase(trouvee);
  }
}

std::shared_ptr<const void> SessionCacheDTD::Emprunt() const {
  return pretee_;
}

}  // namespace marbelune
