// Tests of the XHTML document checks: the language of the document and the meta
// declarations of its head, on small documents parsed by the real parser, with link
// targets that are real files of a fixture site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BancVerifications.h"
#include "summaries/U_XHTMLresumes.h"

using namespace banc;
using marbelune::Constats;

namespace {

struct CasDocument {
  const char* nom;
  std::string declaration;
  std::string attributsHtml;
  // Cases give it with its own leading space, as in " hreflang=\"en\"", because the expected
  // finding reads "head hreflang=\"EN\" : "; an empty string adds nothing.
  std::string attributsHead;
  std::string head;
  // Compared whole with constats_, so both the order and the count of findings matter; an empty
  // list means no finding at all.
  std::vector<std::string> attendus;
  // Not simply "no findings": the cases with kM12, kM13, kM14, kM15 or kM16 expect true while
  // still listing those findings.
  bool resultat;
};

class VerifierXHTMLTest : public BancVerifications {
 protected:
  // Runs every case on a fresh document whose body is the empty string, and tags both checks with
  // the case name so a failing row names itself.
  void Verifier(const std::vector<CasDocument>& cas) {
    for (const CasDocument& c : cas) {
      // Called before each Preparer, as LangueDuResume also does between its documents, so each
      // row is checked on its own.
      Recommencer();
      Preparer(DocumentXHTML(c.declaration, c.attributsHtml, c.attributsHead, c.head, ""));
      // Called once and kept, so both expectations below judge the same run.
      const bool resultat = VerifierXHTML();
      EXPECT_EQ(constats_, c.attendus) << c.nom;
      EXPECT_EQ(resultat, c.resultat) << c.nom;
    }
  }
};

// The keywords meta adds nothing. The lang "fr" without a country gives kH3 with kConseilPays
// first, then kM1, then kM7 from kDeclSans, in that order.
TEST_F(VerifierXHTMLTest, ExempleDuLangageEtDesMeta) {
  // A title, a content-type without encoding in the declaration, a keywords meta.
  Verifier({{"exemple",
             kDeclSans,
             "xml:lang=\"fr\" lang=\"fr\"",
             "",
             "<title>Exemple</title><meta http-equiv=\"Content-Type\" content=\"text/html; "
             "charset=iso-8859-1\"/><meta name=\"keywords\" content=\"a, b\"/>",
             {kH3 + kConseilPays, kM1, kM7},
             false}});
}

// Worked pair: xml:lang "fr-FR" with lang "en" gives only kH2. xml:lang "FR" with lang "en" gives
// kH2, then kH3 carrying both advices joined by kCRLF. Only kFrFR passes with no finding and true.
TEST_F(VerifierXHTMLTest, LangueDuDocument) {
  Verifier({
      {"H1 sans xml:lang, même avec lang", kDecl8, "lang=\"fr\"", "", "", {kH1}, false},
      {"H1 xml:lang d'un caractère", kDecl8, "xml:lang=\"f\" lang=\"de\"", "", "", {kH1}, false},
      {"H1 xml:lang d'une lettre accentuée", kDecl8, "xml:lang=\"é\"", "", "", {kH1}, false},
      {"lang sans casse, conseil pays",
       kDecl8,
       "xml:lang=\"fr\" lang=\"FR\"",
       "",
       "",
       {kH3 + kConseilPays},
       false},
      {"H2 sans H3", kDecl8, "xml:lang=\"fr-FR\" lang=\"en\"", "", "", {kH2}, false},
      {"lang vide présent", kDecl8, "xml:lang=\"fr-FR\" lang=\"\"", "", "", {kH2}, false},
      {"H2 puis H3 à deux conseils",
       kDecl8,
       "xml:lang=\"FR\" lang=\"en\"",
       "",
       "",
       {kH2, kH3 + kConseilPrincipal + kCRLF + kConseilPays},
       false},
      {"langue correcte", kDecl8, kFrFR, "", "", {}, true},
  });
}

// Checks what VerifierXHTML leaves in Resume().Langue. With no xml:lang, a value set beforehand
// stays. With xml:lang, the summary takes its value as written, even when the check fails, as "FR"
// does.
TEST_F(VerifierXHTMLTest, LangueDuResume) {
  Preparer(DocumentXHTML(kDecl8, "lang=\"fr\"", "", "", ""));
  // Preset so the test can see whether the check overwrites it.
  Resume().Langue = "de-DE";
  EXPECT_FALSE(VerifierXHTML());
  EXPECT_EQ(Resume().Langue, "de-DE");

  Recommencer();
  // The list rule cuts the language for later meta only, not in the summary.
  Preparer(DocumentXHTML(kDecl8, "xml:lang=\"fr-FR\"", "",
                         "<meta http-equiv=\"content-language\" content=\"fr, en\"/>", ""));
  EXPECT_TRUE(VerifierXHTML());
  // The full "fr-FR" is kept despite the two-language content-language meta.
  EXPECT_EQ(Resume().Langue, "fr-FR");

  Recommencer();
  Preparer(DocumentXHTML(kDecl8, "xml:lang=\"FR\"", "", "", ""));
  EXPECT_FALSE(VerifierXHTML());
  EXPECT_EQ(Resume().Langue, "FR");
}

// Only the position of the http-equiv content-type meta is judged here. It must come before title
// and before any name meta. A comment, a newline and attribute-less metas on either side do not
// count.
TEST_F(VerifierXHTMLTest, PlaceDesMeta) {
  // Its charset agrees with kDecl8 (UTF-8 there passes, while ISO-8859-1 gives kM6), so any
  // finding left in these rows is about position alone.
  const std::string type = ContentType("application/xhtml+xml; charset=UTF-8");
  Verifier({
      {"M1 après title", kDecl8, kFrFR, "", "<title>t</title>" + type, {kM1}, false},
      {"M1 après meta name",
       kDecl8,
       kFrFR,
       "",
       "<meta name=\"description\" content=\"d\"/>" + type,
       {kM1},
       false},
      {"http-equiv en tête", kDecl8, kFrFR, "", type + "<title>t</title>", {}, true},
      {"commentaire et texte ne comptent pas",
       kDecl8,
       kFrFR,
       "",
       "<!-- title -->\n" + type + "<title>t</title>",
       {},
       true},
      {"meta sans attributs", kDecl8, kFrFR, "", "<meta/><title>t</title><meta/>", {}, true},
  });
}

// Worked: "text/html ; charset = UTF-8" has its blanks removed, then UTF-8 is compared with the
// declaration. That gives kM6 under kDeclIso and nothing under kDecl8. Under kDeclSans, utf-8 and
// utf-16 pass, while ISO-8859-1 or an empty charset gives kM7. text/html with no "charset=" gives
// kM5. A missing, blank or text/plain content gives kM4.
TEST_F(VerifierXHTMLTest, TypeDeContenu) {
  Verifier({
      {"charset égal sans casse",
       kDeclIso,
       kFrFR,
       "",
       ContentType("text/html; charset=ISO-8859-1"),
       {},
       true},
      {"M6", kDecl8, kFrFR, "", ContentType("text/html; charset=ISO-8859-1"), {kM6}, false},
      {"M5 text/html seul", kDecl8, kFrFR, "", ContentType("text/html"), {kM5}, false},
      {"text/xml seul", kDecl8, kFrFR, "", ContentType("text/xml"), {}, true},
      {"M4 text/plain", kDecl8, kFrFR, "", ContentType("text/plain; charset=UTF-8"), {kM4}, false},
      {"sans encoding, utf-16",
       kDeclSans,
       kFrFR,
       "",
       ContentType("application/xhtml+xml; charset=utf-16"),
       {},
       true},
      {"sans encoding, utf-8",
       kDeclSans,
       kFrFR,
       "",
       ContentType("text/xml;charset=Utf-8"),
       {},
       true},
      {"M7", kDeclSans, kFrFR, "", ContentType("text/html; charset=ISO-8859-1"), {kM7}, false},
      {"blancs et tabulation ôtés",
       kDecl8,
       kFrFR,
       "",
       ContentType("text/html&#9;; charset = UTF-8 "),
       {},
       true},
      {"blancs ôtés puis M6",
       kDeclIso,
       kFrFR,
       "",
       ContentType("text/html ; charset = UTF-8"),
       {kM6},
       false},
      {"type en capitales",
       kDecl8,
       kFrFR,
       "",
       ContentType("APPLICATION/XML;CHARSET=utf-8"),
       {},
       true},
      {"M5 sans charset=",
       kDecl8,
       kFrFR,
       "",
       ContentType("text/html; encoding=UTF-8"),
       {kM5},
       false},
      {"M4 sans content", kDecl8, kFrFR, "", "<meta http-equiv=\"content-type\"/>", {kM4}, false},
      {"M4 content de blancs", kDecl8, kFrFR, "", ContentType("   "), {kM4}, false},
      {"charset vide", kDeclSans, kFrFR, "", ContentType("text/html;charset="), {kM7}, false},
  });
}

// The delay before ';' must be digits: 1234567 is accepted and 12345678 gives kM10. The address
// after "url=" (in any case, and possibly empty) must name an existing fixture file and anchor.
// Its language is compared with the head hreflang, else with the document's language. Only the
// first refresh is checked; a second one adds kM8.
TEST_F(VerifierXHTMLTest, Rafraichissement) {
  Verifier({
      {"vers une cible présente", kDecl8, kFrFR, "", Refresh("10; url=cible.html"), {}, true},
      {"URL= en capitales", kDecl8, kFrFR, "", Refresh("5;URL=cible.html#haut"), {}, true},
      {"M9 sans point-virgule", kDecl8, kFrFR, "", Refresh("10"), {kM9}, false},
      {"M9 sans content", kDecl8, kFrFR, "", "<meta http-equiv=\"refresh\"/>", {kM9}, false},
      {"M9 content de blancs", kDecl8, kFrFR, "", Refresh(" &#9; "), {kM9}, false},
      {"M11", kDecl8, kFrFR, "", Refresh("10;page.html"), {kM11}, false},
      {"M10 délai en lettres", kDecl8, kFrFR, "", Refresh("dix; url=cible.html"), {kM10}, false},
      {"M10 huit chiffres", kDecl8, kFrFR, "", Refresh("12345678; url=cible.html"), {kM10}, false},
      {"M10 délai vide", kDecl8, kFrFR, "", Refresh("; url=cible.html"), {kM10}, false},
      {"sept chiffres et adresse vide: le document lui-même",
       kDecl8,
       kFrFR,
       "",
       Refresh("1234567; url="),
       {},
       true},
      {"R2 adresse invalide",
       kDecl8,
       kFrFR,
       "",
       Refresh("10; url=absent.html"),
       {kR2 + kAdresseInvalide},
       false},
      {"R2 ancre introuvable",
       kDecl8,
       kFrFR,
       "",
       Refresh("10; url=cible.html#nulle"),
       {kR2 + kAncreIntrouvable},
       false},
      {"M8: le second n'est pas vérifié",
       kDecl8,
       kFrFR,
       "",
       Refresh("10; url=cible.html") + Refresh("5; url=absent.html"),
       {kM8},
       false},
      {"M8 après un refresh fautif",
       kDecl8,
       kFrFR,
       "",
       Refresh("10") + Refresh("x"),
       {kM9, kM8},
       false},
      {"R1 puis R2: hreflang de head",
       kDecl8,
       kFrFR,
       " hreflang=\"EN\"",
       Refresh("10; url=cible.html"),
       {"head hreflang=\"EN\" : " + kConseilPrincipal, kR2 + kLangueDifferente},
       false},
      {"hreflang de head conforme à la cible",
       kDecl8,
       kFrFR,
       " hreflang=\"fr-FR\"",
       Refresh("10; url=cible.html"),
       {},
       true},
      {"hreflang de head différent de la cible",
       kDecl8,
       kFrFR,
       " hreflang=\"en\"",
       Refresh("10; url=cible.html"),
       {kR2 + kLangueDifferente},
       false},
      {"langue du document attendue",
       kDecl8,
       "xml:lang=\"en-GB\"",
       "",
       Refresh("10; url=cible.html"),
       {kR2 + kLangueDifferente},
       false},
      {"sans langue, aucune langue comparée",
       kDecl8,
       "",
       "",
       Refresh("10; url=anglais.html"),
       {kH1},
       false},
  });
}

TEST_F(VerifierXHTMLTest, LanguesDesMeta) {
  // A two-language list, used first in this table's opening case.
  const std::string liste = "<meta http-equiv=\"content-language\" content=\"fr, en\"/>";
  // Worked: with xml:lang "fr", content "fr-FR, en" gives only the kH3 finding, while "fr-FR"
  // alone adds kM3. A missing or blank content also gives kM3, unless the document has no
  // language. Results stay true when the only findings are kM12, kM14, kM15 or kM16.
  Verifier({
      {"liste coupée des deux côtés, puis M14 et M15",
       kDecl8,
       kFrFR,
       "",
       liste + "<meta name=\"language\" content=\"fr-FR\"/>",
       {kM14, kM15},
       true},
      {"sans virgule rien n'est coupé",
       kDecl8,
       "xml:lang=\"fr\"",
       "",
       "<meta http-equiv=\"content-language\" content=\"fr-FR\"/>",
       {kH3 + kConseilPays, kM3},
       false},
      {"liste: le contenu seul perd son sous-code",
       kDecl8,
       "xml:lang=\"fr\"",
       "",
       "<meta http-equiv=\"Content-Language\" content=\"fr-FR, en\"/>",
       {kH3 + kConseilPays},
       false},
      {"M2 sur le second",
       kDecl8,
       "xml:lang=\"en-GB\"",
       "",
       "<meta http-equiv=\"content-language\" content=\"en-gb\"/>"
       "<meta http-equiv=\"content-language\" content=\"fr-FR\"/>",
       {kM2, kM3},
       false},
      {"content-language sans content",
       kDecl8,
       kFrFR,
       "",
       "<meta http-equiv=\"content-language\"/>",
       {kM3},
       false},
      {"content-language de blancs",
       kDecl8,
       kFrFR,
       "",
       "<meta http-equiv=\"content-language\" content=\"  \"/>",
       {kM3},
       false},
      {"sans langue du document, pas de M3",
       kDecl8,
       "",
       "",
       "<meta http-equiv=\"content-language\"/>",
       {kH1},
       false},
      {"M12", kDecl8, kFrFR, "", "<meta http-equiv=\"language\" content=\"fr\"/>", {kM12}, true},
      {"M16", kDecl8, kFrFR, "", "<meta name=\"Content-Language\" content=\"fr\"/>", {kM16}, true},
      {"M14 et M15 sont des remarques",
       kDecl8,
       kFrFR,
       "",
       "<meta name=\"language\" content=\"en\"/>"
       "<meta name=\"LANGUAGE\" content=\"de\"/>",
       {kM15, kM14, kM15},
       true},
      {"http-equiv inconnu",
       kDecl8,
       kFrFR,
       "",
       "<meta http-equiv=\"X-UA-Compatible\" content=\"IE=edge\"/>",
       {},
       true},
  });
}

// A meta carrying both attributes is first handled by its http-equiv, so the refresh gives kR2,
// then kM13 follows. The content-type meta written after it counts as coming after a name meta,
// hence kM1.
TEST_F(VerifierXHTMLTest, HttpEquivEtName) {
  Verifier({
      {"refresh vérifié, puis M13, puis TexteVu donne M1",
       kDecl8,
       kFrFR,
       "",
       "<meta http-equiv=\"refresh\" name=\"r\" content=\"5; url=absent.html\"/>" +
           ContentType("application/xhtml+xml; charset=UTF-8"),
       {kR2 + kAdresseInvalide, kM13, kM1},
       false},
      {"M13 seule est une remarque",
       kDecl8,
       kFrFR,
       "",
       "<meta http-equiv=\"X-Autre\" name=\"language\" content=\"de\"/>",
       {kM13},
       true},
  });
}

// Written by hand rather than with DocumentXHTML so that there is no head element. The language
// check still runs on html, and the img in body is still checked.
TEST_F(VerifierXHTMLTest, SansHead) {
  Preparer(kDecl8 +
           "\n<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr\">"
           "<body><img src=\"logo.png\"/></body></html>");
  EXPECT_FALSE(VerifierXHTML());
  // False because of the kH3 finding; the kTaille finding on img alone leaves the result true, as
  // the next test shows.
  EXPECT_EQ(constats_, (Constats{kH3 + kConseilPays, "img src=\"logo.png\" : " + kTaille}));
}

// Findings from the head metas come before those of the body img, and for one img the kIdName
// finding precedes the kTaille one.
TEST_F(VerifierXHTMLTest, LesRemarquesLaissentLeResultatVrai) {
  Preparer(DocumentXHTML(kDecl8, kFrFR, "",
                         "<meta http-equiv=\"language\" content=\"fr\"/>"
                         "<meta name=\"content-language\" content=\"fr\"/>",
                         "<img src=\"logo.png\" id=\"i\" name=\"j\"/>"));
  // True although four findings are listed, so each of them counts as a remark.
  EXPECT_TRUE(VerifierXHTML());
  EXPECT_EQ(constats_, (Constats{kM12, kM16, "img id=\"i\" : " + kIdName,
                                 "img src=\"logo.png\" : " + kTaille}));
}

}  // namespace
