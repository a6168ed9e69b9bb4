// How libxml2's errors become the report of a failed load: the first error of a parse, its
// place in the entity where it happened, and that line's text decoded to UTF-8.
#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace marbelune {

class ResolveurEntites;

// While alive, libxml2's errors on this thread go to `recevoir` (nowhere when null), never
// to stderr; the handlers in place before come back after.
class DetourErreurs {
 public:
  DetourErreurs(void* contexte, xmlStructuredErrorFunc recevoir);
  ~DetourErreurs();
  DetourErreurs(const DetourErreurs&) = delete;
  DetourErreurs& operator=(const DetourErreurs&) = delete;

 private:
  xmlStructuredErrorFunc structuree_;
  void* contexteStructure_;
  xmlGenericErrorFunc generique_;
  void* contexteGenerique_;
};

// The first error of one parse, which makes the report.
class JournalErreurs {
 public:
  // The parse served: its entities, and its main context for errors that come without a place.
  void Lier(const ResolveurEntites* resolveur, xmlParserCtxtPtr principal);

  // libxml2's structured handler; `journal` is the JournalErreurs.
  static void Recevoir(void* journal, xmlErrorPtr erreur);
  void Noter(const xmlError& erreur);
  // A failure of our own while the parse asked `contexte` for an entity.
  void NoterEchec(const std::string& raison, xmlParserCtxtPtr contexte);

  bool Present() const { return present_; }
  // How many errors and warnings libxml2 and the resolver have sent so far, kept or not.
  std::size_t Evenements() const { return evenements_; }
  std::string Rapport() const;
  // The report of `raison` at the place where the main context stands.
  std::string RapportIci(const std::string& raison) const;

 private:
  struct Position {
    std::string fichier;  // the entity as libxml2 names it; empty for an unnamed document
    long ligne = 0;
    bool connue = false;
  };

  static Position PositionCourante(xmlParserCtxtPtr contexte);
  Position Place(const xmlError& erreur) const;
  void Retenir(const std::string& raison, const Position& position);
  std::string RapportA(const std::string& raison, const Position& position) const;

  const ResolveurEntites* resolveur_ = nullptr;
  xmlParserCtxtPtr principal_ = nullptr;
  std::size_t evenements_ = 0;
  bool present_ = false;
  std::string raison_;
  Position position_;
  Position secours_;
};

// Line `numero` (from 1) of an entity's bytes, decoded to UTF-8, without its line ending.
std::string LigneSource(std::string_view texte, long numero);

}  // namespace marbelune
