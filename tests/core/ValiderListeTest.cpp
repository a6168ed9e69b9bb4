// The validation run: expansion of lists and shortcuts, the queue, the summary line,
// cancellation, the controls around a run and the trace file.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "Analyseurs.h"
#include "DossierTemporaire.h"
#include "FrontEndEnregistreur.h"
#include "app/Validateur.h"
#include "xml/XmlParserRegistry.h"

using marbelune::TValidateur;

namespace {

// Both documents open with the same declaration; kMalForme closes <a> with </b> on its third line,
// which is the line and text that BlocDuDocumentInvalide expects in the parser's report.
const std::string kValide = "<?xml version=\"1.0\"?>\n<racine><a/></racine>\n";
const std::string kMalForme = "<?xml version=\"1.0\"?>\n<racine>\n<a></b>\n</racine>\n";
// Sixty-four underscores, the line printed under an invalid document's report and followed by a
// blank line and the summary.
const std::string kSeparateur(64, '_');
const std::string kAnnule = "---> Opération annulée par l'utilisateur <---";

// Every run test runs with each registered parser.
class ValiderListeTest : public ::testing::TestWithParam<int> {
 protected:
  // Members are built in declaration order, so dossier and frontEnd exist before validateur
  // receives them. The program path only names the folder prog, where the validator writes
  // debug.txt and looks for local DTDs.
  ValiderListeTest() : validateur(frontEnd, dossier.Chemin() + "prog/marbelune-cli") {
    // Creates the folder that receives debug.txt, so LignesTrace finds the trace;
    // TraceImpossibleAEcrire instead puts a folder at debug.txt's own path.
    std::filesystem::create_directories(dossier.Chemin() + "prog");
    // Every expected summary below speaks of grammatical validity only, with the semantic box left
    // unticked.
    validateur.Controles().CheckBoxSemantiqueClick(false);
    validateur.Controles().analyseur = GetParam();
  }

  // Returns the written file's full path, which can be used directly as an entry; names with
  // slashes, such as site/sous/b.xml, land in subfolders.
  std::string Ecrire(const std::string& nom, const std::string& contenu) {
    return dossier.Ecrire(nom, contenu);
  }
  // Empties the validator's own entry list first, so cases run in one test never add up, then
  // validates that same list, as a reload does with whatever the previous run left in it.
  void Valider(const std::vector<std::string>& entrees) {
    validateur.ListeEntrees.Vider();
    for (const std::string& e : entrees) validateur.ListeEntrees.Ajouter(e);
    validateur.ValiderListe(validateur.ListeEntrees);
  }
  std::string DerniereLigne() const { return frontEnd.sortie.empty() ? "" : frontEnd.sortie.back(); }
  std::vector<std::string> LignesTrace() const {
    std::vector<std::string> lignes;
    const std::string texte = dossier.Lire("prog/debug.txt");
    std::size_t debut = 0;
    // For a CRLF b CRLF: fin 1 gives a and moves debut to 3, fin 4 gives b and debut 6, then no
    // CRLF is left; text after the last CRLF is never returned.
    for (std::size_t fin; (fin = texte.find("\r\n", debut)) != std::string::npos; debut = fin + 2) {
      lignes.push_back(texte.substr(debut, fin - debut));
    }
    return lignes;
  }

  // Declared before validateur because its constructor reads Chemin(); reordering these members
  // would hand it an unbuilt folder.
  DossierTemporaire dossier;
  FrontEndEnregistreur frontEnd;
  TValidateur validateur;
};

// Singular wording for a lone document and counts otherwise, with the invalid count before the
// total, so 2 valid and 1 invalid gives sur 3.
TEST_P(ValiderListeTest, LigneDeResumeSelonLesComptes) {
  struct Cas {
    int valides;
    int invalides;
    std::string ligne;
  };
  const std::vector<Cas> cas = {
      {1, 0, "Le document est grammaticalement valide"},
      {0, 1, "Ce document est grammaticalement invalide"},
      {3, 0, "Les 3 documents sont grammaticalement valides"},
      {2, 1, "Il y a 1 document grammaticalement invalide sur 3"},
      {1, 2, "Il y a 2 documents grammaticalement invalides sur 3"},
  };
  // Cases reuse names such as v0.xml and overwrite earlier files; since Valider empties the
  // entries, only this case's files are checked.
  for (const Cas& c : cas) {
    std::vector<std::string> entrees;
    for (int i = 0; i < c.valides; ++i) {
      entrees.push_back(Ecrire("v" + std::to_string(i) + ".xml", kValide));
    }
    for (int i = 0; i < c.invalides; ++i) {
      entrees.push_back(Ecrire("i" + std::to_string(i) + ".xml", kMalForme));
    }
    Valider(entrees);
    EXPECT_EQ(DerniereLigne(), c.ligne) << c.valides << " valides, " << c.invalides << " invalides";
  }
}

// Three blank lines expand to no document at all, and zero still takes the plural wording.
TEST_P(ValiderListeTest, UneListeVideDonneZeroDocumentValide) {
  const std::string liste = Ecrire("vide.lst", "\n\n\n");
  Valider({liste});
  EXPECT_EQ(frontEnd.sortie, std::vector<std::string>{"Les 0 documents sont grammaticalement valides"});
}

TEST_P(ValiderListeTest, BlocDuDocumentInvalide) {
  const std::string chemin = Ecrire("mal.xml", kMalForme);
  Valider({chemin});
  // Five lines for one invalid document: its path, the parser's report, the separator, a blank
  // line and the summary.
  ASSERT_EQ(frontEnd.sortie.size(), 5u);
  EXPECT_EQ(frontEnd.sortie[0], chemin);
  // The parser's report: reason, "Line: 3", then the failing line's text.
  const std::string& rapport = frontEnd.sortie[1];
  // Only the CRLF-joined tail is matched, because the wording of the reason differs from one
  // parser to another.
  EXPECT_NE(rapport.find("\r\nLine: 3\r\n<a></b>"), std::string::npos) << rapport;
  EXPECT_EQ(frontEnd.sortie[2], kSeparateur);
  EXPECT_EQ(frontEnd.sortie[3], "");
  EXPECT_EQ(frontEnd.sortie[4], "Ce document est grammaticalement invalide");
}

TEST_P(ValiderListeTest, DocumentDisparuEtDossierSontInvalides) {
  const std::string absent = dossier.Chemin() + "absent.xml";
  std::filesystem::create_directories(dossier.Chemin() + "un dossier");
  Valider({absent, dossier.Chemin() + "un dossier"});
  EXPECT_EQ(frontEnd.sortie[0], absent);
  EXPECT_EQ(frontEnd.sortie[1], "Le fichier xml n'existe plus");
  EXPECT_EQ(DerniereLigne(), "Il y a 2 documents grammaticalement invalides sur 2");
}

TEST_P(ValiderListeTest, ListesEtRaccourcisSontDeplies) {
  const std::string a = Ecrire("site/a.xml", kValide);
  Ecrire("site/sous/b.xml", kValide);
  Ecrire("site/sous/c d.xml", kValide);
  // Relative lines against the list's own folder; a second list expanded in its turn.
  Ecrire("site/sous/seconde.lst", "b.xml\nc d.xml\n../a.xml\n");
  const std::string liste = Ecrire("site/premiere.lst", "a.xml\nsous/seconde.lst\nA.XML\n\n");
  const std::string raccourci = Ecrire("lien.url", "[InternetShortcut]\r\nURL=file://" + a + "\r\n");
  Valider({liste, raccourci});

  EXPECT_EQ(DerniereLigne(), "Les 3 documents sont grammaticalement valides");
  const std::vector<std::string> trace = LignesTrace();
  const std::vector<std::string> attendu = {
      a, dossier.Chemin() + "site/sous/b.xml", dossier.Chemin() + "site/sous/c d.xml"};
  std::vector<std::string> documents;
  // Document headers are the trace lines that start with /, since the temporary folder's paths are
  // absolute; the other lines start with a label such as FileExists.
  for (const std::string& ligne : trace) {
    if (ligne.rfind("/", 0) == 0) documents.push_back(ligne);
  }
  EXPECT_EQ(documents, attendu);
  // After the run the input list holds the lists and their expanded lines.
  EXPECT_EQ(frontEnd.adresse, liste + ";" + raccourci + ";" + a + ";" + dossier.Chemin() +
                                  "site/sous/seconde.lst;;" + dossier.Chemin() +
                                  "site/sous/b.xml;" + dossier.Chemin() + "site/sous/c d.xml;");
}

TEST_P(ValiderListeTest, ListesQuiSeNommentNeBouclentPas) {
  const std::string v = Ecrire("v.xml", kValide);
  // un.lst names deux.lst, itself and ./UN.lst, and deux.lst names un.lst back; the run still
  // ends, with v.xml as its single document.
  const std::string un = Ecrire("un.lst", "deux.lst\nun.lst\n./UN.lst\nv.xml\n");
  Ecrire("deux.lst", "un.lst\n" + v + "\n");
  Valider({un});
  EXPECT_EQ(DerniereLigne(), "Le document est grammaticalement valide");
}

TEST_P(ValiderListeTest, ListeEtRaccourciIntrouvables) {
  const std::string liste = dossier.Chemin() + "absente.lst";
  const std::string raccourci = dossier.Chemin() + "absent.url";
  Valider({liste, raccourci});
  // A missing list or shortcut prints a not-found line instead of its path and counts as one
  // invalid document.
  EXPECT_EQ(frontEnd.sortie[0], "Le fichier " + liste + " n'a pas été trouvé");
  EXPECT_EQ(frontEnd.sortie[1], "Le fichier " + raccourci + " n'a pas été trouvé");
  EXPECT_EQ(DerniereLigne(), "Il y a 2 documents grammaticalement invalides sur 2");
}

TEST_P(ValiderListeTest, RaccourciSansUrlEstValideCommeDocument) {
  // With no URL line the shortcut is not expanded but validated as XML itself, and its INI text
  // fails.
  const std::string raccourci = Ecrire("sans.url", "[InternetShortcut]\nIconIndex=0\n");
  Valider({raccourci});
  EXPECT_EQ(frontEnd.sortie[0], raccourci);
  EXPECT_EQ(DerniereLigne(), "Ce document est grammaticalement invalide");
}

TEST_P(ValiderListeTest, LignesDeListeSelonLeurPrefixe) {
  const std::string v = Ecrire("v.xml", kValide);
  Ecrire("l.lst", "HTTPS://exemple.invalid/a.xml\n http://exemple.invalid/b.xml\nfile://" + v + "\n");
  Valider({dossier.Chemin() + "l.lst"});
  const auto& entrees = validateur.ListeEntrees.Entrees();
  ASSERT_EQ(entrees.size(), 4u);
  EXPECT_EQ(entrees[1], "HTTPS://exemple.invalid/a.xml");
  // A blank before the scheme makes it a path of the list's folder.
  EXPECT_EQ(entrees[2].rfind(dossier.Chemin() + " http:", 0), 0u) << entrees[2];
  EXPECT_EQ(entrees[3], v);
}

TEST_P(ValiderListeTest, FragmentEtEchappementsDesEntrees) {
  const std::string v = Ecrire("dossier avec espace/é+x.xml", kValide);
  const std::string entree = dossier.Chemin() + "dossier%20avec+espace/%C3%A9%2Bx.xml#haut";
  Valider({entree, "file://" + v});
  // The escaped input reaches the file; in the plain one "+" is decoded to a blank too.
  EXPECT_EQ(frontEnd.sortie[0], dossier.Chemin() + "dossier avec espace/é x.xml");
  EXPECT_EQ(frontEnd.sortie[1], "Le fichier xml n'existe plus");
  EXPECT_EQ(DerniereLigne(), "Il y a 1 document grammaticalement invalide sur 2");
}

TEST_P(ValiderListeTest, MemeDocumentDeuxFoisEnCassesDifferentes) {
  const std::string v = Ecrire("Doc.xml", kValide);
  std::string autre = v;
  // Doc.xml has seven characters, so size - 7 is the D and the three characters from there become
  // DOC, giving DOC.xml, which names the same document in another case.
  autre.replace(autre.size() - 7, 3, "DOC");
  Valider({v, autre});
  EXPECT_EQ(DerniereLigne(), "Le document est grammaticalement valide");
}

// Per case: the validity of each document in order, the event at which EnCours is cleared, and the
// lines the output must end with.
struct CasAnnulation {
  std::vector<bool> valides;
  int evenementAnnulant;  // the n-th event processing clears EnCours
  std::vector<std::string> fin;
};

TEST_P(ValiderListeTest, AnnulationPendantLeRun) {
  const std::vector<CasAnnulation> cas = {
      {{true, true, true}, 3, {kAnnule}},
      {{true}, 1, {"Le document est grammaticalement valide", kAnnule}},
      {{false, true}, 2, {"Il y a 1 document grammaticalement invalide sur 2", kAnnule}},
  };
  for (const CasAnnulation& c : cas) {
    std::vector<std::string> entrees;
    for (std::size_t i = 0; i < c.valides.size(); ++i) {
      entrees.push_back(Ecrire("a" + std::to_string(i) + ".xml", c.valides[i] ? kValide : kMalForme));
    }
    int appels = 0;
    frontEnd.surEvenement = [&] {
      // Two event processings per valid document: after loading, after the document.
      if (++appels == 2 * c.evenementAnnulant - 1) validateur.EnCours = false;
    };
    Valider(entrees);
    const std::vector<std::string> fin(frontEnd.sortie.end() - static_cast<long>(c.fin.size()),
                                       frontEnd.sortie.end());
    EXPECT_EQ(fin, c.fin);
    // The cancellation is also recorded in the run's summary, not only printed.
    EXPECT_TRUE(validateur.DernierBilan().annule);
  }
}

TEST_P(ValiderListeTest, AnnulationLaisseLaTeteDansLaTraceSansSeparateur) {
  const std::string a = Ecrire("a.xml", kValide);
  const std::string b = Ecrire("b.xml", kValide);
  // Clears EnCours at every event; a.xml is still traced through, and the run stops once b.xml's
  // header is written.
  frontEnd.surEvenement = [&] { validateur.EnCours = false; };
  Valider({a, b});
  const std::vector<std::string> trace = LignesTrace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back(), b);
  // 79 dashes close a.xml's block, while b.xml has its header and no closing line after it.
  EXPECT_EQ(trace[trace.size() - 2], std::string(79, '-'));
  EXPECT_EQ(trace[0], a);
  // Trace labels are padded to 22 columns before the path.
  EXPECT_EQ(trace[1], "FileExists TRUE       " + a);
  EXPECT_EQ(trace[2], "LoadFromFile          " + a);
}

TEST_P(ValiderListeTest, ControlesAvantPendantEtApresLeRun) {
  const std::string v = Ecrire("v.xml", kValide);
  marbelune::EtatControles pendant;
  frontEnd.surEvenement = [&] { pendant = validateur.Controles(); };
  validateur.Controles().CheckBoxSemantiqueClick(false);
  Valider({v});
  for (const marbelune::EtatControle* c :
       {&pendant.BitBtnOuvrir, &pendant.BitBtnRecharge, &pendant.ComboBoxDomVendors,
        &pendant.CheckBoxDTDlocales, &pendant.CheckBoxSemantique, &pendant.CheckBoxRecursif,
        &pendant.CheckBoxLiensWeb, &pendant.CheckBoxCache}) {
    EXPECT_FALSE(c->actif);
  }
  const marbelune::EtatControles& apres = frontEnd.controles;
  EXPECT_TRUE(apres.BitBtnOuvrir.actif);
  EXPECT_TRUE(apres.BitBtnRecharge.actif);
  EXPECT_TRUE(apres.ComboBoxDomVendors.actif);
  EXPECT_FALSE(apres.CheckBoxDTDlocales.actif);  // no local DTD folder beside this program
  EXPECT_TRUE(apres.CheckBoxSemantique.actif);
  EXPECT_FALSE(apres.CheckBoxRecursif.actif);
  EXPECT_FALSE(apres.CheckBoxLiensWeb.actif);
  EXPECT_TRUE(apres.CheckBoxCache.actif);
  // After the run the validator is free again, the front end shows no current file, progress is
  // back to 0, and there has been one beep.
  EXPECT_TRUE(validateur.Libre);
  EXPECT_EQ(frontEnd.fichierCourant, "");
  EXPECT_EQ(frontEnd.position, 0);
  EXPECT_EQ(frontEnd.bips, 1);
}

TEST_P(ValiderListeTest, RechargeRevalideLesMemesDocuments) {
  const std::string a = Ecrire("a.xml", kValide);
  const std::string b = Ecrire("b.xml", kMalForme);
  const std::string liste = Ecrire("l.lst", "a.xml\nb.xml\n");
  Valider({liste});
  const std::vector<std::string> premier = frontEnd.sortie;
  // Revalidates the entry list as the first run left it, holding the list and its two documents,
  // and gives identical output without expanding the list a second time.
  validateur.ValiderListe(validateur.ListeEntrees);
  EXPECT_EQ(frontEnd.sortie, premier);
  EXPECT_EQ(DerniereLigne(), "Il y a 1 document grammaticalement invalide sur 2");
  EXPECT_EQ(frontEnd.adresse, liste + ";" + a + ";" + b + ";");
}

TEST_P(ValiderListeTest, ProgressionSuitLaFile) {
  const std::string a = Ecrire("a.xml", kValide);
  const std::string b = Ecrire("b.xml", kMalForme);
  Valider({a, b});
  // 4 x (queue + validated) before each document: 4 x 2 both times.
  EXPECT_EQ(frontEnd.maximums[1], 8);
  EXPECT_EQ(frontEnd.maximums.back(), 8);
}

TEST_P(ValiderListeTest, TraceImpossibleAEcrire) {
  // A folder where debug.txt should go makes the write fail, whoever runs the test.
  std::filesystem::create_directories(dossier.Chemin() + "prog/debug.txt");
  Valider({Ecrire("v.xml", kValide)});
  // The run still prints its summary, and the write failure follows as one more line.
  EXPECT_EQ(frontEnd.sortie,
            (std::vector<std::string>{
                "Le document est grammaticalement valide",
                "Ecriture du fichier debug.txt impossible dans le répertoire du programme."}));
}

INSTANTIATE_TEST_SUITE_P(Analyseurs, ValiderListeTest,
                         ::testing::Range(0, static_cast<int>(marbelune::XmlParsers().size())),
                         NomDAnalyseur<int>);

}  // namespace
