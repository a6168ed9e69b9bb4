// Document-level checks of an XHTML document: its language, the meta declarations
// of its head against each other and against the XML declaration, then the elements.
#include <string>
#include <vector>

#include "app/Validateur.h"
#include "checks/CaracteresUtf8.h"
#include "checks/LigneAttribut.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

// Findings.
const std::string kH1 = "html : xml:lang non renseigné";
const std::string kH2 = "html : Conflit entre xml:lang et lang";
const std::string kH3 = "html xml:lang : ";
const std::string kM1 =
    "meta http-equiv : Cette balise devrait se trouver avant les autres balises contenant du "
    "texte, comme title";
const std::string kM2 = "meta http-equiv=\"content-language\" : Conflit avec meta language";
const std::string kM3 = "meta http-equiv=\"content-language\" : Conflit avec <?xml xml:lang";
const std::string kM4 =
    "meta http-equiv=\"content-type\" : Mettre un type MIME correct comme application/xhtml+xml";
const std::string kM5 =
    "meta http-equiv=\"content-type\" : La déclaration devrait commencer par exemple par "
    "text/xml; charset=";
const std::string kM6 = "meta http-equiv=\"content-type\" : Conflit avec <?xml encoding";
const std::string kM7 =
    "meta http-equiv=\"content-type\" : En l'abscence de <?xml encoding, le codage doit être "
    "UTF-8 ou UTF-16";
const std::string kM8 = "meta http-equiv=\"refresh\" : Une autre balise refresh est déjà présente";
const std::string kM9 =
    "meta http-equiv=\"refresh\" : Mettre une valeur de la forme \"10; url=adresse.html\"";
const std::string kM10 =
    "meta http-equiv=\"refresh\" : Commencer par un nombre de secondes valide comme \"10; "
    "adresse.html\"";
// Unlike M9, this one has no closing double quote.
const std::string kM11 =
    "meta http-equiv=\"refresh\" : Mettre une valeur de la forme \"10; url=adresse.html";
const std::string kR2 = "meta http-equiv=\"refresh\" : ";
const std::string kM12 =
    "meta http-equiv : Language est un attribut pour meta name, utiliser content-language";
const std::string kM13 = "meta : Conflit entre http-equiv et name";
const std::string kM14 = "meta name=\"language\" : Conflit avec http-equiv content-language";
const std::string kM15 = "meta name=\"language\" : Conflit avec <?xml xml:lang";
const std::string kM16 =
    "meta name : content-language est un attribut pour meta http-equiv, utiliser language";

// Names and keywords of the document.
const std::string kHtmlXmlLang = "xml:lang";
const std::string kLang = "lang";
const std::string kHead = "head";
const std::string kMeta = "meta";
const std::string kTitle = "title";
const std::string kHttpEquiv = "http-equiv";
const std::string kName = "name";
const std::string kContent = "content";
const std::string kHrefLang = "hreflang";
const std::string kContentLanguage = "content-language";
const std::string kContentType = "content-type";
const std::string kRefresh = "refresh";
const std::string kLanguage = "language";
// Matched as prefixes after blanks are removed, e.g. text/html;charset=UTF-8 starts with
// text/html.
const std::vector<std::string> kTypesMime = {"text/html", "application/xhtml+xml", "text/xml",
                                             "application/xml"};
const std::string kCharset = "charset=";
const std::string kUrl = "url=";
const std::string kUTF8 = "UTF-8";
const std::string kUTF16 = "UTF-16";
// Passed to EstNombre for the delay before the semicolon of a refresh value.
constexpr int kChiffresDelai = 7;

// Drops spaces and tabs anywhere, not only at the ends: "text/html; charset=x" becomes
// text/html;charset=x. Other whitespace stays.
std::string SansBlancs(const std::string& texte) {
  std::string resultat;
  resultat.reserve(texte.size());
  for (char c : texte) {
    if (c != ' ' && c != '\t') resultat += c;
  }
  return resultat;
}

// The MIME type, "charset=" and "url=" prefixes are meant to ignore case by the
// user's locale; the keywords are ASCII, so ASCII folding gives the same answers here.
bool CommenceParLocale(const std::string& texte, const std::string& prefixe) {
  return CommenceParSansCasse(texte, prefixe);
}

// The text after the character at position, or all of it when that character was not found.
std::string Apres(const std::string& texte, std::size_t position) {
  return position == std::string::npos ? texte : texte.substr(position + 1);
}

// The state of one call, steps A to D.
class VerificationXHTML {
 public:
  VerificationXHTML(TValidateur& validateur, XmlDocument& document, const std::string& dossier,
                    const std::string& nomCourant, TXHTMLResume& resume, TXHTMLResumeList& resumes,
                    Constats& constats)
      : validateur_(validateur),
        document_(document),
        dossier_(dossier),
        nomCourant_(nomCourant),
        resume_(resume),
        resumes_(resumes),
        constats_(constats) {}

  // The language step comes first because the head checks compare against langueDocument_ and
  // codageDeclare_; the element walk also covers head and runs whatever the earlier steps found.
  bool Executer() {
    const XmlNode html = document_.DocumentElement();
    LangueDuDocument(html);
    // Only the first head child is examined; without one, step B is skipped.
    const XmlNode head = html.FirstChild(kHead);
    if (!head.IsNull()) Entete(head);
    const bool elements =
        validateur_.VerifierNoeudXHTML(html, dossier_, nomCourant_, resume_, resumes_, constats_);
    // resultat_ holds the failures of steps A to C; remarks never clear it.
    return resultat_ && elements;
  }

 private:
  void Echec(const std::string& constat) {
    constats_.push_back(constat);
    resultat_ = false;
  }
  void Remarque(const std::string& constat) { constats_.push_back(constat); }
  void Constat(const std::string& constat, bool echoue) {
    if (echoue) {
      Echec(constat);
    } else {
      Remarque(constat);
    }
  }

  // Step A.
  void LangueDuDocument(const XmlNode& html) {
    // The encoding is read before the early return, so the content-type check has it even when the
    // language is missing.
    langueDocument_ = html.Attribute(kHtmlXmlLang);
    codageDeclare_ = document_.Encoding();
    // A value shorter than two characters fails and ends step A; langueDocument_ then stays short,
    // which later turns off the meta-against-document comparison.
    if (NombreCaracteres(langueDocument_) < 2) {
      Echec(kH1);
      return;
    }
    resume_.Langue = langueDocument_;
    // lang, when present, must equal xml:lang ignoring case; e.g. lang=FR with xml:lang=fr passes.
    if (html.HasAttribute(kLang) && !EgalSansCasse(html.Attribute(kLang), langueDocument_)) {
      Echec(kH2);
    }
    std::string conseil;
    TValidateur::VerifierLangue(langueDocument_, true, conseil);
    if (!conseil.empty()) Echec(kH3 + conseil);
  }

  // Step B.
  void Entete(const XmlNode& head) {
    // Only direct children of head count; a title seen before a meta http-equiv makes that meta
    // fail with M1.
    const std::vector<XmlNode> enfants = head.Children();
    for (const XmlNode& enfant : enfants) {
      const std::string nom = enfant.Name();
      if (nom == kMeta) {
        Meta(head, enfant);
      } else if (nom == kTitle) {
        texteVu_ = true;
      }
    }
  }

  void Meta(const XmlNode& head, const XmlNode& meta) {
    // Reset for each meta so that Nom sees only an http-equiv on the same element.
    avecHttpEquiv_ = false;
    std::string contenu = meta.Attribute(kContent);
    if (meta.HasAttribute(kHttpEquiv)) HttpEquiv(head, meta.Attribute(kHttpEquiv), contenu);
    // Both branches run when a meta has http-equiv and name; Nom then makes only the M13 remark.
    if (meta.HasAttribute(kName)) Nom(meta.Attribute(kName), contenu);
  }

  // Step C1.
  void HttpEquiv(const XmlNode& head, const std::string& valeur, std::string& contenu) {
    // Any title, or meta name on an earlier meta, within head counts as text.
    if (texteVu_) Echec(kM1);
    avecHttpEquiv_ = true;
    if (EgalSansCasse(valeur, kContentLanguage)) {
      Langues(contenu, kM2, kM3, true);
    } else if (EgalSansCasse(valeur, kContentType)) {
      TypeDeContenu(contenu);
    } else if (EgalSansCasse(valeur, kRefresh)) {
      Rafraichissement(head, contenu);
    } else if (EgalSansCasse(valeur, kLanguage)) {
      Remarque(kM12);
    }
  }

  // Step C2.
  void Nom(const std::string& valeur, std::string& contenu) {
    // Set before the early return: any meta name, even one beside http-equiv, makes every later
    // http-equiv meta late.
    texteVu_ = true;
    if (avecHttpEquiv_) {
      Remarque(kM13);
      return;
    }
    if (EgalSansCasse(valeur, kLanguage)) {
      Langues(contenu, kM14, kM15, false);
    } else if (EgalSansCasse(valeur, kContentLanguage)) {
      Remarque(kM16);
    }
  }

  // Steps C3 and C6: the declared language against the first one declared and against
  // the document's; `echoue` tells whether the two conflicts fail or are remarks.
  void Langues(std::string& contenu, const std::string& conflitMeta,
               const std::string& conflitDocument, bool echoue) {
    // langueMeta_ is shared by content-language and meta name language: the first value of two or
    // more characters becomes the reference, and a later one that differs ignoring case is a
    // conflict while the reference stays. The full content is stored, before the list rule cuts
    // it.
    if (NombreCaracteres(langueMeta_) < 2 || EgalSansCasse(langueMeta_, contenu)) {
      langueMeta_ = contenu;
    } else {
      Constat(conflitMeta, echoue);
    }
    RegleDeListe(contenu);
    // Skipped when the document language was too short in step A, so no conflict is made against a
    // missing language.
    if (NombreCaracteres(langueDocument_) >= 2 && !EgalSansCasse(langueDocument_, contenu)) {
      Constat(conflitDocument, echoue);
    }
  }

  // A list of languages is compared by its first item; when only one side has a
  // sub-code, that side is cut to its primary code, for the rest of the call.
  void RegleDeListe(std::string& contenu) {
    // e.g. content fr-FR,en against a document language fr: the list is cut to fr-FR, then to fr
    // since only the content has a sub-code, and no conflict follows.
    const std::size_t virgule = contenu.find(',');
    if (virgule == std::string::npos) return;
    contenu.erase(virgule);
    const std::size_t tiretContenu = contenu.find('-');
    const std::size_t tiretDocument = langueDocument_.find('-');
    if (tiretContenu != std::string::npos && tiretDocument == std::string::npos) {
      contenu.erase(tiretContenu);
    } else if (tiretContenu == std::string::npos && tiretDocument != std::string::npos) {
      // e.g. a document in fr-FR and content fr,en: langueDocument_ becomes fr, and a later
      // content-language fr-FR then conflicts with it.
      langueDocument_.erase(tiretDocument);
    }
  }

  // Step C4.
  void TypeDeContenu(const std::string& valeur) {
    // An unknown type fails and stops the check here.
    std::string contenu = SansBlancs(valeur);
    bool typeConnu = false;
    for (const std::string& type : kTypesMime) {
      if (CommenceParLocale(contenu, type)) typeConnu = true;
    }
    if (!typeConnu) {
      Echec(kM4);
      return;
    }
    // Eight characters or fewer, e.g. text/xml, ends the check with no charset needed; text/html
    // alone has nine and goes on to need a charset.
    if (NombreCaracteres(contenu) <= 8) return;
    contenu = Apres(contenu, contenu.find(';'));
    if (!CommenceParLocale(contenu, kCharset)) {
      Echec(kM5);
      return;
    }
    const std::string charset = contenu.substr(kCharset.size());
    // The XML declaration's encoding, when given, must match ignoring case; e.g. charset=utf-8
    // against encoding UTF-8 passes. Without one, only UTF-8 or UTF-16 pass.
    if (!codageDeclare_.empty()) {
      if (!EgalSansCasse(charset, codageDeclare_)) Echec(kM6);
    } else if (!EgalSansCasse(charset, kUTF8) && !EgalSansCasse(charset, kUTF16)) {
      Echec(kM7);
    }
  }

  // Step C5.
  void Rafraichissement(const XmlNode& head, const std::string& valeur) {
    const std::string contenu = SansBlancs(valeur);
    const std::size_t pointVirgule = contenu.find(';');
    // Cases are tried in order and only the first failure is reported; e.g. "10; url=a.html"
    // becomes 10;url=a.html, the delay 10 is checked, and a.html is checked as an address.
    if (refreshVu_) {
      Echec(kM8);
    } else if (pointVirgule == std::string::npos) {
      Echec(kM9);
    } else if (!EstNombre(contenu.substr(0, pointVirgule), kChiffresDelai)) {
      Echec(kM10);
    } else {
      const std::string reste = contenu.substr(pointVirgule + 1);
      if (!CommenceParLocale(reste, kUrl)) {
        Echec(kM11);
      } else {
        VerifierAdresse(head, reste.substr(kUrl.size()));
      }
    }
    // Set after any outcome, so a second refresh meta fails with M8 even when the first one
    // failed.
    refreshVu_ = true;
  }

  void VerifierAdresse(const XmlNode& head, const std::string& adresse) {
    // The hreflang looked for is on the head element, not on the meta; without it the document's
    // language is expected.
    std::string langueAttendue = resume_.Langue;
    if (head.HasAttribute(kHrefLang)) {
      langueAttendue = head.Attribute(kHrefLang);
      std::string conseil;
      TValidateur::VerifierLangue(langueAttendue, false, conseil);
      if (!conseil.empty()) Echec(LigneAttribut(kHead, kHrefLang, langueAttendue, conseil));
    }
    std::string message;
    // The refresh target is checked as a document link; its message follows the kR2 prefix.
    if (!validateur_.VerifierLien(dossier_, nomCourant_, adresse, langueAttendue, 1, resume_,
                                  resumes_, message)) {
      Echec(kR2 + message);
    }
  }

  TValidateur& validateur_;
  XmlDocument& document_;
  const std::string& dossier_;
  const std::string& nomCourant_;
  TXHTMLResume& resume_;
  TXHTMLResumeList& resumes_;
  Constats& constats_;

  // Call-wide state: codageDeclare_ and langueDocument_ come from step A, langueMeta_ is the
  // reference meta language, and texteVu_ and refreshVu_ track order within head.
  bool resultat_ = true;
  std::string codageDeclare_;
  std::string langueDocument_;
  std::string langueMeta_;
  bool texteVu_ = false;
  bool refreshVu_ = false;
  // Whether the meta being examined has http-equiv; set by HttpEquiv, read by Nom.
  bool avecHttpEquiv_ = false;
};

}  // namespace

// A fresh VerificationXHTML per call, so no state carries over from one document to the next.
bool TValidateur::VerifierXHTML(XmlDocument& Document, const std::string& Dossier,
                                const std::string& NomCourant, TXHTMLResume& ResumeCourant,
                                TXHTMLResumeList& ListeResumes, Constats& constats) {
  return VerificationXHTML(*this, Document, Dossier, NomCourant, ResumeCourant, ListeResumes,
                           constats)
      .Executer();
}

}  // namespace marbelune
