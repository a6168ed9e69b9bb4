// The console front end: report lines to an output stream as they are written,
// progress to a terminal, Ctrl-C as the cancel key.
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "app/FrontEnd.h"

namespace marbelune {

class ConsoleFrontEnd : public FrontEnd {
 public:
  // `progression` is null when progress is not shown (not a terminal).
  ConsoleFrontEnd(std::ostream& sortie, std::ostream* progression)
      : sortie_(sortie), progression_(progression) {}

  // Called at each event processing; clears the run's `EnCours` when it returns true.
  void SurAnnulation(std::function<bool()> demandee, bool* enCours) {
    annulationDemandee_ = std::move(demandee);
    enCours_ = enCours;
  }

  void AjouterLigne(const std::string& texte) override;
  void ViderSortie() override {}
  void AfficherAdresse(const std::string&) override {}
  void AfficherFichierCourant(const std::string& texte) override;
  void AfficherProgression(int position, int maximum) override;
  void TraiterEvenements() override;
  void Bip() override {}
  void ControlesModifies(const EtatControles&) override {}

 private:
  void Effacer();

  std::ostream& sortie_;
  std::ostream* progression_;
  std::function<bool()> annulationDemandee_;
  bool* enCours_ = nullptr;
  std::string fichierCourant_;
  bool ligneProgression_ = false;
};

}  // namespace marbelune
