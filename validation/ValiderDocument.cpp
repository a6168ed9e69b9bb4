// Validation of one document of a run: read or fetch it, have the parser load and
// validate it, dispatch XHTML and RDF roots to their checks, report its findings.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/Validateur.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Erreur.h"
#include "validation/Fichiers.h"
#include "validation/PreparerTexte.h"
#include "validation/TexteDocument.h"
#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

const std::string kEspaceXHTML = "http://www.w3.org/1999/xhtml";
const std::string kEspaceRDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string kFichierDisparu = "Le fichier xml n'existe plus";
const std::string kPasXHTML = "Ce document n'est pas déclaré comme du XHTML standard : <html xmlns=\"";
const std::string kPasRDF =
    "Ce document n'est pas déclaré comme du RDF standard : <rdf:RDF xmlns:rdf=\"";
const std::string kRDFMajuscules = "la racine d'un document RDF est \"RDF\" en majuscules";
const std::string kTraceFichierExiste = "FileExists TRUE       ";
const std::string kTraceChargement = "LoadFromFile          ";
const std::string kTraceGet = "GET  ";

bool StatutReussi(int code) { return code >= 200 && code <= 210; }

}  // namespace

// Step 6: the program reads the text itself for the local DTD copies, else the parser
// reads the file or address.
void TValidateur::ChargerDocument(const std::string& Fichier, bool web, XmlDocument& D,
                                  Constats& constats,
                                  std::optional<ReponsesGardees::Reponse> gardee) {
  if (DTDlocales()) {
    if (web) {
      ChargerTexteWeb(Fichier, D, constats, std::move(gardee));
      return;
    }
    std::string texte = LireOctets(Fichier);
    AjouterTrace(kTraceChargement + Fichier);
    ChargerTextePrepare(*this, D, std::move(texte), "", &constats, Fichier);
  } else {
    D.LoadFromFile(Fichier);
    AjouterTrace(kTraceChargement + Fichier);
  }
}

// A page queued by a link's examination comes with the answer of that GET, which gives
// the same text and the same trace line as a request made now.
void TValidateur::ChargerTexteWeb(const std::string& Fichier, XmlDocument& D, Constats& constats,
                                  std::optional<ReponsesGardees::Reponse> gardee) {
  ReponsesGardees::Reponse reponse;
  if (gardee) {
    reponse = std::move(*gardee);
  } else {
    try {
      reponse.corps = http_->Get(Fichier);
    } catch (const ErreurMarbelune&) {
      // The status line in the trace tells; the empty text then fails to parse.
    }
    reponse.code = http_->ResponseCode();
    reponse.ligneStatut = http_->ResponseText();
    reponse.typeContenu = http_->ContentType();
  }
  std::string charset;
  if (StatutReussi(reponse.code)) {
    charset = ExtraireCharset(reponse.typeContenu);
  } else {
    reponse.corps.clear();
  }
  AjouterTrace(kTraceGet + reponse.ligneStatut + "  " + Fichier);
  ChargerTextePrepare(*this, D, std::move(reponse.corps), charset, &constats, Fichier);
}

bool TValidateur::ValiderDocument(const std::string& Fichier, TXHTMLResumeList* ListeResumes) {
  const bool web = CommencePar(Fichier, "http://");
  // Taken now, so that no path out of this validation leaves it behind.
  std::optional<ReponsesGardees::Reponse> gardee;
  if (web) gardee = reponsesWeb_.Reprendre(Fichier);
  Constats constats;
  TXHTMLResume* S = nullptr;
  std::unique_ptr<XmlDocument> documentSansResume;
  XmlDocument* D = nullptr;
  bool documentReutilise = false;
  bool resultat = true;

  auto finir = [&] {
    if (!constats.empty()) {
      frontEnd_.AjouterLigne(Fichier);
      for (const std::string& constat : constats) frontEnd_.AjouterLigne(constat);
      frontEnd_.AjouterLigne(std::string(64, '_'));
      frontEnd_.AjouterLigne("");
    }
    if (D != nullptr) D->Close();
    if (S != nullptr) S->Alleger();
  };

  try {
    if (Semantique() && ListeResumes != nullptr) {
      S = &ListeResumes->Obtenir(Fichier);
      if (S->Messages) constats.insert(constats.end(), S->Messages->begin(), S->Messages->end());
      if (!S->MessageErreur.empty()) throw ErreurMarbelune(S->MessageErreur);
      // With the memory cache, the tree parsed when this address was analysed as a link
      // target is validated already: it is checked as it is, not loaded a second time.
      documentReutilise = Cache() && S->DocumentXML != nullptr && S->DocumentXML->Active();
      if (!documentReutilise) S->DocumentXML = NouveauDocument();
      D = S->DocumentXML.get();
    } else {
      documentSansResume = NouveauDocument();
      D = documentSansResume.get();
    }

    if (!web && !FichierExiste(Fichier)) throw ErreurMarbelune(kFichierDisparu);
    if (!web) AjouterTrace(kTraceFichierExiste + Fichier);

    if (!documentReutilise) ChargerDocument(Fichier, web, *D, constats, std::move(gardee));

    AvancerProgression(3);
    frontEnd_.TraiterEvenements();

    if (Semantique() && S != nullptr) {
      const XmlNode R = D->DocumentElement();
      const std::string N = R.Name();
      const std::string Dossier = ExtraireDossier(Fichier);
      const std::string NomCourant = ExtraireNom(Fichier);
      const std::uint8_t etatAvantChecks = EtatExamine | EtatTrouve | (web ? EtatDistant : 0);
      if (N == "html") {
        if (EgalSansCasse(R.Attribute("xmlns"), kEspaceXHTML)) {
          S->Etat = etatAvantChecks;
          const bool ok = VerifierXHTML(*D, Dossier, NomCourant, *S, *ListeResumes, constats);
          S->Etat |= ok ? (EtatAnalyse | EtatValide) : EtatAnalyse;
        } else {
          constats.push_back(kPasXHTML + kEspaceXHTML + "\">");
        }
      } else {
        const std::size_t P = N.find(':');
        const std::string L = P == std::string::npos ? N : N.substr(P + 1);
        if (EgalSansCasse(L, "RDF")) {
          if (L != "RDF") {
            constats.push_back(kRDFMajuscules);
          } else {
            const std::string prefixe = P == std::string::npos ? "" : N.substr(0, P);
            const std::string attribut = prefixe.empty() ? "xmlns" : "xmlns:" + prefixe;
            if (EgalSansCasse(R.Attribute(attribut), kEspaceRDF)) {
              S->Etat = etatAvantChecks;
              const bool ok = VerifierRDF(*D, prefixe.empty() ? "" : prefixe + ":", Dossier,
                                          NomCourant, *S, *ListeResumes, constats);
              S->Etat |= ok ? (EtatAnalyse | EtatValide) : EtatAnalyse;
            } else {
              constats.push_back(kPasRDF + kEspaceRDF + "\">");
            }
          }
        }
      }
    }

    AvancerProgression(1);
  } catch (const ErreurMarbelune& erreur) {
    resultat = false;
    constats.push_back(erreur.what());
    AvancerProgression(Semantique() ? 4 : 3);
  } catch (...) {
    finir();
    throw;
  }
  finir();
  return resultat;
}

void TValidateur::PreparerTexte(std::vector<std::string>& Lignes, const std::string& CharsetServeur,
                                Constats* constats) const {
  marbelune::PreparerTexte(Lignes, CharsetServeur, constats, DossierDTD);
}

}  // namespace marbelune
