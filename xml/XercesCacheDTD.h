// The Xerces-C part of the run's DTD cache: grammar pools that keep the DTD grammars
// parsed for earlier documents, with the files each one was read from.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "xml/CacheDTD.h"
#include "xml/XercesMemoire.h"

XERCES_CPP_NAMESPACE_BEGIN
class Grammar;
class XMLGrammarPool;
XERCES_CPP_NAMESPACE_END

namespace marbelune::xerces {

class PoolSuivi;

// The grammars of the documents that read their entities alike (from the web or not,
// with one folder of local copies): a pool, its memory, and what each DTD was read from.
// A parse that caches its DTD into the pool puts it there before reading it: whatever
// it added is dropped unless the parse said it may be kept.
class ReserveGrammaires {
 public:
  ReserveGrammaires();
  ~ReserveGrammaires();
  ReserveGrammaires(const ReserveGrammaires&) = delete;
  ReserveGrammaires& operator=(const ReserveGrammaires&) = delete;

  xercesc::XMLGrammarPool& Pool();
  // Whether the pool may serve one more parse: its memory is not spent, nothing failed in it.
  bool Utilisable() const;

  // Before a parse with the pool: a new bound for the grammar it may add.
  void DebutAnalyse();
  // Whether the pool holds the DTD known by `cle`, made of files unchanged since; the
  // grammar of changed files is set aside for good.
  bool Contient(const std::string& cle);
  // After the parse: what it added kept with the files it was read from when `garder`,
  // else taken out and handed back, to be deleted once the parser is gone.
  std::vector<std::unique_ptr<xercesc::Grammar>> FinAnalyse(bool garder,
                                                            const Dependances& lectures);
  // After a parse that ran out of memory in the pool: nothing of it is trusted again.
  void Abandonner() { abandonnee_ = true; }

 private:
  xercesc::Grammar* Sortir(const std::string& cle);
  void MettreDeCote(const std::string& cle);

  MemoireBornee memoire_;  // first: the grammars live in it
  std::unique_ptr<PoolSuivi> pool_;
  std::map<std::string, Dependances> dependances_;
  std::vector<std::unique_ptr<xercesc::Grammar>> misesDeCote_;
  bool abandonnee_ = false;
};

class CacheDTDXerces : public CacheDTD::Partie {
 public:
  ReserveGrammaires& Reserve(bool web, const std::string& dossierDTD);

 private:
  std::map<std::pair<bool, std::string>, std::unique_ptr<ReserveGrammaires>> reserves_;
};

}  // namespace marbelune::xerces
