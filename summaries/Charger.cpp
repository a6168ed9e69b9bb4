// Loading of one link target: its examination (file, folder, HEAD or GET), its
// queueing in recursive runs, and its analysis (parse, language, anchors), each
// at most once per run, with the trace lines that tell what was done.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Validateur.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Fichiers.h"
#include "validation/TexteDocument.h"
#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

const std::string kTraceHead = "HEAD ";
const std::string kTraceGet = "GET  ";
const std::string kTraceDossierExiste = "DirectoryExists TRUE  ";
const std::string kTraceDossierAbsent = "DirectoryExists FALSE ";
const std::string kTraceFichierExiste = "FileExists TRUE       ";
const std::string kTraceFichierAbsent = "FileExists FALSE      ";
const std::string kTraceChargement = "LoadFromFile          ";
const std::string kTraceErreur = "Erreur                ";
const std::string kSeparateurStatut = "  ";
const std::string kIndexEssayes =
    " (index.html index.htm default.htm default.html index.fr.html index.en.html "
    "index.html.fr index.html.en index.php index.shtml default.asp index.asp) ";
const std::string kMarqueExamen = "--> ";
const std::string kPrefixeWeb = "http://";
const std::string kAttributLangue = "xml:lang";
const std::string kAttributId = "id";
const std::string kAttributName = "name";
const std::string kSuffixeId = "ID";
const std::string kRacineHtml = "html";
const std::string kRacineRdf = "RDF";

const std::vector<std::string> kExtensionsWeb = {"",     ".html",  ".php", ".asp",
                                                 ".jsp", ".xhtml", ".htm"};
const std::vector<std::string> kExtensionsLocales = {".html", ".xhtml", ".htm", ""};
const std::vector<std::string> kExtensionsRecursives = {".xml", ".xsl", ".rss", ".rdf"};

// A text of more than this many bytes fetched during the examination is analysed as is.
constexpr std::size_t kTexteRecuMinimal = 2;

bool StatutReussi(int code) {
  return code >= 200 && code <= 210;
}

bool DansListe(const std::string& extension, const std::vector<std::string>& liste) {
  for (const std::string& element : liste) {
    if (EgalSansCasse(extension, element)) return true;
  }
  return false;
}

bool ExtensionDeDocument(const std::string& extension, const std::vector<std::string>& liste,
                         bool recursif) {
  return DansListe(extension, liste) || (recursif && DansListe(extension, kExtensionsRecursives));
}

bool EstDossier(const std::string& adresse) {
  return !adresse.empty() && (adresse.back() == '/' || adresse.back() == '\\');
}

// A path holding a NUL byte names nothing: the system would see only its beginning.
bool FichierPresent(const std::string& chemin) {
  return chemin.find('\0') == std::string::npos && FichierExiste(chemin);
}

bool DossierPresent(const std::string& chemin) {
  return chemin.find('\0') == std::string::npos && DossierExiste(chemin);
}

void TracerErreur(TValidateur& validateur, const std::string& adresse, const std::string& message) {
  validateur.AjouterTrace(kTraceErreur + adresse + " [" + AplatirMessage(message) + "]");
}

void TracerRequete(TValidateur& validateur, const std::string& motCle, const std::string& adresse) {
  validateur.AjouterTrace(motCle + validateur.IdHTTP1().ResponseText() + kSeparateurStatut +
                          adresse);
}

// What one call of Charger learns and hands from the examination to the analysis.
struct Appel {
  std::string texte;
  std::string charset;
  bool extensionDocument = false;
  bool requeteGet = false;
};

void ExaminerAbsolu(TValidateur& validateur, std::uint8_t& etat, const std::string& adresse) {
  etat = EtatExamine | EtatAbsolu | EtatDistant;
  if (CommencePar(adresse, kPrefixeWeb) && validateur.LiensWeb()) {
    HttpClient& http = validateur.IdHTTP1();
    try {
      http.Head(adresse);
      if (StatutReussi(http.ResponseCode())) etat |= EtatTrouve;
    } catch (const std::exception& erreur) {
      TracerErreur(validateur, adresse, erreur.what());
    }
    TracerRequete(validateur, kTraceHead, adresse);
  } else {
    etat |= EtatTrouve | EtatAbsolu;
  }
}

void ExaminerWeb(TValidateur& validateur, std::uint8_t& etat, const std::string& adresse,
                 std::uint8_t versDocument, bool avecAncre, Appel& appel) {
  etat = EtatExamine | EtatDistant;
  HttpClient& http = validateur.IdHTTP1();
  try {
    if (versDocument != 0) {
      if (!avecAncre) {
        const std::string sansRequete = adresse.substr(0, adresse.find('?'));
        appel.extensionDocument = ExtensionDeDocument(ExtensionAdresse(sansRequete), kExtensionsWeb,
                                                      validateur.Recursif());
      }
      if (avecAncre || appel.extensionDocument) {
        appel.requeteGet = true;
        appel.texte = http.Get(adresse);
        if (StatutReussi(http.ResponseCode())) {
          etat |= EtatTrouve;
          appel.charset = ExtraireCharset(http.ContentType());
        }
      }
    }
    if (!appel.requeteGet) {
      appel.texte.clear();
      http.Head(adresse);
      if (StatutReussi(http.ResponseCode())) etat |= EtatTrouve;
    }
    if (validateur.Recursif() && appel.requeteGet && validateur.ListeAValider.Ajouter(adresse) &&
        validateur.DTDlocales()) {
      // The page's validation will read this answer instead of fetching it again.
      validateur.ReponsesWeb().Garder(
          adresse, {appel.texte, http.ResponseText(), http.ResponseCode(), http.ContentType()});
    }
  } catch (const std::exception& erreur) {
    TracerErreur(validateur, adresse, erreur.what());
  }
  TracerRequete(validateur, appel.requeteGet ? kTraceGet : kTraceHead, adresse);
}

void ExaminerLocal(TValidateur& validateur, std::uint8_t& etat, const std::string& adresse,
                   std::uint8_t versDocument, bool avecAncre, Appel& appel) {
  if (EstDossier(adresse)) {
    if (DossierPresent(adresse)) {
      etat = EtatExamine | EtatTrouve;
      validateur.AjouterTrace(kTraceDossierExiste + adresse);
    } else {
      // Left unexamined: the next link to this folder looks again.
      validateur.AjouterTrace(kTraceDossierAbsent + adresse);
    }
  } else if (FichierPresent(adresse)) {
    if (versDocument != 0) {
      if (!avecAncre) {
        appel.extensionDocument = ExtensionDeDocument(ExtensionAdresse(adresse), kExtensionsLocales,
                                                      validateur.Recursif());
      }
      if (validateur.Recursif() && (avecAncre || appel.extensionDocument)) {
        validateur.ListeAValider.Ajouter(adresse);
      }
    }
    etat |= EtatExamine | EtatTrouve;
    validateur.AjouterTrace(kTraceFichierExiste + adresse);
  } else {
    etat = EtatExamine;
    validateur.AjouterTrace(kTraceFichierAbsent + adresse);
  }
}

// The file of a local folder to analyse: the first index file that exists, appended
// to `adresse`; false when there is none.
bool CompleterDossier(TValidateur& validateur, std::string& adresse) {
  for (const std::string& nom : FichiersIndex) {
    if (FichierPresent(adresse + nom)) {
      adresse += nom;
      validateur.AjouterTrace(kTraceFichierExiste + adresse);
      return true;
    }
  }
  validateur.AjouterTrace(kTraceFichierAbsent + adresse + kIndexEssayes);
  return false;
}

// The text of a web target for its analysis: the one fetched by the examination, or
// a GET now when there was none.
std::string TexteWeb(TValidateur& validateur, std::uint8_t& etat, const std::string& adresse,
                     Appel& appel) {
  if (appel.texte.size() > kTexteRecuMinimal) return appel.texte;
  HttpClient& http = validateur.IdHTTP1();
  try {
    std::string texte = http.Get(adresse);
    if (StatutReussi(http.ResponseCode())) {
      etat |= EtatTrouve;
      appel.charset = ExtraireCharset(http.ContentType());
      return texte;
    }
  } catch (const std::exception& erreur) {
    TracerErreur(validateur, adresse, erreur.what());
  }
  return {};
}

}  // namespace

std::uint8_t TXHTMLResume::Charger(std::string Adresse, std::uint8_t VersDocument, bool AvecAncre,
                                   std::uint8_t Absolu) {
  TValidateur& validateur = validateur_;
  Appel appel;

  if ((Etat & EtatExamine) == 0) {
    validateur.Sortie().AfficherAdresse(kMarqueExamen + Adresse);
    if (Absolu != 0) {
      ExaminerAbsolu(validateur, Etat, Adresse);
    } else if (CommencePar(Adresse, kPrefixeWeb)) {
      ExaminerWeb(validateur, Etat, Adresse, VersDocument, AvecAncre, appel);
    } else {
      ExaminerLocal(validateur, Etat, Adresse, VersDocument, AvecAncre, appel);
    }
    validateur.Sortie().AfficherAdresse("");
  }

  const bool analyser = VersDocument != 0 && (AvecAncre || appel.extensionDocument) &&
                        (Etat & EtatTrouve) != 0 && (Etat & (EtatAbsolu | EtatAnalyse)) == 0;
  if (!analyser) return Etat;

  // The parsed target; attached to the summary at the end only when the cache keeps it.
  std::unique_ptr<XmlDocument> document;
  bool courant = false;
  try {
    Etat |= EtatAnalyse;
    bool fichierTrouve = true;
    if ((Etat & EtatDistant) == 0 && EstDossier(Adresse)) {
      fichierTrouve = CompleterDossier(validateur, Adresse);
    }
    if (fichierTrouve) {
      const XmlDocument* racineDe = nullptr;
      if (Adresse == validateur.FichierCourant) {
        // The document being validated: its tree is in memory already.
        courant = true;
        Etat |= EtatValide;
        racineDe = DocumentXML.get();
      } else {
        if (validateur.DTDlocales()) {
          std::string octets;
          if ((Etat & EtatDistant) != 0) {
            octets = TexteWeb(validateur, Etat, Adresse, appel);
          } else {
            // Never opens a FIFO or a device: only regular files are read.
            octets = LireOctets(Adresse);
            appel.charset.clear();
            validateur.AjouterTrace(kTraceChargement + Adresse);
          }
          document = validateur.NouveauDocument();
          ChargerTextePrepare(validateur, *document, octets, appel.charset, Messages.get(),
                              Adresse);
        } else if ((Etat & EtatDistant) != 0) {
          document = validateur.NouveauDocument();
          document->LoadFromFile(Adresse);
          validateur.AjouterTrace(kTraceChargement + Adresse);
        } else {
          // The bytes go through the same guarded read, so a special file never blocks.
          const std::string octets = LireOctets(Adresse);
          document = validateur.NouveauDocument();
          document->LoadFromXML(octets, Adresse);
          validateur.AjouterTrace(kTraceChargement + Adresse);
        }
        Etat |= EtatValide;
        racineDe = document.get();
        const XmlNode racine = document->DocumentElement();
        if (!racine.IsNull() && racine.HasAttribute(kAttributLangue)) {
          Langue = racine.Attribute(kAttributLangue);
        }
      }

      if (racineDe != nullptr && racineDe->Active()) {
        const XmlNode racine = racineDe->DocumentElement();
        if (!racine.IsNull()) {
          const std::string nom = racine.Name();
          const std::size_t deuxPoints = nom.find(':');
          const std::string local =
              deuxPoints == std::string::npos ? nom : nom.substr(deuxPoints + 1);
          if (nom == kRacineHtml) {
            CollecterAncres(racine);
          } else if (local == kRacineRdf) {
            const std::string prefixe = (deuxPoints == std::string::npos || deuxPoints == 0)
                                            ? std::string()
                                            : nom.substr(0, deuxPoints) + ":";
            CollecterID(racine, prefixe);
          }
        }
      }
    }
  } catch (const std::exception& erreur) {
    MessageErreur = erreur.what();
    TracerErreur(validateur, Adresse, MessageErreur);
  }

  // Clean-up. The validated document's tree is never touched here: the checks are
  // walking it. A summary that already holds a tree (the validated document filed
  // under another letter case) keeps it.
  if (!courant && validateur.Cache() && document && !DocumentXML) {
    DocumentXML = std::move(document);
  }
  return Etat;
}

void TXHTMLResume::CollecterAncres(const XmlNode& noeud) {
  // An explicit stack, children pushed in reverse, visits in document order, depth
  // first, however deep the tree.
  std::vector<XmlNode> pile{noeud};
  while (!pile.empty()) {
    const XmlNode courant = pile.back();
    pile.pop_back();
    if (courant.Type() == XmlNodeType::Element) {
      if (courant.HasAttribute(kAttributId)) {
        Ancres.insert(courant.Attribute(kAttributId));
      } else if (courant.HasAttribute(kAttributName)) {
        Ancres.insert(courant.Attribute(kAttributName));
      }
    }
    const std::vector<XmlNode> enfants = courant.Children();
    pile.insert(pile.end(), enfants.rbegin(), enfants.rend());
  }
}

void TXHTMLResume::CollecterID(const XmlNode& noeud, const std::string& prefixe) {
  const std::string attribut = prefixe + kSuffixeId;
  std::vector<XmlNode> pile{noeud};
  while (!pile.empty()) {
    const XmlNode courant = pile.back();
    pile.pop_back();
    if (courant.Type() == XmlNodeType::Element && courant.HasAttribute(attribut)) {
      Ancres.insert(courant.Attribute(attribut));
    }
    const std::vector<XmlNode> enfants = courant.Children();
    pile.insert(pile.end(), enfants.rbegin(), enfants.rend());
  }
}

}  // namespace marbelune
