// The Xerces-C part of the run's DTD cache: a grammar pool per way of reading, which
// notes the grammars each parse adds so that a parse that failed leaves nothing behind.
#include "xml/XercesCacheDTD.h"

#include <xercesc/framework/XMLDTDDescription.hpp>
#include <xercesc/framework/XMLGrammarPoolImpl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "xml/XercesTexte.h"

namespace marbelune::xerces {
namespace {

// What one parse may add to the pool's memory (the DTD grammar), as much as a parse
// of its own may take.
constexpr std::size_t kMemoireParAnalyse = std::size_t{256} << 20;
// Past this much kept, documents parse their own DTD.
constexpr std::size_t kMemoireMaximale = std::size_t{512} << 20;

}  // namespace

// The pool, noting the keys of the grammars put into it; the empty grammar Xerces keeps
// there between parses for the next DOCTYPE is not one of them.
class PoolSuivi : public xercesc::XMLGrammarPoolImpl {
 public:
  explicit PoolSuivi(xercesc::MemoryManager* memoire) : xercesc::XMLGrammarPoolImpl(memoire) {}

  bool cacheGrammar(xercesc::Grammar* const grammaire) override {
    const bool gardee = xercesc::XMLGrammarPoolImpl::cacheGrammar(grammaire);
    if (gardee && grammaire != nullptr) {
      const XMLCh* cle = grammaire->getGrammarDescription()->getGrammarKey();
      if (!xercesc::XMLString::equals(cle, xercesc::XMLUni::fgDTDEntityString))
        ajoutees.push_back(VersUtf8(cle));
    }
    return gardee;
  }

  bool Contient(const std::u16string& cle) {
    std::unique_ptr<xercesc::XMLDTDDescription> description(createDTDDescription(cle.c_str()));
    return retrieveGrammar(description.get()) != nullptr;
  }

  std::vector<std::string> ajoutees;
};

ReserveGrammaires::ReserveGrammaires() {
  memoire_.Borner(kMemoireParAnalyse);
  pool_ = std::make_unique<PoolSuivi>(&memoire_);
}

ReserveGrammaires::~ReserveGrammaires() {
  misesDeCote_.clear();
  pool_.reset();
}

xercesc::XMLGrammarPool& ReserveGrammaires::Pool() {
  return *pool_;
}

bool ReserveGrammaires::Utilisable() const {
  return !abandonnee_ && memoire_.Utilisee() < kMemoireMaximale;
}

void ReserveGrammaires::DebutAnalyse() {
  memoire_.Borner(memoire_.Utilisee() + kMemoireParAnalyse);
  pool_->ajoutees.clear();
}

bool ReserveGrammaires::Contient(const std::string& cle) {
  const std::u16string cleXerces = DepuisUtf8(cle);
  auto trouvee = dependances_.find(cle);
  if (trouvee != dependances_.end() && trouvee->second.AJour() && pool_->Contient(cleXerces))
    return true;
  if (trouvee != dependances_.end()) dependances_.erase(trouvee);
  // A grammar without its files known, or of files changed since, is never used again.
  MettreDeCote(cle);
  return false;
}

std::vector<std::unique_ptr<xercesc::Grammar>> ReserveGrammaires::FinAnalyse(
    bool garder, const Dependances& lectures) {
  std::vector<std::unique_ptr<xercesc::Grammar>> retirees;
  for (const std::string& cle : pool_->ajoutees) {
    if (garder && lectures.Complet()) {
      dependances_[cle] = lectures;
      continue;
    }
    dependances_.erase(cle);
    if (xercesc::Grammar* grammaire = Sortir(cle)) retirees.emplace_back(grammaire);
  }
  pool_->ajoutees.clear();
  return retirees;
}

xercesc::Grammar* ReserveGrammaires::Sortir(const std::string& cle) {
  // Xerces raises an exception for a key it does not hold.
  const std::u16string cleXerces = DepuisUtf8(cle);
  return pool_->Contient(cleXerces) ? pool_->orphanGrammar(cleXerces.c_str()) : nullptr;
}

void ReserveGrammaires::MettreDeCote(const std::string& cle) {
  // Older documents' parsers may still point to it: it lives as long as the pool.
  if (xercesc::Grammar* grammaire = Sortir(cle)) misesDeCote_.emplace_back(grammaire);
}

ReserveGrammaires& CacheDTDXerces::Reserve(bool web, const std::string& dossierDTD) {
  std::unique_ptr<ReserveGrammaires>& reserve = reserves_[{web, dossierDTD}];
  if (reserve == nullptr) reserve = std::make_unique<ReserveGrammaires>();
  return *reserve;
}

}  // namespace marbelune::xerces
