// Tests of the XHTML element walk: links, sources, actions, identifiers, images, the
// order of findings, cancellation, and documents too large or too deep for recursion.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BancVerifications.h"
#include "summaries/U_XHTMLresumes.h"
#include "xml/XmlParserRegistry.h"

using namespace banc;
using marbelune::Constats;

namespace {

// Runs the XHTML check on small bodies and on built trees, and compares the ordered findings and
// the boolean result with expected values. Each table row calls Recommencer, then Preparer on a
// page made by Corps, then VerifierXHTML, so rows share no summaries or findings. The cancellation
// tests count events through frontEnd_.surEvenement, which fires once per visited element, and
// clear validateur_->EnCours at a chosen count. The depth tests pass an ArbreEnMemoire tree or a
// parsed document straight to the VerifierXHTML overload that takes a folder, a name, a summary
// and the summary list.
class VerifierNoeudXHTMLTest : public BancVerifications {};

// One table row: the markup placed inside the body, the findings expected in order, and the
// expected return value.
struct CasElement {
  std::string body;
  std::vector<std::string> attendus;
  bool resultat;
};

TEST_F(VerifierNoeudXHTMLTest, Elements) {
  // P opens the finding on an hreflang whose case the table rejects ("EN", "FR-fr", Greek
  // letters). It is repeated with kCRLF before that link's own finding.
  const std::string P = kConseilPrincipal;
  // Rows whose only findings are kTaille or kIdName expect true, and every row with any other
  // finding expects false. An href wins over src and action on the same element. A frame target is
  // resolved with its anchor, while an iframe target carrying an anchor is reported kIntrouvable
  // even when the anchor exists.
  const std::vector<CasElement> cas = {
      {"<p><a href=\"cible.html\">c</a></p>", {}, true},
      {"<a href=\"absent.html\">x</a>", {"a href=\"absent.html\" : " + kAdresseInvalide}, false},
      {"<a href=\"cible.html#haut\">x</a>", {}, true},
      {"<a href=\"cible.html#HAUT\">x</a>", {}, true},
      {"<a href=\"cible.html#bas\">x</a>", {}, true},
      {"<a href=\"cible.html#nulle\">x</a>",
       {"a href=\"cible.html#nulle\" : " + kAncreIntrouvable},
       false},
      {"<a href=\"cassee.html\">x</a>", {}, true},
      {"<a href=\"cassee.html#x\">x</a>",
       {"a href=\"cassee.html#x\" : " + kInvalideSansRequete},
       false},
      {"<a href=\"cassee.html?q=1#x\">x</a>",
       {"a href=\"cassee.html?q=1#x\" : " + kInvalideAvecRequete},
       false},
      {"<a href=\"sous/#dedans\">x</a>", {}, true},
      {"<a href=\"sous/#nulle\">x</a>", {"a href=\"sous/#nulle\" : " + kAncreIntrouvable}, false},
      {"<a href=\"mailto:a@b.fr\">x</a>", {}, true},
      {"<a href=\"\">x</a><a href=\"#\">y</a>", {}, true},
      {"<a href=\"#plus-loin\">x</a><p id=\"plus-loin\"/>", {}, true},
      {"<a href=\"#nulle\">x</a>", {"a href=\"#nulle\" : " + kAncreIntrouvable}, false},
      // The language: hreflang, else the document's.
      {"<a href=\"absent.html\" hreflang=\"EN\">x</a>",
       {"a hreflang=\"EN\" : " + P, "a href=\"absent.html\" : " + P + kCRLF + kAdresseInvalide},
       false},
      {"<a href=\"anglais.html\" hreflang=\"en\">x</a>", {}, true},
      {"<a href=\"anglais.html\">x</a>", {"a href=\"anglais.html\" : " + kLangueDifferente}, false},
      {"<a href=\"cible.html\" hreflang=\"FR-fr\">x</a>",
       {"a hreflang=\"FR-fr\" : " + P, "a href=\"cible.html\" : " + P + kCRLF + kLangueDifferente},
       false},
      {"<a href=\"cible.html\" hreflang=\"fr-fr\">x</a>",
       {"a href=\"cible.html\" : " + kLangueDifferente},
       false},
      // Precedence: href, src, action.
      {"<a href=\"cible.html\" src=\"absent.png\" action=\"absent.html\">x</a>", {}, true},
      {"<form src=\"absent.png\" action=\"absent.html\"><p/></form>",
       {"form src=\"absent.png\" : " + kIntrouvable},
       false},
      {"<form action=\"absent.html\"><p/></form>",
       {"form action=\"absent.html\" : " + kAdresseInvalide},
       false},
      {"<form action=\"anglais.html\" hreflang=\"en\"><p/></form>", {}, true},
      {"<form action=\"anglais.html\" hreflang=\"EN\"><p/></form>",
       {"form hreflang=\"EN\" : " + P,
        "form action=\"anglais.html\" : " + P + kCRLF + kLangueDifferente},
       false},
      // Sources: only frame leads to a document.
      {"<script src=\"script.js\"/>", {}, true},
      {"<script src=\"absent.js\"/>", {"script src=\"absent.js\" : " + kIntrouvable}, false},
      {"<frame src=\"absent.html\"/>", {"frame src=\"absent.html\" : " + kIntrouvable}, false},
      {"<frame src=\"cible.html#haut\"/>", {}, true},
      {"<frame src=\"cible.html#nulle\"/>",
       {"frame src=\"cible.html#nulle\" : " + kIntrouvable},
       false},
      {"<iframe src=\"cible.html#haut\"/>",
       {"iframe src=\"cible.html#haut\" : " + kIntrouvable},
       false},
      {"<iframe src=\"cible.html\" hreflang=\"EN\"/>", {}, true},
      // Images.
      {"<img src=\"logo.png\" width=\"1\" height=\"1\"/>", {}, true},
      {"<img src=\"logo.png\" width=\"\" height=\"\"/>", {}, true},
      {"<img src=\"logo.png\"/>", {"img src=\"logo.png\" : " + kTaille}, true},
      {"<img src=\"logo.png\" width=\"10\"/>", {"img src=\"logo.png\" : " + kTaille}, true},
      {"<img alt=\"sans source\"/>", {"img src=\"\" : " + kTaille}, true},
      {"<IMG src=\"logo.png\"/>", {}, true},
      {"<img src=\"absent.png\" width=\"1\" height=\"1\"/>",
       {"img src=\"absent.png\" : " + kIntrouvable},
       false},
      // Identifiers.
      {"<p id=\"x\" name=\"x\"/>", {}, true},
      {"<p id=\"x\" name=\"X\"/>", {"p id=\"x\" : " + kIdName}, true},
      {"<p name=\"seul\"/>", {}, true},
      // Order within an element, then depth first.
      {"<a href=\"absent.html\" hreflang=\"EN\" id=\"a1\" name=\"a2\">t</a>",
       {"a hreflang=\"EN\" : " + P, "a href=\"absent.html\" : " + P + kCRLF + kAdresseInvalide,
        "a id=\"a1\" : " + kIdName},
       false},
      {"<img src=\"absent.png\" id=\"i\" name=\"j\"/>",
       {"img src=\"absent.png\" : " + kIntrouvable, "img id=\"i\" : " + kIdName,
        "img src=\"absent.png\" : " + kTaille},
       false},
      {"<div id=\"d\" name=\"e\"><p><img src=\"logo.png\"/></p><!-- c --><?pi x?>texte"
       "<p id=\"p\" name=\"q\"/></div><p id=\"r\" name=\"s\"/>",
       {"div id=\"d\" : " + kIdName, "img src=\"logo.png\" : " + kTaille, "p id=\"p\" : " + kIdName,
        "p id=\"r\" : " + kIdName},
       true},
      {"<!-- <a href=\"absent.html\"/> --><?cible href=\"absent.html\"?>"
       "<![CDATA[<a href=\"absent.html\"/>]]>",
       {},
       true},
      // The document's text as it is: accents and non-Latin letters.
      {"<a href=\"été-absent.html\">x</a>",
       {"a href=\"été-absent.html\" : " + kAdresseInvalide},
       false},
      {"<p id=\"ñandú\" name=\"ü\"/>", {"p id=\"ñandú\" : " + kIdName}, true},
      {"<a href=\"cible.html\" hreflang=\"ελληνικά\">x</a>",
       {"a hreflang=\"ελληνικά\" : " + P,
        "a href=\"cible.html\" : " + P + kCRLF + kLangueDifferente},
       false},
      {"<a href=\"cible.html\" hreflang=\"ελ\">x</a>",
       {"a href=\"cible.html\" : " + kLangueDifferente},
       false},
  };
  // Recommencer clears the previous row's state first, and the body is streamed into each failure
  // message to name the row.
  for (const CasElement& c : cas) {
    Recommencer();
    Preparer(Corps(c.body));
    const bool resultat = VerifierXHTML();
    EXPECT_EQ(constats_, c.attendus) << c.body;
    EXPECT_EQ(resultat, c.resultat) << c.body;
  }
}

TEST_F(VerifierNoeudXHTMLTest, LesElementsDeHeadSontVisites) {
  // The stylesheet link sits in head, and its href is still expected to be checked like a body
  // link.
  Preparer(DocumentXHTML(kDecl8, kFrFR, "",
                         "<title>t</title><link rel=\"stylesheet\" href=\"absent.css\"/>", ""));
  EXPECT_FALSE(VerifierXHTML());
  EXPECT_EQ(constats_, (Constats{"link href=\"absent.css\" : " + kAdresseInvalide}));
}

TEST_F(VerifierNoeudXHTMLTest, SansLangueLesLiensNeComparentPasDeLangue) {
  // With an empty document language the only expected finding is kH1, and anglais.html draws no
  // kLangueDifferente.
  Preparer(DocumentXHTML(kDecl8, "", "", "", "<a href=\"anglais.html\">x</a>"));
  EXPECT_FALSE(VerifierXHTML());
  EXPECT_EQ(constats_, (Constats{kH1}));
}

TEST_F(VerifierNoeudXHTMLTest, IdentifiantsDevenusAncres) {
  // Anchors are keyed in lower case, so id "Y" is found as "y". An element with only a name adds
  // no anchor, and the repeated id "x" still gives a count of one.
  Preparer(Corps("<p id=\"x\" name=\"X\"/><p id=\"Y\"/><p name=\"n\"/><p id=\"x\"/>"));
  EXPECT_TRUE(VerifierXHTML());
  EXPECT_EQ(Resume().Ancres.count("x"), 1u);
  EXPECT_EQ(Resume().Ancres.count("y"), 1u);
  EXPECT_EQ(Resume().Ancres.count("n"), 0u);
}

// --- Bad input ---

TEST_F(VerifierNoeudXHTMLTest, CentMilleLiensVersLaMemeCibleUnSeulExamen) {
  std::string body = "<p>";
  // 100,000 links name one anchor of one target. The traces below expect that file to be tested
  // and loaded once, so later links reuse the stored summary.
  for (int i = 0; i < 100000; ++i) body += "<a href=\"cible.html#haut\">l</a>";
  body += "</p>";
  Preparer(Corps(body));
  EXPECT_TRUE(VerifierXHTML());
  EXPECT_TRUE(constats_.empty());
  const std::string cible = marbelune::NormaliserChemin(CheminSite("cible.html"));
  EXPECT_EQ(LignesDeTrace("FileExists TRUE       " + cible), 1);
  EXPECT_EQ(LignesDeTrace("LoadFromFile          " + cible), 1);
  // After all 100,000 links the list is expected to hold only two summaries.
  EXPECT_EQ(liste_->Taille(), 2u);
}

TEST_F(VerifierNoeudXHTMLTest, CentMilleAncresDistinctes) {
  // Both links come before the anchors they name, and "#A0" differs in case from id "a0". Forward
  // references and case-folded matching are both expected to pass.
  std::string body = "<a href=\"#a99999\">fin</a><a href=\"#A0\">début</a><div>";
  for (int i = 0; i < 100000; ++i) body += "<p id=\"a" + std::to_string(i) + "\"/>";
  body += "</div>";
  Preparer(Corps(body));
  EXPECT_TRUE(VerifierXHTML());
  EXPECT_TRUE(constats_.empty());
  // Every one of the 100,000 distinct ids becomes an anchor.
  EXPECT_EQ(Resume().Ancres.size(), 100000u);
}

// Cancellation: the front end clears the run's flag at a chosen element.
TEST_F(VerifierNoeudXHTMLTest, AnnulationAuMilieuDuParcours) {
  std::string body;
  for (int d = 0; d < 10; ++d) {
    body += "<div id=\"d" + std::to_string(d) + "\" name=\"n\">";
    for (int p = 0; p < 100; ++p) {
      body += "<p id=\"p" + std::to_string(d) + "-" + std::to_string(p) + "\" name=\"n\"/>";
    }
    body += "</div>";
  }
  Preparer(Corps(body));
  // Elements in order: html, head, title, body, d0, its 100 p, d1, p1-0... so the
  // 156th is p1-49.
  int elements = 0;
  frontEnd_.surEvenement = [&] {
    // EnCours is cleared inside the 156th element's event, and that element is still checked. So
    // p1-49's finding and anchor are expected, while p1-50 and d2 are not.
    if (++elements == 156) validateur_->EnCours = false;
  };
  // The result stays true, because the findings gathered before the stop are all kIdName, which
  // the table shows leave it true.
  EXPECT_TRUE(VerifierXHTML());

  Constats attendus;
  for (int d = 0; d < 2; ++d) {
    attendus.push_back("div id=\"d" + std::to_string(d) + "\" : " + kIdName);
    for (int p = 0; p < (d == 0 ? 100 : 50); ++p) {
      attendus.push_back("p id=\"p" + std::to_string(d) + "-" + std::to_string(p) +
                         "\" : " + kIdName);
    }
  }
  EXPECT_EQ(constats_, attendus);
  EXPECT_EQ(frontEnd_.evenements, 156);
  EXPECT_EQ(Resume().Ancres.count("p1-49"), 1u);
  EXPECT_EQ(Resume().Ancres.count("p1-50"), 0u);
  EXPECT_EQ(Resume().Ancres.count("d2"), 0u);
}

TEST_F(VerifierNoeudXHTMLTest, AnnulationAvantLeParcoursNeVisiteQueLaRacine) {
  Preparer(Corps("<img src=\"logo.png\"/>"));
  // EnCours is cleared before the walk, so only the root raises an event and the img's missing
  // size is never reported.
  validateur_->EnCours = false;
  EXPECT_TRUE(VerifierXHTML());
  EXPECT_TRUE(constats_.empty());
  EXPECT_EQ(frontEnd_.evenements, 1);
}

// A tree deeper than any parser builds: the walk keeps its order and its findings
// without growing the call stack.
TEST_F(VerifierNoeudXHTMLTest, CentMilleNiveauxSansDebordement) {
  constexpr int kProfondeur = 100000;
  ArbreEnMemoire arbre;
  std::size_t parent = arbre.Element(0, "html", {{"xml:lang", "fr-FR"}});
  parent = arbre.Element(parent, "body");
  Constats attendus;
  // Each level adds a text node, then a div under the previous div, which builds one chain 100,000
  // deep. Every 10,000th div carries an id/name mismatch, which gives ten kIdName findings in
  // depth order.
  for (int niveau = 1; niveau <= kProfondeur; ++niveau) {
    arbre.Texte(parent);
    std::vector<std::pair<std::string, std::string>> attributs;
    if (niveau % 10000 == 0) {
      // Built in two steps: g++ 12 gives a false -Wrestrict on "n" + std::to_string().
      std::string id = "n";
      id += std::to_string(niveau);
      attributs = {{"id", id}, {"name", "autre"}};
      attendus.push_back("div id=\"" + id + "\" : " + kIdName);
    }
    parent = arbre.Element(parent, "div", attributs);
  }
  // The absent link at the bottom of the chain is reported after all ten id findings.
  arbre.Element(parent, "a", {{"href", "absent.html"}});
  attendus.push_back("a href=\"absent.html\" : " + kAdresseInvalide);
  // A sibling after the deep branch comes last.
  arbre.Element(1, "img", {{"src", "logo.png"}});
  attendus.push_back("img src=\"logo.png\" : " + kTaille);

  const std::string chemin = marbelune::NormaliserChemin(CheminSite("profond.html"));
  validateur_->FichierCourant = chemin;
  marbelune::TXHTMLResume& resume = liste_->Obtenir(chemin);
  // The overload receives this summary by reference, and its Etat is set to examined and found
  // here because no parsing step runs first.
  resume.Etat = marbelune::EtatExamine | marbelune::EtatTrouve;
  EXPECT_FALSE(validateur_->VerifierXHTML(arbre, marbelune::ExtraireDossier(chemin),
                                          marbelune::ExtraireNom(chemin), resume, *liste_,
                                          constats_));
  EXPECT_EQ(constats_, attendus);
  // html, body, 100,000 divs, the a and the img give 100,004 events.
  EXPECT_EQ(frontEnd_.evenements, kProfondeur + 4);
}

// The same through every registered parser that builds a document 10,000 levels deep
// (libxml2 stops far earlier; such a parser refuses the document before any walk).
TEST_F(VerifierNoeudXHTMLTest, DixMilleNiveauxParChaqueAnalyseurQuiLesAccepte) {
  constexpr int kProfondeur = 10000;
  std::string body;
  for (int i = 0; i < kProfondeur; ++i) body += "<div>";
  body += "<a href=\"absent.html\">x</a>";
  for (int i = 0; i < kProfondeur; ++i) body += "</div>";
  const std::string texte = Corps(body);
  const std::string chemin = marbelune::NormaliserChemin(CheminSite("profond.html"));
  int acceptes = 0;
  // Each registered parser builds its own document from the same 10,000-deep text.
  for (const marbelune::XmlParserEntry& analyseur : marbelune::XmlParsers()) {
    Recommencer();
    marbelune::XmlEnvironment environnement;
    environnement.http = &validateur_->IdHTTP1();
    std::unique_ptr<marbelune::XmlDocument> document = analyseur.create(environnement);
    try {
      // A parser that refuses the depth throws ErreurMarbelune; it is skipped and not counted in
      // acceptes.
      document->LoadFromXML(texte, chemin);
    } catch (const marbelune::ErreurMarbelune&) {
      continue;
    }
    ++acceptes;
    validateur_->FichierCourant = chemin;
    marbelune::TXHTMLResume& resume = liste_->Obtenir(chemin);
    resume.Etat = marbelune::EtatExamine | marbelune::EtatTrouve;
    // Only the absent link is expected, since the plain divs bring no finding.
    EXPECT_FALSE(validateur_->VerifierXHTML(*document, marbelune::ExtraireDossier(chemin),
                                            marbelune::ExtraireNom(chemin), resume, *liste_,
                                            constats_))
        << analyseur.description;
    EXPECT_EQ(constats_, (Constats{"a href=\"absent.html\" : " + kAdresseInvalide}))
        << analyseur.description;
  }
  if (acceptes == 0) GTEST_SKIP() << "aucun analyseur n'accepte 10 000 niveaux";
}

}  // namespace
