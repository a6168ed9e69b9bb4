// The console program, run in-process with its streams swapped for buffers.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "Analyseurs.h"
#include "DossierTemporaire.h"
#include "ServeurTest.h"
#include "cli/Console.h"
#include "xml/XmlParserRegistry.h"

namespace {

// A well-formed document with no DOCTYPE, so it has nothing to be checked against and the parser
// reports it as valid.
const std::string kValide = "<?xml version=\"1.0\"?>\n<note><a/></note>\n";
// The DTD allows `note` to hold exactly one empty `a`, so any other child element makes a document
// invalid.
const std::string kNoteDTD = "<!ELEMENT note (a)>\n<!ELEMENT a EMPTY>\n";
// The system identifier is relative, so `note.dtd` is looked up next to the document: in the
// temporary folder for files, or on the same server for web pages.
const std::string kNoteDTDValide =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"note.dtd\">\n<note><a/></note>\n";
// The same valid document with an explicit utf-8 declaration, served below with a matching charset
// in its content type so that no encoding remark appears.
const std::string kNoteDTDValideEncodee =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE note SYSTEM \"note.dtd\">\n"
    "<note><a/></note>\n";
// The `<b/>` sits on the document's fourth line, which is where the report's "Line: 4" and the
// quoted `<b/>` come from.
const std::string kNoteDTDInvalide =
    "<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"note.dtd\">\n<note>\n<b/>\n</note>\n";

// Every console test runs with each registered parser, chosen with --analyseur.
class ConsoleTest : public ::testing::TestWithParam<std::string> {
 protected:
  // The program path given to the console points into `prog`, so this folder must exist for
  // `debug.txt` to be written there and for `prog/http` to be created inside it.
  ConsoleTest() { std::filesystem::create_directories(dossier.Chemin() + "prog"); }

  // Uses a default environment whose program path lies in the temporary folder, so each run's
  // `debug.txt` and its `http` lookup stay inside `dossier`.
  int Executer(const std::vector<std::string>& arguments) {
    marbelune::EnvironnementConsole environnement;
    environnement.cheminProgramme = dossier.Chemin() + "prog/marbelune-cli";
    return Executer(arguments, environnement);
  }
  // The arguments are taken by value because the parser choice is inserted in front of them; a
  // case that passes its own `--analyseur` therefore follows the parameter's one. Both buffers are
  // emptied first, so each check sees only the current run's output.
  int Executer(std::vector<std::string> arguments,
               const marbelune::EnvironnementConsole& environnement) {
    sortie.str("");
    erreurs.str("");
    arguments.insert(arguments.begin(), {"--analyseur", GetParam()});
    return marbelune::ExecuterConsole(arguments, sortie, erreurs, environnement);
  }

  DossierTemporaire dossier;
  std::ostringstream sortie;
  std::ostringstream erreurs;
};

// The help text must name the program and mention libxml2; `--version` prints exactly one line.
TEST_P(ConsoleTest, AideEtVersion) {
  EXPECT_EQ(Executer({"--version"}), 0);
  EXPECT_EQ(sortie.str(), "Marbelune 1.6\n");
  EXPECT_EQ(Executer({"--help"}), 0);
  EXPECT_NE(sortie.str().find("Usage : marbelune-cli"), std::string::npos);
  EXPECT_NE(sortie.str().find("libxml2"), std::string::npos);
}

TEST_P(ConsoleTest, ErreursDUsage) {
  // Each case must end with the usage exit code, a message on the error stream and nothing on the
  // output stream.
  const std::vector<std::vector<std::string>> cas = {
      {},  // no document
      {"--inconnue", "a.xml"},
      {"--analyseur"},
      {"--analyseur", "msxml", "a.xml"},
      {"--sans-semantique", "--recursif", "a.xml"},
      {"--dtd-locales", "a.xml"},  // no "http" folder beside this program
  };
  for (const auto& arguments : cas) {
    EXPECT_EQ(Executer(arguments), marbelune::kSortieUsage) << ::testing::PrintToString(arguments);
    EXPECT_FALSE(erreurs.str().empty());
    EXPECT_TRUE(sortie.str().empty());
  }
}

TEST_P(ConsoleTest, CodesDeSortieEtLignesDuRapport) {
  dossier.Ecrire("note.dtd", kNoteDTD);
  const std::string valide = dossier.Ecrire("valide.xml", kNoteDTDValide);
  const std::string invalide = dossier.Ecrire("invalide.xml", kNoteDTDInvalide);

  // A valid document gives a single summary line and no per-document block.
  EXPECT_EQ(Executer({"--sans-semantique", valide}), marbelune::kSortieValide);
  EXPECT_EQ(sortie.str(), "Le document est grammaticalement valide\n");

  // Only the invalid document gets a block, so the output begins with its path. `rfind(x, 0) == 0`
  // is the "starts with" test.
  EXPECT_EQ(Executer({"--sans-semantique", valide, invalide}), marbelune::kSortieInvalide);
  const std::string texte = sortie.str();
  // The report's CR LF become line ends; the block ends with its separator and a blank line.
  EXPECT_EQ(texte.find('\r'), std::string::npos);
  EXPECT_EQ(texte.rfind(invalide + "\n", 0), 0u) << texte;
  // The block ends with the offending line's number, its text, a 64-underscore separator and an
  // empty line.
  EXPECT_NE(texte.find("\nLine: 4\n<b/>\n" + std::string(64, '_') + "\n\n"), std::string::npos)
      << texte;
  EXPECT_NE(texte.find("Il y a 1 document grammaticalement invalide sur 2\n"), std::string::npos);
}

// The trace file keeps CR LF line ends. Each entry is the path, then the padded FileExists and
// LoadFromFile lines, then a 79-dash rule.
TEST_P(ConsoleTest, DebugTxtDansLeDossierDuProgramme) {
  const std::string valide = dossier.Ecrire("v.xml", kValide);
  EXPECT_EQ(Executer({"--sans-semantique", valide}), 0);
  EXPECT_EQ(dossier.Lire("prog/debug.txt"), valide + "\r\nFileExists TRUE       " + valide +
                                                "\r\nLoadFromFile          " + valide + "\r\n" +
                                                std::string(79, '-') + "\r\n");
}

// The page links to `note.dtd` on the same server. The missing page returns 404 and becomes the
// only invalid document, so the output starts with its address.
TEST_P(ConsoleTest, DocumentsWebSansDTDLocales) {
  ServeurTest serveur;
  serveur.serveur.Get("/page.xml", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(kNoteDTDValide, "text/xml");
  });
  serveur.serveur.Get("/note.dtd", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(kNoteDTD, "application/xml-dtd");
  });
  serveur.Demarrer();
  const std::string page = serveur.Adresse("/page.xml");
  const std::string absente = serveur.Adresse("/absente.xml");

  EXPECT_EQ(Executer({"--sans-semantique", page, absente}), marbelune::kSortieInvalide);
  EXPECT_EQ(sortie.str().rfind(absente + "\n", 0), 0u) << sortie.str();
  EXPECT_NE(sortie.str().find("Il y a 1 document grammaticalement invalide sur 2"),
            std::string::npos);
  const std::string trace = dossier.Lire("prog/debug.txt");
  EXPECT_NE(trace.find("LoadFromFile          " + page), std::string::npos);
  // The load-from-file trace line is written only when the load succeeded.
  EXPECT_EQ(trace.find("LoadFromFile          " + absente), std::string::npos);
}

// Web pages that misbehave end as invalid documents, never read a local file and
// never hold the run; with the local DTDs as without them.
TEST_P(ConsoleTest, DocumentsWebHostiles) {
  // The content of this file must never show up in the output or in the trace, whether it is
  // reached through a redirect or by any other path.
  const std::string secret = dossier.Ecrire("secret.xml", "<secret>ne pas lire</secret>\n");
  ServeurTest serveur;
  // A charset value of 10000 characters, on a page that is valid through its internal DTD subset.
  serveur.serveur.Get("/charset.xml", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a [<!ELEMENT a (#PCDATA)>]>\n<a>ok</a>\n",
        "text/xml; charset=" + std::string(10000, 'a'));
  });
  serveur.serveur.Get("/vers-fichier.xml",
                      [&](const httplib::Request&, httplib::Response& reponse) {
                        reponse.status = 302;
                        reponse.set_header("Location", "file://" + secret);
                      });
  serveur.serveur.Get("/enorme.xml", [](const httplib::Request&, httplib::Response& reponse) {
    // Announces 2 GiB (2 << 30 = 2147483648 bytes) and streams 64 kB blocks of spaces, so only a
    // size limit can end this request.
    reponse.set_content_provider(std::size_t{2} << 30, "text/xml",
                                 [](std::size_t, std::size_t, httplib::DataSink& puits) {
                                   static const std::string bloc(65536, ' ');
                                   return puits.write(bloc.data(), bloc.size());
                                 });
  });
  serveur.Demarrer();
  const std::vector<std::string> pages = {serveur.Adresse("/charset.xml"),
                                          serveur.Adresse("/vers-fichier.xml"),
                                          serveur.Adresse("/enorme.xml")};

  // Without the local DTDs the parser fetches the page itself: the client's reasons are
  // the findings, and the answer's charset is not the parser's business.
  EXPECT_EQ(Executer({pages[0], pages[1], pages[2]}), marbelune::kSortieInvalide);
  std::string texte = sortie.str();
  // The long charset is ignored on this path, so the page is valid and has no block of its own.
  EXPECT_EQ(texte.find(pages[0] + "\n"), std::string::npos) << texte;
  EXPECT_NE(
      texte.find(pages[1] + "\nRedirection refusée, seul le protocole http est suivi : file://" +
                 secret),
      std::string::npos)
      << texte;
  EXPECT_NE(texte.find(pages[2] + "\nDocument trop volumineux (plus de 64 Mo)"), std::string::npos)
      << texte;
  EXPECT_NE(texte.find("Il y a 2 documents grammaticalement invalides sur 3"), std::string::npos)
      << texte;
  EXPECT_EQ(texte.find("ne pas lire"), std::string::npos);

  // With them the page's text is prepared with the answer's charset, and a failed GET
  // leaves an empty text that fails to parse.
  std::filesystem::create_directories(dossier.Chemin() + "prog/http");
  EXPECT_EQ(Executer({pages[0], pages[1], pages[2]}), marbelune::kSortieInvalide);
  texte = sortie.str();
  for (const std::string& page : pages)
    EXPECT_NE(texte.find(page + "\n"), std::string::npos) << page;
  EXPECT_NE(texte.find("Il y a 3 documents grammaticalement invalides sur 3"), std::string::npos)
      << texte;
  EXPECT_EQ(texte.find("ne pas lire"), std::string::npos);
  const std::string trace = dossier.Lire("prog/debug.txt");
  // The trace logs the GET's status line for the oversized page, even though its body was refused.
  EXPECT_NE(trace.find("GET  HTTP/1.1 200 OK  " + pages[2]), std::string::npos) << trace;
  EXPECT_EQ(trace.find("ne pas lire"), std::string::npos);
}

// In the local-DTD mode the console fetches the pages itself, and the trace logs each GET with its
// status line.
TEST_P(ConsoleTest, DocumentsWebAvecDTDLocales) {
  std::filesystem::create_directories(dossier.Chemin() + "prog/http");
  ServeurTest serveur;
  serveur.serveur.Get("/page.xml", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(kNoteDTDValideEncodee, "text/xml; charset=utf-8");
  });
  serveur.serveur.Get("/note.dtd", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(kNoteDTD, "application/xml-dtd");
  });
  serveur.Demarrer();
  const std::string page = serveur.Adresse("/page.xml");
  const std::string absente = serveur.Adresse("/absente.xml");

  EXPECT_EQ(Executer({"--sans-semantique", page, absente}), marbelune::kSortieInvalide);
  const std::string trace = dossier.Lire("prog/debug.txt");
  EXPECT_NE(trace.find("GET  HTTP/1.1 200 OK  " + page), std::string::npos) << trace;
  EXPECT_NE(trace.find("GET  HTTP/1.1 404 Not Found  " + absente), std::string::npos) << trace;
  // The charset of the answer replaced the declaration's: no remark, no finding; the
  // empty text of the 404 fails to parse.
  EXPECT_EQ(sortie.str().find(page + "\n"), std::string::npos) << sortie.str();
  EXPECT_EQ(sortie.str().rfind(absente + "\n", 0), 0u) << sortie.str();
}

// The cancellation check always answers yes: the first document is still reported, then the run
// stops before the second one with the cancellation line and `kSortieAnnule`.
TEST_P(ConsoleTest, AnnulationDonne130) {
  const std::string a = dossier.Ecrire("a.xml", kValide);
  const std::string b = dossier.Ecrire("b.xml", kValide);
  marbelune::EnvironnementConsole environnement;
  environnement.cheminProgramme = dossier.Chemin() + "prog/marbelune-cli";
  environnement.annulationDemandee = [] { return true; };
  EXPECT_EQ(Executer({"--sans-semantique", a, b}, environnement), marbelune::kSortieAnnule);
  EXPECT_EQ(sortie.str(),
            "Le document est grammaticalement valide\n"
            "---> Opération annulée par l'utilisateur <---\n");
}

// The handler blocks until `fin` is set, so the run can end only if cancellation is polled while
// waiting for the answer. Returning true after five polls lets a few waits pass first.
TEST_P(ConsoleTest, ServeurQuiNeRepondJamaisEstAnnulable) {
  ServeurTest serveur;
  std::atomic<bool> fin{false};
  serveur.serveur.Get("/lent.xml", [&](const httplib::Request&, httplib::Response& reponse) {
    while (!fin) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reponse.set_content(kValide, "text/xml");
  });
  serveur.Demarrer();
  marbelune::EnvironnementConsole environnement;
  environnement.cheminProgramme = dossier.Chemin() + "prog/marbelune-cli";
  int appels = 0;
  environnement.annulationDemandee = [&] { return ++appels > 5; };
  // The `?2` query makes the second address differ from the first.
  const int code =
      Executer({"--sans-semantique", serveur.Adresse("/lent.xml"), serveur.Adresse("/lent.xml?2")},
               environnement);
  // Releases the blocked handler after the run returns, so the server can stop when `serveur` is
  // destroyed.
  fin = true;
  EXPECT_EQ(code, marbelune::kSortieAnnule);
  EXPECT_NE(sortie.str().find("---> Opération annulée par l'utilisateur <---"), std::string::npos);
}

// Instantiates every test once per registered parser, named with `NomDAnalyseur`.
INSTANTIATE_TEST_SUITE_P(Analyseurs, ConsoleTest, ::testing::ValuesIn(NomsDesAnalyseurs()),
                         NomDAnalyseur<std::string>);

}  // namespace
