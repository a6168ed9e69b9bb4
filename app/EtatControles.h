// The enabled and checked state of the window's commands and options, kept as plain
// data in the core so that the rules of a run's start and end hold without a window.
#pragma once

#include <string>

namespace marbelune {

struct EtatControle {
  bool actif = true;
  bool coche = false;
};

struct EtatControles {
  EtatControle BitBtnOuvrir;
  EtatControle BitBtnRecharge{false, false};
  EtatControle ComboBoxDomVendors;
  EtatControle CheckBoxDTDlocales{true, true};
  EtatControle CheckBoxSemantique{true, true};
  EtatControle CheckBoxRecursif;
  EtatControle CheckBoxLiensWeb;
  EtatControle CheckBoxCache;
  // 1 when the local DTD folder was found at start-up, else 0.
  int TagDTDlocales = 0;
  // Position of the chosen parser in the registry; -1 when none is selected.
  int analyseur = 0;

  // Start-up: the local DTD folder decides "DTD locales" for the whole session.
  void DossierDTDTrouve(bool trouve);
  // Start of a run: every command and option disabled.
  void DebutDeRun();
  // Closing step 3 of a run.
  void FinDeRun(bool entreesNonVides);
  // A click on "Sémantique", between runs.
  void CheckBoxSemantiqueClick(bool coche);
};

}  // namespace marbelune
