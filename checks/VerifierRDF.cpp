// Checks of an RDF document: the root's language and namespace addresses, then every
// element's about and resource addresses, its identifiers and attribute conflicts.
#include <string>

#include "app/Validateur.h"
#include "checks/CaracteresUtf8.h"
#include "checks/LigneAttribut.h"
#include "checks/ParcoursElements.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

const std::string kD1 = "RDF : xml:lang non renseigné";
const std::string kD2 = "RDF xml:lang : ";
const std::string kConflitAboutResource = "Conflit entre about et resource";
const std::string kConflitAboutID = "Conflit entre about et ID";
const std::string kConflitResourceID = "Conflit entre resource et ID";
const std::string kConflitIDNodeID = "Conflit entre ID et nodeID";
// A namespace finding: the root's name, then ="address" : explanation.
const std::string kOuvreValeur = "=\"";
// Closes the quoted address and starts the explanation, matching the LigneAttribut shape.
const std::string kFermeValeur = "\" : ";

const std::string kXmlLang = "xml:lang";
const std::string kXmlns = "xmlns";
const std::string kAbout = "about";
const std::string kResource = "resource";
const std::string kID = "ID";
const std::string kNodeID = "nodeID";

// Examines one RDF element; the attribute names are built once with the prefix, e.g. prefix rdf:
// gives rdf:about and rdf:nodeID.
class VerificationElementRDF {
 public:
  VerificationElementRDF(TValidateur& validateur, const std::string& prefixe,
                         const std::string& dossier, const std::string& nomCourant,
                         TXHTMLResume& resume, TXHTMLResumeList& resumes, Constats& constats)
      : validateur_(validateur),
        about_(prefixe + kAbout),
        resource_(prefixe + kResource),
        id_(prefixe + kID),
        nodeID_(prefixe + kNodeID),
        dossier_(dossier),
        nomCourant_(nomCourant),
        resume_(resume),
        resumes_(resumes),
        constats_(constats) {}

  // about comes before resource, which comes before ID: only the first one present is checked as a
  // link, and a second one yields a conflict remark that leaves the result unchanged.
  bool operator()(const XmlNode& element) {
    const std::string nom = element.Name();
    bool resultat = true;
    if (element.HasAttribute(about_)) {
      const std::string about = element.Attribute(about_);
      resultat = Lien(nom, about_, about);
      if (element.HasAttribute(resource_)) {
        constats_.push_back(LigneAttribut(nom, about_, about, kConflitAboutResource));
      } else if (element.HasAttribute(id_)) {
        constats_.push_back(LigneAttribut(nom, about_, about, kConflitAboutID));
      }
    } else if (element.HasAttribute(resource_)) {
      const std::string resource = element.Attribute(resource_);
      resultat = Lien(nom, resource_, resource);
      if (element.HasAttribute(id_)) {
        constats_.push_back(LigneAttribut(nom, resource_, resource, kConflitResourceID));
      }
    } else if (element.HasAttribute(id_)) {
      const std::string id = element.Attribute(id_);
      // Only an ID not shadowed by about or resource is added to the document's anchors; nodeID is
      // never recorded.
      resume_.Ancres.insert(id);
      if (element.HasAttribute(nodeID_)) {
        constats_.push_back(LigneAttribut(nom, id_, id, kConflitIDNodeID));
      }
    }
    return resultat;
  }

 private:
  // RDF targets are documents with no expected language.
  bool Lien(const std::string& nom, const std::string& attribut, const std::string& valeur) {
    // A failed link writes VerifierLien's message after the prefixed attribute name and its value.
    std::string message;
    if (validateur_.VerifierLien(dossier_, nomCourant_, valeur, "", 1, resume_, resumes_,
                                 message)) {
      return true;
    }
    constats_.push_back(LigneAttribut(nom, attribut, valeur, message));
    return false;
  }

  TValidateur& validateur_;
  const std::string about_;
  const std::string resource_;
  const std::string id_;
  const std::string nodeID_;
  const std::string& dossier_;
  const std::string& nomCourant_;
  TXHTMLResume& resume_;
  TXHTMLResumeList& resumes_;
  Constats& constats_;
};

}  // namespace

bool TValidateur::VerifierRDF(XmlDocument& Document, const std::string& Prefixe,
                              const std::string& Dossier, const std::string& NomCourant,
                              TXHTMLResume& ResumeCourant, TXHTMLResumeList& ListeResumes,
                              Constats& constats) {
  bool resultat = true;
  const XmlNode racine = Document.DocumentElement();

  // A value shorter than two characters, such as an empty one, fails without language advice and
  // leaves ResumeCourant.Langue unchanged.
  const std::string langue = racine.Attribute(kXmlLang);
  if (NombreCaracteres(langue) < 2) {
    constats.push_back(kD1);
    resultat = false;
  } else {
    ResumeCourant.Langue = langue;
    std::string conseil;
    // The root must also carry a country sub-code; the advice lines, joined by CR LF, follow the
    // kD2 prefix in one finding.
    VerifierLangue(langue, true, conseil);
    if (!conseil.empty()) {
      constats.push_back(kD2 + conseil);
      resultat = false;
    }
  }

  // Every namespace declared on the root, the default one and the RDF one included.
  const std::string nomRacine = racine.Name();
  // Each root attribute whose name CommencePar finds to begin with xmlns, e.g. xmlns:rdf, has its
  // value checked as a document address with no expected language.
  for (const auto& [nom, valeur] : racine.Attributes()) {
    if (!CommencePar(nom, kXmlns)) continue;
    std::string message;
    if (!VerifierLien(Dossier, NomCourant, valeur, "", 1, ResumeCourant, ListeResumes, message)) {
      // Built by hand rather than with LigneAttribut: the root's name stands where the attribute's
      // name would, e.g. rdf:RDF="address" : message.
      constats.push_back(nomRacine + kOuvreValeur + valeur + kFermeValeur + message);
      resultat = false;
    }
  }

  // Computed on its own line so that the walk runs even when the root already failed; a
  // short-circuited && would skip every element.
  const bool elements =
      VerifierNoeudRDF(racine, Prefixe, Dossier, NomCourant, ResumeCourant, ListeResumes, constats);
  return resultat && elements;
}

// Walks Noeud and its descendants; false when any about or resource link failed, conflicts and
// anchors aside.
bool TValidateur::VerifierNoeudRDF(const XmlNode& Noeud, const std::string& Prefixe,
                                   const std::string& Dossier, const std::string& NomCourant,
                                   TXHTMLResume& ResumeCourant, TXHTMLResumeList& ListeResumes,
                                   Constats& constats) {
  return ParcourirElements(*this, Noeud,
                           VerificationElementRDF(*this, Prefixe, Dossier, NomCourant,
                                                  ResumeCourant, ListeResumes, constats));
}

}  // namespace marbelune
