// Element-level checks of an XHTML document, on an element and every element below
// it: link targets, hreflang, identifiers as anchors, id against name, image sizes.
#include <cstdint>
#include <string>

#include "app/Validateur.h"
#include "checks/LigneAttribut.h"
#include "checks/ParcoursElements.h"
#include "summaries/U_XHTMLresumes.h"

namespace marbelune {

namespace {

const std::string kDocumentIntrouvable = "Document introuvable";
const std::string kConflitIdName = "Conflit entre id et name";
const std::string kLargeurHauteur = "Les attributs width et height devraient être déclarés";

const std::string kHref = "href";
const std::string kSrc = "src";
const std::string kAction = "action";
const std::string kHrefLang = "hreflang";
const std::string kId = "id";
const std::string kName = "name";
const std::string kImg = "img";
const std::string kWidth = "width";
const std::string kHeight = "height";
// Only this exact name leads to a document through its src.
const std::string kFrame = "frame";

// The per-element examiner handed to ParcourirElements; it holds only references to the caller's
// arguments, so it lives for a single VerifierNoeudXHTML call.
class VerificationElementXHTML {
 public:
  VerificationElementXHTML(TValidateur& validateur, const std::string& dossier,
                           const std::string& nomCourant, TXHTMLResume& resume,
                           TXHTMLResumeList& resumes, Constats& constats)
      : validateur_(validateur),
        dossier_(dossier),
        nomCourant_(nomCourant),
        resume_(resume),
        resumes_(resumes),
        constats_(constats) {}

  // At most one link attribute is checked per element, href before src before action; e.g. an
  // element with both href and action has only its href checked. The id and img findings below are
  // added without touching the result.
  bool operator()(const XmlNode& element) {
    const std::string nom = element.Name();
    bool resultat = true;
    if (element.HasAttribute(kHref)) {
      resultat = LienVersDocument(element, nom, kHref);
    } else if (element.HasAttribute(kSrc)) {
      resultat = Source(element, nom);
    } else if (element.HasAttribute(kAction)) {
      resultat = LienVersDocument(element, nom, kAction);
    }
    if (element.HasAttribute(kId)) {
      const std::string id = element.Attribute(kId);
      // Every id becomes a possible anchor target for this document, whether or not it conflicts
      // with name.
      resume_.Ancres.insert(id);
      if (element.HasAttribute(kName) && element.Attribute(kName) != id) {
        constats_.push_back(LigneAttribut(nom, kId, id, kConflitIdName));
      }
    }
    if (nom == kImg && (!element.HasAttribute(kWidth) || !element.HasAttribute(kHeight))) {
      constats_.push_back(LigneAttribut(nom, kSrc, element.Attribute(kSrc), kLargeurHauteur));
    }
    return resultat;
  }

 private:
  // href or action: the hreflang advice, if any, leads the link's message.
  bool LienVersDocument(const XmlNode& element, const std::string& nom,
                        const std::string& attribut) {
    bool resultat = true;
    const std::string valeur = element.Attribute(attribut);
    std::string message;
    // The expected language is the document's own unless hreflang overrides it; a hreflang that
    // drew advice is still used as the expected language.
    std::string langueAttendue = resume_.Langue;
    if (element.HasAttribute(kHrefLang)) {
      langueAttendue = element.Attribute(kHrefLang);
      TValidateur::VerifierLangue(langueAttendue, false, message);
      if (!message.empty()) {
        constats_.push_back(LigneAttribut(nom, kHrefLang, langueAttendue, message));
        resultat = false;
      }
    }
    // The link is still checked after a hreflang failure; the last argument 1 marks the target as
    // a document.
    if (!validateur_.VerifierLien(dossier_, nomCourant_, valeur, langueAttendue, 1, resume_,
                                  resumes_, message)) {
      constats_.push_back(LigneAttribut(nom, attribut, valeur, message));
      resultat = false;
    }
    return resultat;
  }

  bool Source(const XmlNode& element, const std::string& nom) {
    const std::string valeur = element.Attribute(kSrc);
    std::string message;
    // 1 for frame, 0 for every other element holding src, such as img; no expected language is
    // passed.
    const std::uint8_t versDocument = nom == kFrame ? 1 : 0;
    if (validateur_.VerifierLien(dossier_, nomCourant_, valeur, "", versDocument, resume_, resumes_,
                                 message)) {
      return true;
    }
    // The fixed text is written in place of whatever message VerifierLien produced.
    constats_.push_back(LigneAttribut(nom, kSrc, valeur, kDocumentIntrouvable));
    return false;
  }

  // References into the caller's state: anchors and the language go to resume_, findings to
  // constats_.
  TValidateur& validateur_;
  const std::string& dossier_;
  const std::string& nomCourant_;
  TXHTMLResume& resume_;
  TXHTMLResumeList& resumes_;
  Constats& constats_;
};

}  // namespace

// Checks Noeud and every element below it; false when any link or hreflang check failed, while id,
// name and img remarks leave it true.
bool TValidateur::VerifierNoeudXHTML(const XmlNode& Noeud, const std::string& Dossier,
                                     const std::string& NomCourant, TXHTMLResume& ResumeCourant,
                                     TXHTMLResumeList& ListeResumes, Constats& constats) {
  return ParcourirElements(
      *this, Noeud,
      VerificationElementXHTML(*this, Dossier, NomCourant, ResumeCourant, ListeResumes, constats));
}

}  // namespace marbelune
