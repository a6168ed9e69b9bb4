// The XML document interface over every registered parser: loads from files, web
// addresses and memory, the three-line report of a failed load, where DTDs and
// entities come from (catalog, local copies, HTTP, files), and the node operations.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Analyseurs.h"
#include "ServeurTest.h"
#include "http/CurlClient.h"
#include "validation/Erreur.h"
#include "validation/Limites.h"
#include "xml/LibxmlErreurs.h"
#include "xml/XmlParserRegistry.h"

namespace marbelune {
namespace {

namespace fs = std::filesystem;

// Fixture folder from the build-time macro MARBELUNE_FIXTURES; the trailing slash lets file names
// be appended directly, as in kFixtures + "valid.xml".
const std::string kFixtures = std::string(MARBELUNE_FIXTURES) + "/xml/";
// Message that ClientInterdit throws on every request. DocumentWebIntrouvable searches a report
// for it to check that the client's own message becomes the reason of a failed web load.
constexpr char kPanne[] = "réseau interdit pendant ce test";

// Reads the whole file in binary, so UTF-16, Latin-1 and byte-order-mark bytes reach LoadFromXML
// unchanged. A file that cannot be opened gives an empty string rather than an exception.
std::string Lire(const std::string& chemin) {
  std::ifstream fichier(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(fichier), std::istreambuf_iterator<char>());
}

// A client for tests that must not reach the network: it records and refuses every request.
class ClientInterdit : public HttpClient {
 public:
  // Records the address before throwing, so a test can check both that a request was attempted and
  // which one. LesDTDLocalesRemplacentLeWeb expects exactly one address here.
  std::string Get(const std::string& adresse) override {
    demandes.push_back(adresse);
    throw ErreurMarbelune(kPanne);
  }
  void Head(const std::string& adresse) override {
    demandes.push_back(adresse);
    throw ErreurMarbelune(kPanne);
  }
  // Get and Head always throw, so these accessors are never read after a completed request; they
  // return fixed values.
  int ResponseCode() const override { return -1; }
  std::string ResponseText() const override { return ""; }
  std::string ContentType() const override { return ""; }

  // Addresses from Get and Head, in call order. Tests that must stay offline assert it is still
  // empty after their loads.
  std::vector<std::string> demandes;
};

// Owns a uniquely named folder under the system temporary directory and deletes it, with its
// contents, on destruction. Copying is deleted, so exactly one object removes the folder.
class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::string modele = (fs::temp_directory_path() / "marbelune-xml-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX of modele in place and returns null on failure. In that
    // case chemin_ stays empty and the destructor removes nothing.
    chemin_ = mkdtemp(modele.data()) != nullptr ? modele : "";
  }
  ~DossierTemporaire() {
    // The error_code overload of remove_all reports failure instead of throwing, so a destructor
    // cannot throw here.
    std::error_code erreur;
    if (!chemin_.empty()) fs::remove_all(chemin_, erreur);
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  // Joins with "/" and returns a plain string, so dossier / "tube.xml" can be passed straight to
  // c_str() or to LoadFromFile.
  std::string operator/(const std::string& nom) const { return chemin_ + "/" + nom; }
  const std::string& Chemin() const { return chemin_; }

 private:
  std::string chemin_;
};

// Binary mode writes "\n" untouched. The temporary stream is flushed and closed at the end of the
// statement, so the file is complete before the caller loads it.
void Ecrire(const std::string& chemin, const std::string& texte) {
  std::ofstream(chemin, std::ios::binary) << texte;
}

// Splits on CR LF only. The piece after the last separator is always added, so "R\r\nLine:
// 5\r\nsrc" gives three lines, a message without CR LF gives one, and a trailing CR LF gives an
// empty last line.
std::vector<std::string> LignesDuRapport(const std::string& message) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  // fin + 2 steps over the two-byte separator; a lone "\n" does not split.
  for (std::size_t fin; (fin = message.find("\r\n", debut)) != std::string::npos; debut = fin + 2) {
    lignes.push_back(message.substr(debut, fin - debut));
  }
  lignes.push_back(message.substr(debut));
  return lignes;
}

// The message of the ErreurMarbelune that `appel` raises; a failure when it raises none.
template <typename Appel>
std::string MessageDErreur(Appel&& appel) {
  try {
    appel();
  } catch (const ErreurMarbelune& erreur) {
    return erreur.what();
  }
  // ADD_FAILURE is not fatal. The empty string returned here makes the caller's checks fail as
  // well, so each case shows its own context.
  ADD_FAILURE() << "aucune erreur levée";
  return "";
}

// The report's form, whatever the parser: its reason, "Line: N", the source text.
void VerifierRapport(const std::string& message, long ligne, const std::string& source) {
  std::vector<std::string> lignes = LignesDuRapport(message);
  // ASSERT returns from this void function when the count is not three, so lines[1] and lines[2]
  // are never read out of range.
  ASSERT_EQ(lignes.size(), 3u) << message;
  EXPECT_FALSE(lignes[0].empty()) << message;
  EXPECT_EQ(lignes[1], "Line: " + std::to_string(ligne)) << message;
  EXPECT_EQ(lignes[2], source) << message;
}

// The parameter is an index into XmlParsers(). The instantiations at the end of the file run every
// test once per registered parser.
class XmlDocumentTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  // An environment without a client gets interdit_. Any network access from a test that did not
  // ask for it is therefore refused and recorded.
  std::unique_ptr<XmlDocument> Creer(XmlEnvironment environnement = {}) {
    if (environnement.http == nullptr) environnement.http = &interdit_;
    return XmlParsers()[GetParam()].create(environnement);
  }

  // One client is shared by every document a test creates, so demandes accumulates over the whole
  // test.
  ClientInterdit interdit_;
};

TEST_P(XmlDocumentTest, UnDocumentNeufNEstPasCharge) {
  auto document = Creer();
  EXPECT_FALSE(document->Active());
  EXPECT_TRUE(document->DocumentElement().IsNull());
}

// encodage is empty when the document declares no encoding, as with no-doctype.xml.
struct CasValide {
  std::string fichier;
  std::string racine;
  std::string encodage;
};

TEST_P(XmlDocumentTest, ChargeLesDocumentsValidesEtLeurEncodage) {
  const std::vector<CasValide> cas = {
      {"valid.xml", "note", "UTF-8"},
      {"no-doctype.xml", "racine", ""},
      {"latin1.xml", "note", "ISO-8859-1"},
      {"utf16.xml", "note", "UTF-16"},
      {"dossier avec espace/é+%41.xml", "note", "UTF-8"},
      {"entites.xml", "liste", "UTF-8"},
  };
  for (const CasValide& c : cas) {
    SCOPED_TRACE(c.fichier);
    auto document = Creer();
    // Files cover a DTD, no DTD, Latin-1, UTF-16, a path with a space and non-ASCII characters,
    // and entities.
    ASSERT_NO_THROW(document->LoadFromFile(kFixtures + c.fichier));
    EXPECT_TRUE(document->Active());
    EXPECT_EQ(document->DocumentElement().Name(), c.racine);
    EXPECT_EQ(document->Encoding(), c.encodage);
    // Close must deactivate the document, checked on each case.
    document->Close();
    EXPECT_FALSE(document->Active());
  }
  // No fixture may cause a request: every DTD and entity they use is local.
  EXPECT_TRUE(interdit_.demandes.empty());
}

// ligne and source are the second and third lines the report must hold.
struct CasRefuse {
  std::string fichier;
  long ligne;
  std::string source;
};

// Errors in the document, its DTD and its entities: the line and its text come from the entity
// where the error is, decoded to UTF-8 and cut at 40 characters.
TEST_P(XmlDocumentTest, RapportDesDocumentsRefuses) {
  // The first source is the 40-character cut of a longer line. It is 40 characters but 44 bytes,
  // because é, è, é and ë each take two UTF-8 bytes, so the cut counts characters, not bytes.
  const std::vector<CasRefuse> cas = {
      {"invalid.xml", 5, "  <cc>Hélène Dupré, Zoë et les autres de"},
      {"malformed.xml", 4, "  <to>Tove</from>"},
      {"missing-dtd.xml", 2, "<!DOCTYPE note SYSTEM \"absente.dtd\">"},
      {"bad-dtd.xml", 3, "<!ELEMENT from (#PCDATA>"},
      {"latin1-invalid.xml", 5, "  <de>François</de>"},
      {"utf16-invalid.xml", 5, "  <de>Chloë</de>"},
      {"dossier avec espace/dtd fautive é.xml", 4, "<!ELEMENT from (#PCDATA)>"},
      {"entite-externe-invalide.xml", 2, "<inconnu>cinq</inconnu>"},
  };
  for (const CasRefuse& c : cas) {
    SCOPED_TRACE(c.fichier);
    auto document = Creer();
    // The lambda captures by reference, so the document checked after the failure is the one that
    // failed to load.
    std::string message = MessageDErreur([&] { document->LoadFromFile(kFixtures + c.fichier); });
    VerifierRapport(message, c.ligne, c.source);
    EXPECT_FALSE(document->Active());
  }
}

// A failed load after a successful one discards the previous tree as well: not active, and a null
// root.
TEST_P(XmlDocumentTest, UnEchecLaisseLeDocumentFerme) {
  auto document = Creer();
  document->LoadFromFile(kFixtures + "valid.xml");
  ASSERT_TRUE(document->Active());
  EXPECT_THROW(document->LoadFromFile(kFixtures + "invalid.xml"), ErreurMarbelune);
  EXPECT_FALSE(document->Active());
  EXPECT_TRUE(document->DocumentElement().IsNull());
}

TEST_P(XmlDocumentTest, FichierAbsentDossierFifoEtPeripheriqueSansBlocage) {
  DossierTemporaire dossier;
  ASSERT_EQ(mkfifo((dossier / "tube.xml").c_str(), 0600), 0);
  // The folder has an .xml name, so only its file type tells it apart from a document.
  fs::create_directory(dossier / "dossier.xml");
  // std::string("/dev/zero") gives the braced list a single element type.
  for (const std::string& chemin : {dossier / "absent.xml", dossier / "dossier.xml",
                                    dossier / "tube.xml", std::string("/dev/zero")}) {
    SCOPED_TRACE(chemin);
    auto document = Creer();
    VerifierRapport(MessageDErreur([&] { document->LoadFromFile(chemin); }), 0, "");
    EXPECT_FALSE(document->Active());
  }
}

TEST_P(XmlDocumentTest, UneDTDQuiEstUnDossierOuUneFifoEstRefuseeSansBlocage) {
  DossierTemporaire dossier;
  ASSERT_EQ(mkfifo((dossier / "tube.dtd").c_str(), 0600), 0);
  fs::create_directory(dossier / "dossier.dtd");
  // The list holds const char*, and each name is copied into a std::string for concatenation.
  for (const std::string nom : {"tube.dtd", "dossier.dtd"}) {
    SCOPED_TRACE(nom);
    const std::string doctype = "<!DOCTYPE note SYSTEM \"" + nom + "\">";
    // doc.xml is rewritten on each pass; its relative DTD name resolves inside the temporary
    // folder.
    Ecrire(dossier / "doc.xml", "<?xml version=\"1.0\"?>\n" + doctype + "\n<note/>\n");
    auto document = Creer();
    VerifierRapport(MessageDErreur([&] { document->LoadFromFile(dossier / "doc.xml"); }), 2,
                    doctype);
  }
}

// External entities that name a folder, a FIFO, a device or the standard input are
// refused where they are referred to, without reading them. Standard input is a pipe
// whose writer stays open here: reading it would block the test.
TEST_P(XmlDocumentTest, UneEntiteExterneQuiNEstPasUnFichierEstRefuseeSansBlocage) {
  DossierTemporaire dossier;
  ASSERT_EQ(mkfifo((dossier / "tube.ent").c_str(), 0600), 0);
  fs::create_directory(dossier / "dossier.ent");
  int tube[2];
  // The pipe's write end stays open, so reading descriptor 0 would wait forever instead of seeing
  // end of file.
  ASSERT_EQ(::pipe(tube), 0);
  // Keeps the real standard input so it can be put back after the test.
  const int entreeSauvee = ::dup(0);
  ASSERT_GE(entreeSauvee, 0);
  ASSERT_EQ(::dup2(tube[0], 0), 0);
  // The destructor runs on every exit, including a failed ASSERT in the loop. It restores
  // descriptor 0 before closing the saved copy and both pipe ends.
  struct Restaurer {
    int sauvee;
    int tube[2];
    ~Restaurer() {
      ::dup2(sauvee, 0);
      ::close(sauvee);
      ::close(tube[0]);
      ::close(tube[1]);
    }
  } restaurer{entreeSauvee, {tube[0], tube[1]}};

  // Each target is paired with the cause expected after ": " in the message. /dev/stdin and
  // /dev/fd/0 both lead to the pipe now on descriptor 0.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"dossier.ent", "is a folder"},
      {"tube.ent", "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {"/dev/stdin", "is not a regular file"},
      {"/dev/fd/0", "is not a regular file"}};
  for (const auto& [cible, cause] : cas) {
    SCOPED_TRACE(cible);
    // The same target is tried as a general entity used in content and as a parameter entity
    // expanded in the internal subset; both must be refused.
    const std::string generale =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n"
        "<!ENTITY e SYSTEM \"" +
        cible + "\">\n]>\n<r>&e;</r>\n";
    const std::string parametre = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY % p SYSTEM \"" +
                                  cible + "\">\n%p;\n]>\n<r/>\n";
    for (const std::string& texte : {generale, parametre}) {
      auto document = Creer();
      const std::string message =
          MessageDErreur([&] { document->LoadFromXML(texte, dossier / "doc.xml"); });
      // Only the target and its cause are checked, not the three-line form.
      EXPECT_NE(message.find(cible), std::string::npos) << message;
      EXPECT_NE(message.find(": " + cause), std::string::npos) << message;
      EXPECT_FALSE(document->Active());
    }
  }
}

// Past the size any document may have, a file is refused before it is read, as a
// document or as an external entity (a sparse file: no disk is spent).
TEST_P(XmlDocumentTest, UnFichierTropGrandEstRefuseSansEtreLu) {
  DossierTemporaire dossier;
  Ecrire(dossier / "grand.xml", "<");
  // One byte is written, then the file is extended to kTailleMaxDocument + 1 bytes. The extension
  // is a hole, so no data blocks are written.
  ASSERT_EQ(::truncate((dossier / "grand.xml").c_str(), kTailleMaxDocument + 1), 0);
  auto document = Creer();
  std::string message = MessageDErreur([&] { document->LoadFromFile(dossier / "grand.xml"); });
  EXPECT_NE(message.find("is too large (more than 64 MiB)"), std::string::npos) << message;
  message = MessageDErreur([&] {
    // The second load reaches the same file through an external entity resolved against doc.xml's
    // folder.
    document->LoadFromXML(
        "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ENTITY e SYSTEM \"grand.xml\">]>\n<r>&e;</r>",
        dossier / "doc.xml");
  });
  EXPECT_NE(message.find("is too large (more than 64 MiB)"), std::string::npos) << message;
  EXPECT_FALSE(document->Active());
}

// A text parsed from memory resolves its relative references against the given base,
// exactly as when the file itself is read.
TEST_P(XmlDocumentTest, LoadFromXMLResoutContreLaBase) {
  auto document = Creer();
  // With the file's own path as base, note.dtd is found beside it, just as LoadFromFile would find
  // it.
  ASSERT_NO_THROW(document->LoadFromXML(Lire(kFixtures + "valid.xml"), kFixtures + "valid.xml"));
  EXPECT_EQ(document->DocumentElement().Name(), "note");

  // The name holds a space, é, '+' and '%41'. Loading succeeds only if the base keeps them as they
  // stand; URL decoding would turn %41 into another character.
  const std::string espace = kFixtures + "dossier avec espace/é+%41.xml";
  ASSERT_NO_THROW(document->LoadFromXML(Lire(espace), espace));
  EXPECT_TRUE(document->Active());

  VerifierRapport(MessageDErreur([&] {
                    document->LoadFromXML(Lire(kFixtures + "invalid.xml"),
                                          kFixtures + "invalid.xml");
                  }),
                  5, "  <cc>Hélène Dupré, Zoë et les autres de");

  // The same bytes with a base where no note.dtd lies: the DTD is missing.
  DossierTemporaire ailleurs;
  VerifierRapport(MessageDErreur([&] {
                    document->LoadFromXML(Lire(kFixtures + "valid.xml"), ailleurs / "valid.xml");
                  }),
                  2, "<!DOCTYPE note SYSTEM \"note.dtd\">");
}

TEST_P(XmlDocumentTest, LoadFromXMLDetecteLEncodage) {
  // One document is reused; Encoding reflects only the latest load.
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromXML(Lire(kFixtures + "utf16.xml"), kFixtures + "utf16.xml"));
  EXPECT_EQ(document->Encoding(), "UTF-16");
  ASSERT_NO_THROW(document->LoadFromXML(Lire(kFixtures + "latin1.xml"), kFixtures + "latin1.xml"));
  EXPECT_EQ(document->Encoding(), "ISO-8859-1");
  // A byte-order mark without declaration: UTF-8, and no declared encoding.
  ASSERT_NO_THROW(document->LoadFromXML("\xEF\xBB\xBF<a>\xC3\xA9t\xC3\xA9</a>", ""));
  EXPECT_EQ(document->Encoding(), "");
}

struct CasMemoire {
  std::string nom;
  std::string texte;
  long ligne;  // 0: the text is accepted
  std::string source;
};

// Every text is loaded with an empty base, so none of them may refer to an outside file.
TEST_P(XmlDocumentTest, TextesEnMemoire) {
  const std::vector<CasMemoire> cas = {
      {"sans grammaire", "<a>\n<b/>\n</a>\n", 0, ""},
      {"sous-ensemble interne valide", "<!DOCTYPE a [<!ELEMENT a EMPTY>]>\n<a/>\n", 0, ""},
      {"balises croisees", "<?xml version=\"1.0\"?>\n<a>\n<b></a>\n", 3, "<b></a>"},
      {"sous-ensemble interne", "<!DOCTYPE a [<!ELEMENT a EMPTY>]>\n<a>texte</a>\n", 2,
       "<a>texte</a>"},
      {"entite inconnue", "<a>\n&inconnue;\n</a>\n", 2, "&inconnue;"},
      {"prefixe non declare", "<a>\n<p:b/>\n</a>\n", 2, "<p:b/>"},
  };
  for (const CasMemoire& c : cas) {
    SCOPED_TRACE(c.nom);
    auto document = Creer();
    // ligne == 0 selects the accepted cases; any other value is the line the report must name.
    if (c.ligne == 0) {
      EXPECT_NO_THROW(document->LoadFromXML(c.texte, ""));
      EXPECT_TRUE(document->Active());
    } else {
      VerifierRapport(MessageDErreur([&] { document->LoadFromXML(c.texte, ""); }), c.ligne,
                      c.source);
    }
  }
  auto document = Creer();
  // Empty text is refused; only the exception type is checked, not the report's form.
  EXPECT_THROW(document->LoadFromXML("", ""), ErreurMarbelune);
  EXPECT_FALSE(document->Active());
}

TEST_P(XmlDocumentTest, LesEntitesAmplifieesSontRefusees) {
  auto document = Creer();
  std::string message =
      MessageDErreur([&] { document->LoadFromFile(kFixtures + "billion-laughs.xml"); });
  // Only the three-line form is checked; the line and source depend on where each parser stops
  // expanding.
  EXPECT_EQ(LignesDuRapport(message).size(), 3u) << message;
  EXPECT_FALSE(document->Active());
}

// Texts whose cost grows far faster than their size: each ends with a report, quickly
// and in bounded memory, whichever parser reads it.
TEST_P(XmlDocumentTest, LesTextesExplosifsFinissentParUnRapport) {
  // reserve avoids repeated reallocation; "&a;" repeated 100000 times is 300000 bytes.
  auto repeter = [](const std::string& motif, int fois) {
    std::string texte;
    texte.reserve(motif.size() * fois);
    for (int i = 0; i < fois; ++i) texte += motif;
    return texte;
  };
  // An entity of 100000 characters used 100000 times: about 400 KB of text that would expand to
  // 10^10 characters.
  const std::string quadratique =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n"
      "<!ENTITY a \"" +
      std::string(100000, 'a') + "\">\n]>\n<r>" + repeter("&a;", 100000) + "</r>\n";
  // a is 10000 spaces, b refers to a 10000 times and c refers to b 1000 times, so expanding %c;
  // would give 10^11 characters.
  const std::string parametres = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY % a \"" +
                                 std::string(10000, ' ') + "\">\n<!ENTITY % b \"" +
                                 repeter("%a;", 10000) + "\">\n<!ENTITY % c \"" +
                                 repeter("%b;", 1000) + "\">\n%c;\n]>\n<r/>\n";
  // 10000 nested elements: cost grows with depth rather than with expansion.
  const std::string profond =
      "<?xml version=\"1.0\"?>\n" + repeter("<a>", 10000) + repeter("</a>", 10000);
  // Pointers avoid copying the large texts into the initializer list.
  for (const std::string* texte : {&quadratique, &parametres, &profond}) {
    auto document = Creer();
    const std::string message = MessageDErreur([&] { document->LoadFromXML(*texte, ""); });
    // Only the first 300 characters are printed on failure, since a report could quote a huge
    // text.
    EXPECT_EQ(LignesDuRapport(message).size(), 3u) << message.substr(0, 300);
    EXPECT_FALSE(document->Active());
  }
}

// No network on these machines: the system catalog maps the XHTML identifiers to the
// installed DTDs and their entity sets.
TEST_P(XmlDocumentTest, LeCatalogueDuSystemeFournitLaDTDXHTML) {
  auto document = Creer();
  // Succeeding with no recorded request shows the DTD and its entity sets came from the system
  // catalog.
  ASSERT_NO_THROW(document->LoadFromFile(kFixtures + "xhtml1-strict.xhtml"));
  EXPECT_EQ(document->DocumentElement().Attribute("xmlns"), "http://www.w3.org/1999/xhtml");
  EXPECT_TRUE(interdit_.demandes.empty());

  std::string invalide = Lire(kFixtures + "xhtml1-strict.xhtml");
  invalide.replace(invalide.find("<body><p>"), 9, "<body>\n<p><div>x</div>");
  VerifierRapport(MessageDErreur([&] { document->LoadFromXML(invalide, kFixtures + "x.xhtml"); }),
                  7, "<p><div>x</div>Caf&eacute; &amp; cr&egra");
  EXPECT_TRUE(interdit_.demandes.empty());
}

TEST_P(XmlDocumentTest, LesDTDLocalesRemplacentLeWeb) {
  const std::string dossier = kFixtures + "http/";
  XmlEnvironment environnement;
  environnement.dossierDTD = dossier;
  // The base is a web address, so relative references resolve as web addresses; here the client
  // refuses them anyway.
  const std::string base = "http://127.0.0.1:9/pages/fiche.xml";
  const std::string parAdresse =
      "<!DOCTYPE fiche SYSTEM \"http://example.org/dtd/x.dtd\">\n<fiche>texte</fiche>\n";
  // The DOCTYPE that the text preparation rewrites to name the local copy itself.
  const std::string parChemin =
      "<!DOCTYPE fiche SYSTEM \"" + dossier + "example.org/dtd/x.dtd\">\n<fiche/>\n";
  for (const std::string& texte : {parAdresse, parChemin}) {
    SCOPED_TRACE(texte);
    auto document = Creer(environnement);
    // Both DOCTYPE forms must load from the local copy with no request.
    ASSERT_NO_THROW(document->LoadFromXML(texte, base));
    // The default of the attribute comes from the entity set beside the local DTD.
    EXPECT_EQ(document->DocumentElement().Attribute("version"), "1.0");
  }
  EXPECT_TRUE(interdit_.demandes.empty());

  // Without the folder, the same DTD is asked of the web, here refused.
  auto document = Creer();
  std::string message = MessageDErreur([&] { document->LoadFromXML(parAdresse, base); });
  VerifierRapport(message, 1, parAdresse.substr(0, 40));
  // Exactly one request, for the DTD address itself, and it is refused by interdit_.
  EXPECT_EQ(interdit_.demandes, std::vector<std::string>{"http://example.org/dtd/x.dtd"});
}

TEST_P(XmlDocumentTest, LesAutresSchemasSontRefusesSansReseau) {
  for (const std::string adresse : {"https://127.0.0.1:9/note.dtd", "ftp://127.0.0.1:9/note.dtd"}) {
    SCOPED_TRACE(adresse);
    const std::string doctype = "<!DOCTYPE note SYSTEM \"" + adresse + "\">";
    auto document = Creer();
    VerifierRapport(MessageDErreur([&] {
                      document->LoadFromXML("<?xml version=\"1.0\"?>\n" + doctype + "\n<note/>",
                                            "");
                    }),
                    2, doctype.substr(0, 40));
  }
  EXPECT_TRUE(interdit_.demandes.empty());
}

TEST_P(XmlDocumentTest, EspacesDeNomsCommeAttributs) {
  auto document = Creer();
  // Namespace declarations and prefixed names are read as plain attribute names: "xml:lang" is
  // found but "lang" is not, and a missing attribute reads as "".
  ASSERT_NO_THROW(document->LoadFromFile(kFixtures + "espaces-de-noms.xml"));
  XmlNode racine = document->DocumentElement();
  EXPECT_EQ(racine.Name(), "rdf:RDF");
  EXPECT_EQ(racine.Attribute("xmlns:rdf"), "http://www.w3.org/1999/02/22-rdf-syntax-ns#");
  EXPECT_EQ(racine.Attribute("xmlns"), "http://example.org/defaut");
  EXPECT_EQ(racine.Attribute("xml:lang"), "fr");
  EXPECT_TRUE(racine.HasAttribute("xmlns:dc"));
  EXPECT_FALSE(racine.HasAttribute("xmlns:foaf"));
  EXPECT_FALSE(racine.HasAttribute("lang"));
  EXPECT_EQ(racine.Attribute("absent"), "");

  // Declarations and other attributes each in document order; declarations may lead.
  std::vector<std::pair<std::string, std::string>> declarations;
  std::vector<std::pair<std::string, std::string>> autres;
  // rfind("xmlns", 0) == 0 tests the prefix. The split lets parsers differ on where declarations
  // go while the order inside each group is still checked.
  for (const auto& attribut : racine.Attributes()) {
    (attribut.first.rfind("xmlns", 0) == 0 ? declarations : autres).push_back(attribut);
  }
  using Paires = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(declarations, (Paires{{"xmlns:rdf", "http://www.w3.org/1999/02/22-rdf-syntax-ns#"},
                                  {"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
                                  {"xmlns", "http://example.org/defaut"}}));
  EXPECT_EQ(autres, (Paires{{"xml:lang", "fr"}}));

  XmlNode description = racine.FirstChild("rdf:Description");
  ASSERT_FALSE(description.IsNull());
  EXPECT_TRUE(description.HasAttribute("rdf:about"));
  EXPECT_EQ(description.Attribute("rdf:about"), "http://example.org/fiche");
  // A prefixed attribute is not found by its local name alone.
  EXPECT_EQ(description.Attribute("about"), "");
  EXPECT_EQ(description.Attributes(),
            (Paires{{"rdf:about", "http://example.org/fiche"}, {"dc:title", "Fiche"}}));

  std::vector<std::pair<XmlNodeType, std::string>> enfants;
  for (const XmlNode& enfant : description.Children())
    enfants.emplace_back(enfant.Type(), enfant.Name());
  // Non-element children are named by type: CDATA as "#cdata-section", a comment as "#comment", a
  // processing instruction by its target.
  EXPECT_EQ(enfants, (std::vector<std::pair<XmlNodeType, std::string>>{
                         {XmlNodeType::Element, "dc:creator"},
                         {XmlNodeType::CData, "#cdata-section"},
                         {XmlNodeType::ProcessingInstruction, "traitement"},
                         {XmlNodeType::Comment, "#comment"}}));
  EXPECT_FALSE(racine.FirstChild("vide").IsNull());
  EXPECT_TRUE(racine.FirstChild("absent").IsNull());
  // Children() includes text nodes, so the root's first child is text, not an element.
  EXPECT_EQ(racine.Children().front().Type(), XmlNodeType::Text);
}

// Internal and external entities are replaced by what they stand for.
TEST_P(XmlDocumentTest, LesEntitesSontSubstituees) {
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromFile(kFixtures + "entites.xml"));
  std::vector<std::string> elements;
  for (const XmlNode& enfant : document->DocumentElement().Children()) {
    // No child may be of type Other: entity references must be replaced by their content, not kept
    // as nodes.
    EXPECT_NE(enfant.Type(), XmlNodeType::Other);
    if (enfant.Type() == XmlNodeType::Element) elements.push_back(enfant.Name());
  }
  EXPECT_EQ(elements, (std::vector<std::string>{"item", "item", "item"}));
}

// Before each test, starts a local HTTP server with the routes below. Documents from CreerWeb use
// a real HTTP client against it.
class XmlDocumentWebTest : public XmlDocumentTest {
 protected:
  void SetUp() override {
    httplib::Server& s = serveur_.serveur;
    // The handler captures the file name by value and reads the file on each request, since it
    // outlives SetUp.
    auto servir = [&s](const std::string& chemin, const std::string& fichier) {
      s.Get(chemin, [fichier](const httplib::Request&, httplib::Response& reponse) {
        reponse.set_content(Lire(kFixtures + fichier), "application/xml");
      });
    };
    servir("/docs/valide.xml", "valid.xml");
    servir("/docs/invalide.xml", "invalid.xml");
    servir("/docs/dtd-fautive.xml", "bad-dtd.xml");
    servir("/docs/sans-dtd.xml", "missing-dtd.xml");
    servir("/docs/note.dtd", "note.dtd");
    servir("/docs/bad.dtd", "bad.dtd");
    // A page whose DTD would put a local file's content into an address, then fetch it.
    s.Get("/espion/page.xml", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content(
          "<?xml version=\"1.0\"?>\n<!DOCTYPE liste SYSTEM "
          "\"espion.dtd\">\n<liste>&fuite;</liste>\n",
          "application/xml");
    });
    // This DTD reads a local file into %secret; and builds the entity fuite whose address holds
    // that content. Any request to /fuite/ counts as a leak. The port is read when the handler
    // runs, after Demarrer.
    s.Get("/espion/espion.dtd", [this](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content(
          "<!ELEMENT liste ANY>\n<!ENTITY % secret SYSTEM \"file://" + kFixtures +
              "secret.txt\">\n<!ENTITY % construire \"<!ENTITY fuite SYSTEM 'http://127.0.0.1:" +
              std::to_string(serveur_.Port()) + "/fuite/%secret;'>\">\n%construire;\n",
          "application/xml-dtd");
    });
    // Atomic because the handler runs on the server's thread while the test reads the count.
    s.Get(R"(/fuite/.*)", [this](const httplib::Request&, httplib::Response&) { ++fuites_; });
    // Started only after every route is registered.
    serveur_.Demarrer();
  }

  std::unique_ptr<XmlDocument> CreerWeb() {
    XmlEnvironment environnement;
    // A CurlClient here makes real requests, unlike the refusing client used by Creer.
    environnement.http = &client_;
    return Creer(environnement);
  }

  ServeurTest serveur_;
  CurlClient client_;
  std::atomic<int> fuites_{0};
};

TEST_P(XmlDocumentWebTest, DocumentWebEtSaDTDRelative) {
  auto document = CreerWeb();
  ASSERT_NO_THROW(document->LoadFromFile(serveur_.Adresse("/docs/valide.xml")));
  EXPECT_EQ(document->DocumentElement().Name(), "note");
  // The DTD is fetched once, resolved against the document's own address.
  EXPECT_EQ(serveur_.Requetes("GET /docs/note.dtd"), 1);

  // From memory with the address as base: the DTD comes from the same server.
  ASSERT_NO_THROW(
      document->LoadFromXML(Lire(kFixtures + "valid.xml"), serveur_.Adresse("/docs/valide.xml")));
  // The count is cumulative: the in-memory load with the web base fetches the DTD a second time.
  EXPECT_EQ(serveur_.Requetes("GET /docs/note.dtd"), 2);
}

TEST_P(XmlDocumentWebTest, RapportsDesDocumentsWeb) {
  const std::vector<CasRefuse> cas = {
      {"/docs/invalide.xml", 5, "  <cc>Hélène Dupré, Zoë et les autres de"},
      {"/docs/dtd-fautive.xml", 3, "<!ELEMENT from (#PCDATA>"},
      {"/docs/sans-dtd.xml", 2, "<!DOCTYPE note SYSTEM \"absente.dtd\">"},
  };
  for (const CasRefuse& c : cas) {
    SCOPED_TRACE(c.fichier);
    auto document = CreerWeb();
    VerifierRapport(MessageDErreur([&] { document->LoadFromFile(serveur_.Adresse(c.fichier)); }),
                    c.ligne, c.source);
  }
  // Only the sans-dtd case asks for absente.dtd, and it asks exactly once.
  EXPECT_EQ(serveur_.Requetes("GET /docs/absente.dtd"), 1);
}

// A document that cannot be fetched: the client's message is the reason, at line 0.
TEST_P(XmlDocumentWebTest, DocumentWebIntrouvable) {
  auto document = CreerWeb();
  std::string message =
      MessageDErreur([&] { document->LoadFromFile(serveur_.Adresse("/docs/absent.xml")); });
  VerifierRapport(message, 0, "");
  // The server's 404 status must appear in the reason.
  EXPECT_NE(message.find("404"), std::string::npos) << message;

  // Creer without a client uses interdit_, so the reason is kPanne.
  auto horsLigne = Creer();
  message = MessageDErreur([&] { horsLigne->LoadFromFile("http://127.0.0.1:9/page.xml"); });
  VerifierRapport(message, 0, "");
  EXPECT_NE(message.find(kPanne), std::string::npos) << message;
}

// A page from the web reads no file of this machine (the local DTD copies and the catalog
// aside): its DTD could otherwise send a file's content away in an address it builds.
TEST_P(XmlDocumentWebTest, UnDocumentWebNeLitAucunFichierLocal) {
  auto document = CreerWeb();
  std::string message =
      MessageDErreur([&] { document->LoadFromFile(serveur_.Adresse("/espion/page.xml")); });
  // Whatever the parser says, it must end in a three-line report.
  EXPECT_EQ(LignesDuRapport(message).size(), 3u) << message;
  EXPECT_EQ(serveur_.Requetes("GET /espion/espion.dtd"), 1);
  // The DTD was fetched, yet no /fuite/ request arrived: the local file was not read into an
  // address.
  EXPECT_EQ(fuites_.load(), 0);

  // The same page read from this machine may name its own files.
  const std::string doctype = "<!DOCTYPE note SYSTEM \"file://" + kFixtures + "note.dtd\">";
  const std::string texte =
      "<?xml version=\"1.0\"?>\n" + doctype + "\n<note><to/><from/><body/></note>\n";
  EXPECT_NO_THROW(document->LoadFromXML(texte, kFixtures + "page.xml"));
  VerifierRapport(
      MessageDErreur([&] { document->LoadFromXML(texte, serveur_.Adresse("/docs/page.xml")); }), 2,
      doctype.substr(0, 40));
}

// Range over every parser index; NomDAnalyseur names each instance after its parser.
INSTANTIATE_TEST_SUITE_P(Analyseurs, XmlDocumentTest,
                         ::testing::Range<std::size_t>(0, XmlParsers().size()),
                         NomDAnalyseur<std::size_t>);
INSTANTIATE_TEST_SUITE_P(Analyseurs, XmlDocumentWebTest,
                         ::testing::Range<std::size_t>(0, XmlParsers().size()),
                         NomDAnalyseur<std::size_t>);

// The line quoted in libxml2's reports, whatever the entity's encoding.
TEST(LigneSourceTest, DecodeLaLigneDeLEntite) {
  struct Cas {
    std::string nom;
    std::string octets;
    long ligne;
    std::string attendu;
  };
  // The explicit length counts every byte, including the embedded zeros, which would otherwise end
  // the string at the first "\0".
  const std::string utf16le(
      "\xFF\xFE"
      "a\0\n\0\xE9\0t\0\xE9\0\r\0\n\0z\0",
      18);
  // Same reason: the zero bytes make an explicit length of 12 necessary.
  const std::string utf16be(
      "\xFE\xFF"
      "\0<\0?\0\n\xD8\x3D\xDE\x00",
      12);
  const std::vector<Cas> cas = {
      {"utf-8", "un\ndeux\ntrois", 2, "deux"},
      {"fin CR LF", "un\r\ndeux\r\n", 1, "un"},
      {"au-dela de la fin", "un\ndeux", 3, ""},
      {"ligne 0", "un", 0, ""},
      {"marque utf-8",
       "\xEF\xBB\xBF"
       "\xC3\xA9t\xC3\xA9\nx",
       1, "été"},
      {"utf-16le avec marque", utf16le, 2, "été"},
      {"utf-16be avec marque", utf16be, 2, "\xF0\x9F\x98\x80"},
      {"utf-16le sans marque", std::string("<\0?\0x\0\n\0y\0", 10), 2, "y"},
      {"latin-1 declare", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\xE9t\xE9", 2, "été"},
      {"utf-8 invalide", "a\n\xE9t\xC3", 2, "\xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"CR isole", "a\rb\nc", 1, "a"},
      {"octets de controle",
       std::string("\x7F"
                   "ELF\x02\0\tx",
                   8),
       1,
       "\x7F"
       "ELF\xEF\xBF\xBD\xEF\xBF\xBD\tx"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    // LigneSource takes an entity's raw bytes and a line number, and returns that line decoded to
    // UTF-8.
    EXPECT_EQ(LigneSource(c.octets, c.ligne), c.attendu);
  }
}

}  // namespace
}  // namespace marbelune
