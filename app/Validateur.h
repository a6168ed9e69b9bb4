// The validator: the state of a run and the operations that the window's class
// carries in the product (the run, document validation, text preparation, link
// verification, the checks). The window and the console each own one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/EtatControles.h"
#include "app/FrontEnd.h"
#include "app/ListeSansDoublons.h"
#include "app/ReponsesGardees.h"
#include "http/HttpClient.h"
#include "xml/XmlDocument.h"

namespace marbelune {

class CacheDTD;
class TXHTMLResume;
class TXHTMLResumeList;

using Constats = std::vector<std::string>;

class TValidateur {
 public:
  // `cheminProgramme`: the running program's path; "debug.txt" and the local DTD
  // folder "http/" lie in its folder.
  TValidateur(FrontEnd& frontEnd, const std::string& cheminProgramme);
  ~TValidateur();

  // --- Validator state ---
  bool EnCours = false;
  bool Libre = true;
  bool DepotEnAttente = false;
  ListeSansDoublons ListeEntrees;
  std::string DossierDTD;
  std::optional<std::vector<std::string>> Trace;
  std::string FichierCourant;
  ListeSansDoublons ListeAValider;

  EtatControles& Controles() { return controles_; }
  const EtatControles& Controles() const { return controles_; }
  // Tells the front end that the controls changed.
  void PublierControles();
  FrontEnd& Sortie() { return frontEnd_; }
  HttpClient& IdHTTP1() { return *http_; }
  // The GET answers of queued web pages, kept for their validation; empty between runs.
  ReponsesGardees& ReponsesWeb() { return reponsesWeb_; }
  const std::string& DossierProgramme() const { return dossierProgramme_; }

  // --- Options, as the check boxes hold them ---
  bool DTDlocales() const { return controles_.CheckBoxDTDlocales.coche; }
  bool Semantique() const { return controles_.CheckBoxSemantique.coche; }
  bool Recursif() const { return controles_.CheckBoxRecursif.coche; }
  bool LiensWeb() const { return controles_.CheckBoxLiensWeb.coche; }
  bool Cache() const { return controles_.CheckBoxCache.coche; }

  // --- The run ---
  void ValiderListe(ListeSansDoublons& entrees);
  // Whether the documents of a run share the DTDs parsed before them (the reports are the
  // same either way; off only to compare).
  bool PartageDTD = true;
  // The counts of the last run, for the console's exit status.
  struct BilanRun {
    int valides = 0;
    int invalides = 0;
    bool annule = false;
  };
  const BilanRun& DernierBilan() const { return bilan_; }
  bool ValiderDocument(const std::string& Fichier, TXHTMLResumeList* ListeResumes);
  // A new, unloaded document of the chosen parser, with this run's environment.
  std::unique_ptr<XmlDocument> NouveauDocument();
  // Appends a line to `Trace` (which exists only during a run).
  void AjouterTrace(const std::string& ligne);
  // Processes the front end's pending events.
  void TraiterEvenements() { frontEnd_.TraiterEvenements(); }

  // --- Text preparation for the local DTD copies ---
  void PreparerTexte(std::vector<std::string>& Lignes, const std::string& CharsetServeur,
                     Constats* constats) const;

  // --- Links and checks ---
  bool VerifierLien(const std::string& Dossier, const std::string& NomCourant,
                    const std::string& Valeur, const std::string& HrefLang,
                    std::uint8_t VersDocument, const TXHTMLResume& ResumeCourant,
                    TXHTMLResumeList& ListeResumes, std::string& Message);
  static void VerifierLangue(const std::string& Code, bool AvecPays, std::string& Message);
  bool VerifierXHTML(XmlDocument& Document, const std::string& Dossier,
                     const std::string& NomCourant, TXHTMLResume& ResumeCourant,
                     TXHTMLResumeList& ListeResumes, Constats& constats);
  bool VerifierNoeudXHTML(const XmlNode& Noeud, const std::string& Dossier,
                          const std::string& NomCourant, TXHTMLResume& ResumeCourant,
                          TXHTMLResumeList& ListeResumes, Constats& constats);
  bool VerifierRDF(XmlDocument& Document, const std::string& Prefixe, const std::string& Dossier,
                   const std::string& NomCourant, TXHTMLResume& ResumeCourant,
                   TXHTMLResumeList& ListeResumes, Constats& constats);
  bool VerifierNoeudRDF(const XmlNode& Noeud, const std::string& Prefixe,
                        const std::string& Dossier, const std::string& NomCourant,
                        TXHTMLResume& ResumeCourant, TXHTMLResumeList& ListeResumes,
                        Constats& constats);

 private:
  void DeplierEntrees(ListeSansDoublons& entrees);
  void ChargerDocument(const std::string& Fichier, bool web, XmlDocument& D, Constats& constats,
                       std::optional<ReponsesGardees::Reponse> gardee);
  void ChargerTexteWeb(const std::string& Fichier, XmlDocument& D, Constats& constats,
                       std::optional<ReponsesGardees::Reponse> gardee);
  void EtapesDeCloture(int valides, int invalides, ListeSansDoublons& entrees,
                       std::unique_ptr<TXHTMLResumeList>& ListeResumes);
  void EcrireTrace();
  void AvancerProgression(int pas);

  FrontEnd& frontEnd_;
  std::string dossierProgramme_;
  EtatControles controles_;
  std::unique_ptr<HttpClient> http_;
  // The DTDs parsed during the current run; null between runs.
  std::shared_ptr<CacheDTD> cacheDTD_;
  ReponsesGardees reponsesWeb_;
  BilanRun bilan_;
  int positionProgression_ = 0;
  int maximumProgression_ = 0;
};

}  // namespace marbelune
