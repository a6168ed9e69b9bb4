// The validation run: expansion of the inputs into the queue, the queue loop, the
// closing steps with the summary line, and the trace file.
#include <memory>
#include <string>
#include <vector>

#include "app/Validateur.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Erreur.h"
#include "validation/Fichiers.h"
#include "validation/Utilitaires.h"
#include "xml/CacheDTD.h"

namespace marbelune {

namespace {

const std::string kFichierDebut = "Le fichier ";
const std::string kNonTrouve = " n'a pas été trouvé";
const std::string kAnnulation = "---> Opération annulée par l'utilisateur <---";
const std::string kEcritureTraceImpossible =
    "Ecriture du fichier debug.txt impossible dans le répertoire du programme.";
const std::string kNomTrace = "debug.txt";

// On this host absolute paths begin with "/": only "file://" is removed from
// "file:///...", so that the path keeps its root.
const std::string kSchemaFichier = "file:///";
constexpr std::size_t kLongueurSchemaFichierRetire = 7;

// The extension as the run tests it: from the last "." when no separator or ":" follows.
std::string Extension(const std::string& t) {
  const std::size_t point = t.find_last_of('.');
  if (point == std::string::npos) return "";
  if (t.find_first_of("\\:/", point) != std::string::npos) return "";
  return t.substr(point);
}

std::vector<std::string> LireLignesEntree(const std::string& chemin) {
  try {
    return LireLignes(chemin, kTailleMaxListe);
  } catch (const ErreurMarbelune& erreur) {
    throw ErreurMarbelune("Lecture impossible du fichier " + chemin + " : " + erreur.what());
  }
}

std::string LigneResume(int valides, int invalides, bool enCours) {
  if (valides == 1 && invalides == 1) return "Ce document est grammaticalement invalide";
  if (valides == 1 && invalides == 0) return "Le document est grammaticalement valide";
  if (invalides == 1) {
    return "Il y a 1 document grammaticalement invalide sur " + std::to_string(valides);
  }
  if (invalides >= 2) {
    return "Il y a " + std::to_string(invalides) + " documents grammaticalement invalides sur " +
           std::to_string(valides);
  }
  if (enCours) return "Les " + std::to_string(valides) + " documents sont grammaticalement valides";
  return "";
}

}  // namespace

void TValidateur::ValiderListe(ListeSansDoublons& entrees) {
  // The run's DTDs and kept web answers, released when it ends however it ends
  // (documents still open keep the DTDs they point to).
  struct FinDuRun {
    std::shared_ptr<CacheDTD>& cache;
    ReponsesGardees& reponses;
    ~FinDuRun() {
      cache.reset();
      reponses.Vider();
    }
  } finDuRun{cacheDTD_, reponsesWeb_};
  reponsesWeb_.Vider();
  if (PartageDTD) cacheDTD_ = std::make_shared<CacheDTD>();
  Trace.emplace();
  EnCours = true;
  Libre = false;
  controles_.DebutDeRun();
  PublierControles();
  frontEnd_.ViderSortie();
  positionProgression_ = 0;
  frontEnd_.AfficherProgression(positionProgression_, maximumProgression_);

  std::unique_ptr<TXHTMLResumeList> ListeResumes;
  if (Semantique()) ListeResumes = std::make_unique<TXHTMLResumeList>(*this);
  ListeAValider.Vider();

  try {
    DeplierEntrees(entrees);
  } catch (...) {
    // An unreadable list file ends the run before any document: no summary line,
    // but the window comes back idle and usable.
    controles_.FinDeRun(!entrees.Vide());
    PublierControles();
    Libre = true;
    Trace.reset();
    throw;
  }

  int valides = 0;
  int invalides = 0;
  try {
    while (!ListeAValider.Vide()) {
      AjouterTrace(ListeAValider.Premier());
      if (!EnCours) break;
      FichierCourant = ListeAValider.Premier();
      maximumProgression_ = 4 * static_cast<int>(ListeAValider.Taille() + valides);
      frontEnd_.AfficherProgression(positionProgression_, maximumProgression_);
      frontEnd_.AfficherFichierCourant(FichierCourant);
      if (!ValiderDocument(FichierCourant, ListeResumes.get())) ++invalides;
      frontEnd_.TraiterEvenements();
      ListeAValider.RetirerPremier();
      ++valides;
      AjouterTrace(std::string(79, '-'));
    }
  } catch (...) {
    // The window must come back idle and usable; the trace of a broken run is dropped.
    EtapesDeCloture(valides, invalides, entrees, ListeResumes);
    Trace.reset();
    throw;
  }
  EtapesDeCloture(valides, invalides, entrees, ListeResumes);
  EcrireTrace();
}

void TValidateur::DeplierEntrees(ListeSansDoublons& entrees) {
  // The list grows while it is read: lines of list files are expanded in their turn.
  for (std::size_t position = 0; position < entrees.Taille(); ++position) {
    std::string t = entrees[position];

    if (EgalSansCasse(Extension(t), ".lst")) {
      if (FichierExiste(t)) {
        const std::string dossierListe = ExtraireDossier(CheminAbsolu(t, ""));
        for (const std::string& ligne : LireLignesEntree(t)) {
          if (CommenceParSansCasse(ligne, "http://") || CommenceParSansCasse(ligne, "https://") ||
              CommenceParSansCasse(ligne, "ftp://")) {
            entrees.Ajouter(ligne);
          } else if (CommenceParSansCasse(ligne, kSchemaFichier)) {
            entrees.Ajouter(CheminAbsolu(ligne.substr(kLongueurSchemaFichierRetire), dossierListe));
          } else if (ligne.empty()) {
            entrees.Ajouter(ligne);
          } else {
            entrees.Ajouter(CheminAbsolu(ligne, dossierListe));
          }
        }
        t.clear();
      } else {
        frontEnd_.AjouterLigne(kFichierDebut + t + kNonTrouve);
      }
    }

    if (EgalSansCasse(Extension(t), ".url")) {
      if (FichierExiste(t)) {
        for (const std::string& ligne : LireLignesEntree(t)) {
          if (CommenceParSansCasse(ligne, "URL=")) {
            t = ligne.substr(4);
            break;
          }
        }
      } else {
        frontEnd_.AjouterLigne(kFichierDebut + t + kNonTrouve);
      }
    }

    if (CommenceParSansCasse(t, kSchemaFichier)) t.erase(0, kLongueurSchemaFichierRetire);
    const std::size_t diese = t.find('#');
    if (diese != std::string::npos) t.erase(diese);
    t = NormaliserChemin(DecoderURL(t));
    if (!t.empty()) ListeAValider.Ajouter(t);
  }
}

void TValidateur::EtapesDeCloture(int valides, int invalides, ListeSansDoublons& entrees,
                                  std::unique_ptr<TXHTMLResumeList>& ListeResumes) {
  bilan_ = BilanRun{valides, invalides, !EnCours};
  const std::string resume = LigneResume(valides, invalides, EnCours);
  if (!resume.empty()) frontEnd_.AjouterLigne(resume);
  if (!EnCours) frontEnd_.AjouterLigne(kAnnulation);

  controles_.FinDeRun(!entrees.Vide());
  PublierControles();
  frontEnd_.AfficherFichierCourant("");
  positionProgression_ = 0;
  frontEnd_.AfficherProgression(positionProgression_, maximumProgression_);

  std::string adresses;
  for (const std::string& entree : entrees.Entrees()) adresses += entree + ";";
  frontEnd_.AfficherAdresse(adresses);

  Libre = true;
  ListeResumes.reset();
  frontEnd_.Bip();
}

void TValidateur::EcrireTrace() {
  if (!EcrireLignes(dossierProgramme_ + kNomTrace, *Trace)) {
    frontEnd_.AjouterLigne(kEcritureTraceImpossible);
  }
  Trace.reset();
}

}  // namespace marbelune
