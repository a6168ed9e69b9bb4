// The libxml2 part of the run's DTD cache: an external subset parsed once is lent to the
// later documents that name it, and one parse's session with the cache.
#pragma once

#include <libxml/parser.h>

#include <memory>
#include <string>
#include <string_view>

#include "xml/CacheDTD.h"

namespace marbelune {

class JournalErreurs;
class ResolveurEntites;
class DTDPartagee;

// What one parse does with the run's cache. A document that may share (see
// PeutPartagerSaDTD) parses with the cache's dictionary, so that names from a lent DTD and
// from the document compare as libxml2 compares them; its DOCTYPE hook then lends it the
// DTD parsed for an earlier document, or parses the DTD and keeps it when that went
// without a word from libxml2. Anything that differs: the document parses its own DTD.
class SessionCacheDTD {
 public:
  // `cache` may be null: the session then changes nothing.
  SessionCacheDTD(CacheDTD* cache, std::string_view octets);
  ~SessionCacheDTD();
  SessionCacheDTD(const SessionCacheDTD&) = delete;
  SessionCacheDTD& operator=(const SessionCacheDTD&) = delete;

  // Before the parse, after the resolver is plugged in.
  void Brancher(xmlParserCtxtPtr contexte, ResolveurEntites& resolveur,
                const JournalErreurs& journal);
  // Right after the parse, before any other: the lent DTD's entities as they were before it,
  // the tables the context borrowed taken back.
  void Terminer(xmlParserCtxtPtr contexte);
  // The DTD that the document points to and that must outlive it; null when it has its own.
  std::shared_ptr<const void> Emprunt() const;

  // The DOCTYPE hook's work; false when the document is to parse its own DTD.
  bool SousEnsemble(xmlParserCtxtPtr contexte, const xmlChar* nom,
                    const xmlChar* identifiantExterne, const xmlChar* identifiantSysteme) noexcept;

 private:
  void Preter(xmlParserCtxtPtr contexte, const std::shared_ptr<DTDPartagee>& dtd);
  bool Analyser(xmlParserCtxtPtr contexte, const xmlChar* nom, const xmlChar* identifiantExterne,
                const xmlChar* identifiantSysteme, const std::string& cle) noexcept;

  CacheDTD* cache_ = nullptr;
  bool partageable_ = false;
  bool direct_ = false;  // the context writes into the cache's dictionary itself
  ResolveurEntites* resolveur_ = nullptr;
  const JournalErreurs* journal_ = nullptr;
  std::shared_ptr<DTDPartagee> pretee_;
  std::string cle_;
};

}  // namespace marbelune
