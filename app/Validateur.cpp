/*
 * Holds the validator's shared run state. Its HTTP client processes the front end's events while
 * waiting and stops once EnCours turns false. The local DTD folder lies beside the program. Each
 * new document uses the chosen parser and this run's environment.
 */
#include "app/Validateur.h"

#include "http/CurlClient.h"
#include "validation/Fichiers.h"
#include "validation/Utilitaires.h"
#include "xml/CacheDTD.h"
#include "xml/XmlParserRegistry.h"

namespace marbelune {

TValidateur::TValidateur(FrontEnd& frontEnd, const std::string& cheminProgramme)
    : frontEnd_(frontEnd), dossierProgramme_(ExtraireDossier(cheminProgramme)) {
  // Requests wait with the front end's events flowing; a cancelled run abandons them.
  http_ = std::make_unique<CurlClient>([this] {
    frontEnd_.TraiterEvenements();
    return EnCours;
  });
  DepotEnAttente = false;
  DossierDTD = dossierProgramme_ + "http/";
  controles_.DossierDTDTrouve(DossierExiste(DossierDTD));
  FichierCourant.clear();
  Libre = true;
}

TValidateur::~TValidateur() = default;

void TValidateur::PublierControles() { frontEnd_.ControlesModifies(controles_); }

std::unique_ptr<XmlDocument> TValidateur::NouveauDocument() {
  const auto& analyseurs = XmlParsers();
  int choix = controles_.analyseur;
  // A choice out of range, such as -1 when nothing is selected, falls back to the registry's first
  // parser.
  if (choix < 0 || choix >= static_cast<int>(analyseurs.size())) choix = 0;
  XmlEnvironment environnement;
  environnement.http = http_.get();
  // The local DTD folder is passed only while "DTD locales" is checked.
  if (DTDlocales()) environnement.dossierDTD = DossierDTD;
  environnement.cacheDTD = cacheDTD_;
  return analyseurs[choix].create(environnement);
}

void TValidateur::AjouterTrace(const std::string& ligne) {
  if (Trace) Trace->push_back(ligne);
}

void TValidateur::AvancerProgression(int pas) {
  // The position accumulates over the run's calls and is shown against maximumProgression_.
  positionProgression_ += pas;
  frontEnd_.AfficherProgression(positionProgression_, maximumProgression_);
}

}  // namespace marbelune
