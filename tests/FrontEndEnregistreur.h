// A front end that records every call of the core, for tests; an optional action
// runs at each event processing (to cancel a run at a chosen point, say).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/FrontEnd.h"

class FrontEndEnregistreur : public marbelune::FrontEnd {
 public:
  void AjouterLigne(const std::string& texte) override {
    sortie.push_back(texte);
    appels.push_back("ligne:" + texte);
  }
  void ViderSortie() override {
    sortie.clear();
    appels.push_back("vider");
  }
  void AfficherAdresse(const std::string& texte) override {
    adresse = texte;
    appels.push_back("adresse:" + texte);
  }
  void AfficherFichierCourant(const std::string& texte) override {
    fichierCourant = texte;
    appels.push_back("fichier:" + texte);
  }
  void AfficherProgression(int pos, int max) override {
    position = pos;
    maximum = max;
    maximums.push_back(max);
  }
  void TraiterEvenements() override {
    ++evenements;
    if (surEvenement) surEvenement();
  }
  void Bip() override {
    ++bips;
    appels.push_back("bip");
  }
  void ControlesModifies(const marbelune::EtatControles& etat) override {
    controles = etat;
    historiqueControles.push_back(etat);
  }

  // The report pane as one text, lines joined by "\n", CR LF inside items too.
  std::string Texte() const {
    std::string texte;
    for (const std::string& ligne : sortie) {
      for (std::size_t i = 0; i < ligne.size(); ++i) {
        if (ligne[i] == '\r' && i + 1 < ligne.size() && ligne[i + 1] == '\n') continue;
        texte += ligne[i];
      }
      texte += '\n';
    }
    return texte;
  }

  std::vector<std::string> sortie;
  std::vector<std::string> appels;
  std::string adresse;
  std::string fichierCourant;
  int position = 0;
  int maximum = 0;
  std::vector<int> maximums;
  int evenements = 0;
  int bips = 0;
  marbelune::EtatControles controles;
  std::vector<marbelune::EtatControles> historiqueControles;
  std::function<void()> surEvenement;
};
