// Tests of the RDF checks: the root's language and namespace addresses, then the
// element walk (about, resource, ID, nodeID), on small documents parsed by the real
// parser, with link targets that are real files of a fixture site.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BancVerifications.h"
#include "summaries/U_XHTMLresumes.h"

using namespace banc;
using marbelune::Constats;

namespace {

// Each row is built by DocumentRDF and Description, parsed as page.rdf, and checked with a chosen
// attribute prefix. The expected findings on the root's xml:lang and namespace addresses always
// precede those from the element walk. The four conflict texts are remarks that leave the result
// true, while unresolved targets or a bad language make it false. The last tests cancel through
// frontEnd_.surEvenement and hand a 100,000-deep ArbreEnMemoire tree to the VerifierRDF overload
// directly.
const std::string kD1 = "RDF : xml:lang non renseigné";
// This prefix is followed by one or two advice texts, joined by kCRLF when there are two.
const std::string kD2 = "RDF xml:lang : ";
// When these conflict texts are the only findings, the expected result is true.
const std::string kAboutResource = "Conflit entre about et resource";
const std::string kAboutID = "Conflit entre about et ID";
const std::string kResourceID = "Conflit entre resource et ID";
const std::string kIDNodeID = "Conflit entre ID et nodeID";

// This namespace is declared on every DocumentRDF root, and with a correct xml:lang it draws no
// finding.
const std::string kEspaceRDF = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// A root rdf:RDF declaring the RDF namespace, with more attributes and a content.
std::string DocumentRDF(const std::string& attributs, const std::string& contenu) {
  // attributs goes after a space following the xmlns:rdf declaration. An empty value leaves a
  // trailing space inside the tag, which XML allows.
  return kDecl + "<rdf:RDF xmlns:rdf=\"" + kEspaceRDF + "\" " + attributs + ">" + contenu +
         "</rdf:RDF>\n";
}

std::string Description(const std::string& attributs) {
  // The element is always self-closing, so it adds no children.
  return "<rdf:Description " + attributs + "/>";
}

struct CasRDF {
  // nom labels the row in failure messages.
  const char* nom;
  std::string attributsRacine;
  std::string contenu;
  std::vector<std::string> attendus;
  bool resultat;
};

class VerifierRDFTest : public BancVerifications {
 protected:
  // Each row is parsed as page.rdf and checked with the "rdf:" prefix, after Recommencer clears
  // the previous row.
  void Verifier(const std::vector<CasRDF>& cas) {
    for (const CasRDF& c : cas) {
      Recommencer();
      Preparer(DocumentRDF(c.attributsRacine, c.contenu), "page.rdf");
      const bool resultat = VerifierRDF("rdf:");
      EXPECT_EQ(constats_, c.attendus) << c.nom;
      EXPECT_EQ(resultat, c.resultat) << c.nom;
    }
  }
};

TEST_F(VerifierRDFTest, LangueEtEspacesDeNoms) {
  const std::string fr = "xml:lang=\"fr-FR\" ";
  // An empty xml:lang and a one-letter one both give kD1. "fr" gives kD2 with only the country
  // advice, and "FR" gives both advices. A namespace failure names the root as rdf:RDF followed
  // directly by the address, whereas an ordinary root attribute keeps its own name.
  Verifier({
      {"D1", "", "", {kD1}, false},
      {"D1 d'un caractère", "xml:lang=\"f\"", "", {kD1}, false},
      {"D2 conseil pays", "xml:lang=\"fr\"", "", {kD2 + kConseilPays}, false},
      {"D2 deux conseils",
       "xml:lang=\"FR\"",
       "",
       {kD2 + kConseilPrincipal + kCRLF + kConseilPays},
       false},
      {"langue correcte, espace RDF vérifié sans accès", fr, "", {}, true},
      {"espace relatif absent",
       fr + "xmlns:ex=\"absent.rdf\"",
       "",
       {"rdf:RDF=\"absent.rdf\" : " + kAdresseInvalide},
       false},
      {"espace relatif présent", fr + "xmlns:ex=\"cible.rdf\"", "", {}, true},
      {"espace par défaut vérifié aussi",
       fr + "xmlns=\"cible.html#nulle\"",
       "",
       {"rdf:RDF=\"cible.html#nulle\" : " + kAncreIntrouvable},
       false},
      {"deux échecs, chacun son explication",
       fr + "xmlns:a=\"manque.rdf\" xmlns:b=\"cible.rdf#x\"",
       "",
       {"rdf:RDF=\"manque.rdf\" : " + kAdresseInvalide,
        "rdf:RDF=\"cible.rdf#x\" : " + kAncreIntrouvable},
       false},
      {"espace annoncé vers une ancre présente", fr + "xmlns:c=\"cible.rdf#sujet\"", "", {}, true},
      {"un attribut ordinaire n'est pas vérifié",
       fr + "rdf:about=\"absent.rdf\"",
       "",
       {"rdf:RDF rdf:about=\"absent.rdf\" : " + kAdresseInvalide},
       false},
      {"constats de la racine avant ceux du parcours",
       "xmlns:ex=\"absent.rdf\"",
       Description("rdf:about=\"absent.html\""),
       {kD1, "rdf:RDF=\"absent.rdf\" : " + kAdresseInvalide,
        "rdf:Description rdf:about=\"absent.html\" : " + kAdresseInvalide},
       false},
  });
}

TEST_F(VerifierRDFTest, Elements) {
  const std::string fr = "xml:lang=\"fr-FR\"";
  // When about is present, resource is not resolved, and only the about/resource conflict is
  // listed, not about/ID as well. A resource beside ID is resolved before its conflict is listed.
  // Target languages are not compared, and attributes without the prefix are ignored.
  Verifier({
      {"about présent", fr, Description("rdf:about=\"cible.html#haut\""), {}, true},
      {"about vide: le document lui-même", fr, Description("rdf:about=\"\""), {}, true},
      {"N1",
       fr,
       Description("rdf:about=\"absent.html\""),
       {"rdf:Description rdf:about=\"absent.html\" : " + kAdresseInvalide},
       false},
      {"N2, resource non vérifiée",
       fr,
       Description("rdf:about=\"cible.html\" rdf:resource=\"absent.html\""),
       {"rdf:Description rdf:about=\"cible.html\" : " + kAboutResource},
       true},
      {"N1 puis N2",
       fr,
       Description("rdf:about=\"absent.html\" rdf:resource=\"cible.html\" rdf:ID=\"i\""),
       {"rdf:Description rdf:about=\"absent.html\" : " + kAdresseInvalide,
        "rdf:Description rdf:about=\"absent.html\" : " + kAboutResource},
       false},
      {"N3",
       fr,
       Description("rdf:about=\"cible.html\" rdf:ID=\"i\""),
       {"rdf:Description rdf:about=\"cible.html\" : " + kAboutID},
       true},
      {"N4",
       fr,
       Description("rdf:resource=\"cible.html#nulle\""),
       {"rdf:Description rdf:resource=\"cible.html#nulle\" : " + kAncreIntrouvable},
       false},
      {"N4 puis N5",
       fr,
       Description("rdf:resource=\"absent.html\" rdf:ID=\"i\""),
       {"rdf:Description rdf:resource=\"absent.html\" : " + kAdresseInvalide,
        "rdf:Description rdf:resource=\"absent.html\" : " + kResourceID},
       false},
      {"ID seul", fr, Description("rdf:ID=\"i\""), {}, true},
      {"N6",
       fr,
       Description("rdf:ID=\"i\" rdf:nodeID=\"n\""),
       {"rdf:Description rdf:ID=\"i\" : " + kIDNodeID},
       true},
      {"nodeID seul", fr, Description("rdf:nodeID=\"n\""), {}, true},
      {"sans langue attendue des cibles", fr, Description("rdf:about=\"anglais.html\""), {}, true},
      {"attributs sans préfixe ignorés",
       fr,
       Description("about=\"absent.html\" resource=\"absent.html\""),
       {},
       true},
      {"profondeur d'abord, dans l'ordre",
       fr,
       "<rdf:Description rdf:ID=\"a\" rdf:nodeID=\"b\"><ex:p xmlns:ex=\"cible.rdf\" "
       "rdf:resource=\"absent.html\"/>texte<!-- c --></rdf:Description>" +
           Description("rdf:about=\"cible.html\" rdf:ID=\"c\""),
       {"rdf:Description rdf:ID=\"a\" : " + kIDNodeID,
        "ex:p rdf:resource=\"absent.html\" : " + kAdresseInvalide,
        "rdf:Description rdf:about=\"cible.html\" : " + kAboutID},
       false},
      {"le texte du document tel quel",
       fr,
       Description("rdf:about=\"été-ελ.html\""),
       {"rdf:Description rdf:about=\"été-ελ.html\" : " + kAdresseInvalide},
       false},
  });
}

TEST_F(VerifierRDFTest, LangueEtAncresDuResume) {
  Preparer(DocumentRDF("", Description("rdf:ID=\"seul\"") +
                               Description("rdf:ID=\"avec\" rdf:nodeID=\"n\"") +
                               Description("rdf:about=\"cible.html\" rdf:ID=\"pasAbout\"") +
                               Description("rdf:resource=\"cible.html\" rdf:ID=\"pasResource\"")),
           "page.rdf");
  // This is set after parsing. A root without xml:lang is expected to leave it as de-DE.
  Resume().Langue = "de-DE";
  EXPECT_FALSE(VerifierRDF("rdf:"));
  EXPECT_EQ(Resume().Langue, "de-DE");
  // ID becomes an anchor when alone or beside nodeID, but not beside about or resource.
  EXPECT_EQ(Resume().Ancres.count("seul"), 1u);
  EXPECT_EQ(Resume().Ancres.count("avec"), 1u);
  EXPECT_EQ(Resume().Ancres.count("pasAbout"), 0u);
  EXPECT_EQ(Resume().Ancres.count("pasResource"), 0u);

  Recommencer();
  Preparer(DocumentRDF("xml:lang=\"fr\"", ""), "page.rdf");
  // A root xml:lang of "fr" replaces Langue even though the check reports advice and returns
  // false.
  EXPECT_FALSE(VerifierRDF("rdf:"));
  EXPECT_EQ(Resume().Langue, "fr");
}

TEST_F(VerifierRDFTest, RacineSansPrefixe) {
  // With the prefix "" the unprefixed about, ID and nodeID count, so the rdf:about on the third
  // Description is expected to go unchecked.
  Preparer(kDecl + "<RDF xmlns=\"" + kEspaceRDF +
               "\" xml:lang=\"fr-FR\">"
               "<Description about=\"absent.html\"/>"
               "<Description ID=\"x\" nodeID=\"y\"/>"
               "<Description xmlns:rdf=\"" +
               kEspaceRDF +
               "\" rdf:about=\"absent.html\"/>"
               "</RDF>\n",
           "page.rdf");
  EXPECT_FALSE(VerifierRDF(""));
  EXPECT_EQ(constats_, (Constats{"Description about=\"absent.html\" : " + kAdresseInvalide,
                                 "Description ID=\"x\" : " + kIDNodeID}));
  EXPECT_EQ(Resume().Ancres.count("x"), 1u);
}

TEST_F(VerifierRDFTest, LesRemarquesLaissentLeResultatVrai) {
  // Each Description draws one conflict remark and every resolved target exists; resource "x" is
  // not resolved beside about. So four findings come with a true result.
  Preparer(DocumentRDF("xml:lang=\"fr-FR\"",
                       Description("rdf:about=\"cible.html\" rdf:resource=\"x\"") +
                           Description("rdf:about=\"cible.html\" rdf:ID=\"x\"") +
                           Description("rdf:resource=\"cible.html\" rdf:ID=\"x\"") +
                           Description("rdf:ID=\"x\" rdf:nodeID=\"x\"")),
           "page.rdf");
  EXPECT_TRUE(VerifierRDF("rdf:"));
  EXPECT_EQ(constats_.size(), 4u);
}

// --- Bad input ---

TEST_F(VerifierRDFTest, CinquanteEspacesDeNomsQuiEchouentTous) {
  std::string attributs = "xml:lang=\"fr-FR\"";
  Constats attendus;
  // Fifty relative namespace addresses with no file behind them are each reported, in declaration
  // order, and no failure stops the later ones.
  for (int i = 0; i < 50; ++i) {
    const std::string adresse = "manque" + std::to_string(i) + ".rdf";
    attributs += " xmlns:n" + std::to_string(i) + "=\"" + adresse + "\"";
    attendus.push_back("rdf:RDF=\"" + adresse + "\" : " + kAdresseInvalide);
  }
  Preparer(DocumentRDF(attributs, Description("rdf:ID=\"i\"")), "page.rdf");
  EXPECT_FALSE(VerifierRDF("rdf:"));
  EXPECT_EQ(constats_, attendus);
}

TEST_F(VerifierRDFTest, AnnulationAuMilieuDuParcours) {
  std::string contenu;
  for (int d = 0; d < 10; ++d) {
    contenu += "<rdf:Description rdf:ID=\"d" + std::to_string(d) + "\" rdf:nodeID=\"n\">";
    for (int p = 0; p < 20; ++p) {
      contenu += "<ex:p xmlns:ex=\"cible.rdf\" rdf:ID=\"p" + std::to_string(d) + "-" +
                 std::to_string(p) + "\" rdf:nodeID=\"n\"/>";
    }
    contenu += "</rdf:Description>";
  }
  Preparer(DocumentRDF("xml:lang=\"fr-FR\"", contenu), "page.rdf");
  // Elements in order: the root, d0, its 20 p, d1, p1-0... so the 30th is p1-6.
  int elements = 0;
  frontEnd_.surEvenement = [&] {
    // The 30th element, p1-6, is still checked after EnCours is cleared. So seven of d1's children
    // are expected, and p1-7 adds no anchor.
    if (++elements == 30) validateur_->EnCours = false;
  };
  // The result is true despite 29 findings, because all of them are ID/nodeID remarks.
  EXPECT_TRUE(VerifierRDF("rdf:"));
  Constats attendus;
  for (int d = 0; d < 2; ++d) {
    attendus.push_back("rdf:Description rdf:ID=\"d" + std::to_string(d) + "\" : " + kIDNodeID);
    for (int p = 0; p < (d == 0 ? 20 : 7); ++p) {
      attendus.push_back("ex:p rdf:ID=\"p" + std::to_string(d) + "-" + std::to_string(p) +
                         "\" : " + kIDNodeID);
    }
  }
  EXPECT_EQ(constats_, attendus);
  EXPECT_EQ(frontEnd_.evenements, 30);
  EXPECT_EQ(Resume().Ancres.count("p1-7"), 0u);
}

TEST_F(VerifierRDFTest, CentMilleNiveauxSansDebordement) {
  constexpr int kProfondeur = 100000;
  ArbreEnMemoire arbre;
  std::size_t parent =
      arbre.Element(0, "rdf:RDF", {{"xmlns:rdf", kEspaceRDF}, {"xml:lang", "fr-FR"}});
  Constats attendus;
  // A chain of rdf:Description elements 100,000 deep is built, with a text node before each. Every
  // 20,000th level carries ID and nodeID, which gives five remarks in depth order.
  for (int niveau = 1; niveau <= kProfondeur; ++niveau) {
    arbre.Texte(parent);
    std::vector<std::pair<std::string, std::string>> attributs;
    if (niveau % 20000 == 0) {
      const std::string id = "n" + std::to_string(niveau);
      attributs = {{"rdf:ID", id}, {"rdf:nodeID", "b"}};
      attendus.push_back("rdf:Description rdf:ID=\"" + id + "\" : " + kIDNodeID);
    }
    parent = arbre.Element(parent, "rdf:Description", attributs);
  }
  // The absent resource at the bottom makes the result false and is reported last.
  arbre.Element(parent, "ex:p", {{"rdf:resource", "absent.html"}});
  attendus.push_back("ex:p rdf:resource=\"absent.html\" : " + kAdresseInvalide);

  const std::string chemin = marbelune::NormaliserChemin(CheminSite("profond.rdf"));
  validateur_->FichierCourant = chemin;
  marbelune::TXHTMLResume& resume = liste_->Obtenir(chemin);
  // The overload takes this summary directly, so its Etat is set to examined and found here, with
  // no parsing step.
  resume.Etat = marbelune::EtatExamine | marbelune::EtatTrouve;
  EXPECT_FALSE(validateur_->VerifierRDF(arbre, "rdf:", marbelune::ExtraireDossier(chemin),
                                        marbelune::ExtraireNom(chemin), resume, *liste_,
                                        constats_));
  EXPECT_EQ(constats_, attendus);
  // The root, 100,000 descriptions and ex:p give 100,002 events.
  EXPECT_EQ(frontEnd_.evenements, kProfondeur + 2);
  // The deepest flagged level still records its ID as an anchor despite the nodeID conflict.
  EXPECT_EQ(resume.Ancres.count("n100000"), 1u);
}

}  // namespace
