// Everything the core does to its window: the report pane, the two text fields,
// the progress bar, pending events, the beep and the state of the controls.
// The Qt window and the console implement it; tests record it.
#pragma once

#include <string>

#include "app/EtatControles.h"

namespace marbelune {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // `MemoSortie`: one added text; a text holding CR LF shows as several lines.
  virtual void AjouterLigne(const std::string& texte) = 0;
  virtual void ViderSortie() = 0;
  virtual void AfficherAdresse(const std::string& texte) = 0;         // `EditAdresse`
  virtual void AfficherFichierCourant(const std::string& texte) = 0;  // `EditFichierCourant`
  virtual void AfficherProgression(int position, int maximum) = 0;    // `ProgressBar1`
  // Lets the user act in the middle of a run (Esc, close); may clear `EnCours`.
  virtual void TraiterEvenements() = 0;
  virtual void Bip() = 0;
  // The controls changed; the window mirrors them.
  virtual void ControlesModifies(const EtatControles& etat) = 0;
};

}  // namespace marbelune
