// What the fuzz targets share: a front end that shows nothing, a private copy of
// the fixture site under a temporary folder, and the stop on a broken promise.
#pragma once

#include <string>

#include "app/FrontEnd.h"

namespace banc_fuzz {

// Shows nothing; keeps the last line written to the report pane.
class FrontEndMuet : public marbelune::FrontEnd {
 public:
  void AjouterLigne(const std::string& texte) override { derniereLigne = texte; }
  void ViderSortie() override { derniereLigne.clear(); }
  void AfficherAdresse(const std::string&) override {}
  void AfficherFichierCourant(const std::string&) override {}
  void AfficherProgression(int, int) override {}
  void TraiterEvenements() override {}
  void Bip() override {}
  void ControlesModifies(const marbelune::EtatControles&) override {}

  std::string derniereLigne;
};

// This process's temporary folder, with its final "/"; removed at a normal exit.
const std::string& DossierTemporaire();
// The copy of fuzz/fixtures/site made in the temporary folder, with its final "/".
const std::string& Site();
// The program's path in the temporary folder; its "http/" is the build's local DTD folder.
const std::string& CheminProgramme();

// Writes the broken promise and aborts, so that libFuzzer keeps the input.
[[noreturn]] void Echec(const char* fichier, int ligne, const std::string& promesse);

}  // namespace banc_fuzz

#define VERIFIER(condition)                                       \
  do {                                                            \
    if (!(condition)) banc_fuzz::Echec(__FILE__, __LINE__, #condition); \
  } while (false)
