// Fuzz target for the target building of a link: VerifierLien in a local document of
// the fixture site, with "Liens http" off so that nothing is fetched. The first byte
// chooses the call (bit 0: to a document, bit 1: from sous/index.html rather than
// page.html, bit 2: a message already present, bit 3: "Cache mémoire", bit 4:
// "Récursif"); the rest is the link value, then after a line feed its hreflang.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/Validateur.h"
#include "fuzz/BancFuzz.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Fichiers.h"
#include "validation/TexteDocument.h"

using namespace marbelune;

namespace {

const std::string kMessageAnterieur = "html xml:lang : remarque antérieure";
const std::string kMessages[] = {
    "hreflang différent de la langue du document pointé.",
    "Ancre introuvable.",
    "Le fichier pointé n'est pas en XHTML valide. Vérification de l'ancre impossible.",
    "Erreur indéterminée. Le fichier pointé n'est pas en XHTML valide.",
    "Adresse invalide.",
};

TValidateur& Validateur() {
  static banc_fuzz::FrontEndMuet frontEnd;
  static TValidateur validateur(frontEnd, banc_fuzz::CheminProgramme());
  return validateur;
}

// The parsed current documents, parsed once and lent to each call's summary.
std::unique_ptr<XmlDocument>& DocumentCourant(const std::string& chemin) {
  static std::map<std::string, std::unique_ptr<XmlDocument>> documents;
  std::unique_ptr<XmlDocument>& document = documents[chemin];
  if (!document) {
    document = Validateur().NouveauDocument();
    ChargerTextePrepare(Validateur(), *document, LireOctets(chemin), "", nullptr, chemin);
  }
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::uint8_t choix = donnees[0];
  const std::string reste(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
  const std::size_t saut = reste.find('\n');
  const std::string valeur = reste.substr(0, saut);
  const std::string hrefLang = saut == std::string::npos ? std::string() : reste.substr(saut + 1);
  const std::uint8_t versDocument = choix & 1;
  const bool sous = (choix & 2) != 0;

  TValidateur& v = Validateur();
  EtatControles& c = v.Controles();
  c.CheckBoxDTDlocales.coche = true;
  c.CheckBoxSemantique.coche = true;
  c.CheckBoxLiensWeb.coche = false;
  c.CheckBoxCache.coche = (choix & 8) != 0;
  c.CheckBoxRecursif.coche = (choix & 16) != 0;
  v.EnCours = true;
  v.Trace.emplace();
  v.ListeAValider.Vider();

  const std::string dossier = banc_fuzz::Site() + (sous ? "sous/" : "");
  const std::string nom = sous ? "index.html" : "page.html";
  v.FichierCourant = dossier + nom;

  // As during the checks of the current document: its summary holds its tree and
  // says it was examined and found.
  TXHTMLResumeList liste(v);
  TXHTMLResume& courant = liste.Obtenir(v.FichierCourant);
  std::unique_ptr<XmlDocument>& document = DocumentCourant(v.FichierCourant);
  courant.DocumentXML = std::move(document);
  courant.Etat = EtatExamine | EtatTrouve;

  std::string message = (choix & 4) != 0 ? kMessageAnterieur : "";
  const std::string avant = message;
  const bool satisfait = v.VerifierLien(dossier, nom, valeur, hrefLang, versDocument, courant, liste, message);
  document = std::move(courant.DocumentXML);

  // Satisfied: the message is untouched. Else exactly one verdict is appended.
  if (satisfait) {
    VERIFIER(message == avant);
  } else {
    const std::string debut = avant.empty() ? avant : avant + "\r\n";
    bool unVerdict = false;
    for (const std::string& verdict : kMessages) unVerdict = unVerdict || message == debut + verdict;
    VERIFIER(unVerdict);
  }
  // Only "Récursif" queues anything.
  if (!v.Recursif()) VERIFIER(v.ListeAValider.Vide());
  return 0;
}
