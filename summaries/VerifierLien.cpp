// The verdict on one link of the document being validated: the target's address
// built from the value, the summary list's verdict, and its wording.
#include <cstdint>
#include <string>

#include "app/Validateur.h"
#include "summaries/PartieLecteur.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

const std::string kLangueDifferente = "hreflang différent de la langue du document pointé.";
const std::string kAncreIntrouvable = "Ancre introuvable.";
const std::string kInvalideAvecRequete =
    "Le fichier pointé n'est pas en XHTML valide. Vérification de l'ancre impossible.";
const std::string kInvalideSansRequete =
    "Erreur indéterminée. Le fichier pointé n'est pas en XHTML valide.";
const std::string kAdresseInvalide = "Adresse invalide.";
const std::string kFinDeLigne = "\r\n";
const std::string kDebutRequete = "?";

// Anchors are looked up on their first 255 characters.
constexpr std::size_t kLongueurMaxAncre = 255;

// The first `n` characters of a UTF-8 text; a character is never cut in the middle.
std::string DebutCaracteres(const std::string& texte, std::size_t n) {
  std::size_t fin = 0;
  for (std::size_t caracteres = 0; fin < texte.size() && caracteres < n; ++caracteres) {
    ++fin;
    while (fin < texte.size() && (static_cast<unsigned char>(texte[fin]) & 0xC0) == 0x80) ++fin;
  }
  return texte.substr(0, fin);
}

bool EstSeparateur(char c) {
  return c == '/' || c == '\\';
}

// The message for a verdict; empty when the link is satisfied.
const std::string& Libelle(std::uint8_t E, bool avecRequete) {
  static const std::string kAucun;
  if ((E & EtatLienCorrect) != 0) {
    return (E & EtatLangueDifferente) != 0 ? kLangueDifferente : kAucun;
  }
  if ((E & EtatValide) != 0) return kAncreIntrouvable;
  if ((E & EtatTrouve) != 0) return avecRequete ? kInvalideAvecRequete : kInvalideSansRequete;
  return kAdresseInvalide;
}

}  // namespace

bool TValidateur::VerifierLien(const std::string& Dossier, const std::string& NomCourant,
                               const std::string& Valeur, const std::string& HrefLang,
                               std::uint8_t VersDocument, const TXHTMLResume& ResumeCourant,
                               TXHTMLResumeList& ListeResumes, std::string& Message) {
  const bool documentWeb = (ResumeCourant.Etat & EtatDistant) != 0;
  std::string V = Valeur.empty() ? NomCourant : Valeur;
  std::string ancre;
  bool avecRequete = false;

  if (VersDocument != 0) {
    const std::size_t diese = V.find('#');
    if (diese != std::string::npos) {
      ancre = DebutCaracteres(V.substr(diese + 1), kLongueurMaxAncre);
      V.erase(diese);
      if (V.empty()) V = NomCourant;
    }
    const std::size_t Q = V.find('?');
    if (Q != std::string::npos) {
      avecRequete = true;
      // A local document's links lose their query; a web one's is put in order so
      // that both orders share one summary.
      std::string requete;
      if (documentWeb) requete = kDebutRequete + TrierRequete(V.substr(Q + 1));
      V.erase(Q);
      if (V.empty()) V = NomCourant;
      V += requete;
    }
  }

  std::string cible;
  std::uint8_t absolu = 0;
  if (V.empty() || V.find(':') != std::string::npos) {
    cible = NormaliserChemin(V);
    absolu = 1;
  } else {
    if (!EstSeparateur(V.front())) {
      V = Dossier + V;
    } else if (documentWeb) {
      V = RacineAdresse(Dossier) + V.substr(1);
    } else {
      V = RacineLocale(Dossier) + V.substr(1);
    }
    cible = NormaliserChemin(V);
  }

  const std::uint8_t E = ListeResumes.VerifierCible(cible, ancre, VersDocument, absolu, HrefLang);
  const std::string& libelle = Libelle(E, avecRequete);
  if (libelle.empty()) return true;
  if (!Message.empty()) Message += kFinDeLigne;
  Message += libelle;
  return false;
}

}  // namespace marbelune
