/*
 * Sends report lines to the output stream and a progress line to the terminal stream. The progress
 * line is redrawn in place with a carriage return and an ANSI erase, and it is erased before each
 * report line so the two never share a line.
 */
#include "cli/ConsoleFrontEnd.h"

namespace marbelune {

void ConsoleFrontEnd::AjouterLigne(const std::string& texte) {
  Effacer();
  // An item holding CR LF shows as several lines, as in the window.
  std::string lignes;
  lignes.reserve(texte.size() + 1);
  for (std::size_t i = 0; i < texte.size(); ++i) {
    // Only a CR followed by LF is dropped, so "a\r\nb" prints as two lines while a lone CR is
    // kept.
    if (texte[i] == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') continue;
    lignes += texte[i];
  }
  sortie_ << lignes << '\n' << std::flush;
}

void ConsoleFrontEnd::AfficherFichierCourant(const std::string& texte) { fichierCourant_ = texte; }

void ConsoleFrontEnd::AfficherProgression(int position, int maximum) {
  // Nothing is drawn until a file name is set. With position 3 and maximum 8, integer division
  // shows 37 %.
  if (progression_ == nullptr || maximum <= 0 || fichierCourant_.empty()) return;
  *progression_ << "\r\033[K[" << (100 * position / maximum) << " %] " << fichierCourant_
                << std::flush;
  ligneProgression_ = true;
}

void ConsoleFrontEnd::TraiterEvenements() {
  if (annulationDemandee_ && enCours_ != nullptr && annulationDemandee_()) *enCours_ = false;
}

void ConsoleFrontEnd::Effacer() {
  if (ligneProgression_ && progression_ != nullptr) {
    *progression_ << "\r\033[K" << std::flush;
    ligneProgression_ = false;
  }
}

}  // namespace marbelune
