// Tests of the file system helpers, each in a fresh temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include "validation/Erreur.h"
#include "validation/Fichiers.h"

using namespace marbelune;
namespace fs = std::filesystem;

namespace {

class FichiersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique name into the string in place, which is why the mutable data()
    // buffer is passed, and it creates the folder itself. The ASSERT stops the test before any
    // file is written if that fails.
    std::string modele = (fs::temp_directory_path() / "marbelune-fichiers-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    dossier_ = modele;
  }
  void TearDown() override {
    std::error_code ignore;
    // Errors while removing are ignored, so cleanup never turns a passed test into a failure;
    // remove_all deletes the links the tests create, not their targets.
    fs::remove_all(dossier_, ignore);
  }

  // Every test works through this, so no test touches a path outside its own folder except
  // /dev/zero.
  std::string Chemin(const std::string& nom) const { return (dossier_ / nom).string(); }

  // Binary and trunc write the bytes exactly and drop any earlier content. The stream is closed
  // when the function returns, so the file is complete before the caller reads it.
  std::string Ecrire(const std::string& nom, const std::string& octets) const {
    const std::string chemin = Chemin(nom);
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux << octets;
    return chemin;
  }

  // Reads with the standard library rather than LireOctets, so the checks on what EcrireLignes
  // wrote do not rely on the reader under test.
  static std::string Contenu(const std::string& chemin) {
    std::ifstream flux(chemin, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
  }

  fs::path dossier_;
};

// Runs `action` on another thread; if it has not ended after two seconds it is
// taken as blocked on the FIFO, which is then opened for writing so it returns.
template <typename Action>
bool FinitSansBloquer(const std::string& fifo, Action action) {
  // launch::async forces a real thread; with deferred launch, wait_for would report deferred and
  // never show progress.
  auto fin = std::async(std::launch::async, action);
  if (fin.wait_for(std::chrono::seconds(2)) == std::future_status::ready) return true;
  // On Linux, opening the FIFO read-write returns at once and gives a blocked open of the other
  // end its counterpart, so the action can end.
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  // Waits for the thread before returning, because the action holds references to the caller's
  // locals.
  fin.wait();
  return false;
}

// Returns the text of the ErreurMarbelune thrown by LireOctets. If nothing is thrown, it records a
// non-fatal failure and returns "", so the caller's text checks fail as well.
std::string MessageDe(const std::string& chemin) {
  try {
    LireOctets(chemin);
  } catch (const ErreurMarbelune& erreur) {
    return erreur.what();
  }
  ADD_FAILURE() << "LireOctets aurait dû échouer sur " << chemin;
  return {};
}

}  // namespace

// LF, CR LF and a lone CR each end a line, and a final line end adds no empty line. For example,
// "a\r\r\nb": the first CR ends "a", the following CR LF ends an empty line, and "b" is the last
// line.
TEST(DecouperLignes, Table) {
  struct Cas {
    std::string texte;
    std::vector<std::string> lignes;
  };
  const std::vector<Cas> cas = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"\r\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\n", {"a", ""}},
      {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},  // LF then CR: two line ends, not one
      {"a\r\r\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
      {" x \t\r\n", {" x \t"}},  // lines are kept whole, blanks included
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const Cas& c : cas) EXPECT_EQ(DecouperLignes(c.texte), c.lignes) << "texte : " << c.texte;
}

TEST_F(FichiersTest, LireOctetsGardeTousLesOctets) {
  // The explicit length 7 keeps the two NULs. The CR LF and 0xFF bytes would be altered or cut by
  // text-mode or C-string reading.
  const std::string octets("a\0b\r\n\xff\0", 7);
  EXPECT_EQ(LireOctets(Ecrire("binaire.dat", octets)), octets);
  EXPECT_EQ(LireOctets(Ecrire("vide.txt", "")), "");
}

TEST_F(FichiersTest, LireOctetsDUnGrosFichier) {
  std::string octets;
  // A 251-byte cycle is not aligned with power-of-two chunk sizes, so a lost or repeated chunk
  // changes the content.
  for (int i = 0; i < 300000; ++i) octets += static_cast<char>(i % 251);
  EXPECT_EQ(LireOctets(Ecrire("gros.dat", octets)), octets);
}

// Sparse files: the size is what matters, not the disk it takes.
TEST_F(FichiersTest, LireOctetsSArreteALaTailleMaximale) {
  const std::string limite = Chemin("limite.xml");
  const std::string au_dela = Chemin("au-dela.xml");
  // truncate extends the one-byte file with a hole: the file reports its full size but takes
  // almost no disk.
  ASSERT_EQ(::truncate(Ecrire("limite.xml", "<").c_str(), kTailleMaxDocument), 0);
  ASSERT_EQ(::truncate(Ecrire("au-dela.xml", "<").c_str(), kTailleMaxDocument + 1), 0);
  // Exactly kTailleMaxDocument bytes are accepted; one more is refused with a message naming the
  // path.
  EXPECT_EQ(LireOctets(limite).size(), kTailleMaxDocument);
  EXPECT_EQ(MessageDe(au_dela), "Impossible de lire le fichier \"" + au_dela +
                                    "\" : Fichier trop volumineux (plus de 64 Mo)");
  // A list may be larger than a document.
  EXPECT_EQ(LireOctets(au_dela, kTailleMaxListe).size(), kTailleMaxDocument + 1);
  // The file is "<" followed by zeros and has no line end, so it gives one line.
  EXPECT_EQ(LireLignes(au_dela, kTailleMaxListe).size(), 1U);
}

TEST_F(FichiersTest, FichierManquantDonneLeMessageDuSysteme) {
  const std::string chemin = Chemin("absent.xml");
  const std::string message = MessageDe(chemin);
  EXPECT_NE(message.find(chemin), std::string::npos) << message;
  // The expected text comes from generic_category, so the test follows the platform's wording for
  // ENOENT.
  EXPECT_NE(message.find(std::generic_category().message(ENOENT)), std::string::npos) << message;
  EXPECT_THROW(LireLignes(chemin), ErreurMarbelune);
}

TEST_F(FichiersTest, DossierDonneUneErreurEtNonUnTexteVide) {
  const std::string message = MessageDe(dossier_.string());
  EXPECT_NE(message.find(std::generic_category().message(EISDIR)), std::string::npos) << message;
}

// Opening a FIFO for reading or writing can wait for the other end, so each call runs under
// FinitSansBloquer; a false result means the call blocked.
TEST_F(FichiersTest, FifoNeBloquePas) {
  const std::string fifo = Chemin("tube");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  // A FIFO is not a folder, so it "exists" as a file; reading it is refused at once.
  EXPECT_TRUE(FichierExiste(fifo));
  EXPECT_FALSE(DossierExiste(fifo));

  std::string message;
  ASSERT_TRUE(FinitSansBloquer(fifo, [&] { message = MessageDe(fifo); }));
  EXPECT_NE(message.find("Le fichier n'est pas un fichier ordinaire"), std::string::npos)
      << message;

  // Starts true, so false proves that EcrireLignes ran and reported its failure.
  bool ecrit = true;
  ASSERT_TRUE(FinitSansBloquer(fifo, [&] { ecrit = EcrireLignes(fifo, {"x"}); }));
  EXPECT_FALSE(ecrit);
}

TEST_F(FichiersTest, PeripheriqueRefuse) {
  // /dev/zero is a character device that never ends, so reading it without the type check would
  // grow until the size limit.
  if (!FichierExiste("/dev/zero")) GTEST_SKIP() << "pas de /dev/zero";
  EXPECT_NE(MessageDe("/dev/zero").find("Le fichier n'est pas un fichier ordinaire"),
            std::string::npos);
}

TEST_F(FichiersTest, ExistenceDeFichiersEtDeDossiers) {
  const std::string fichier = Ecrire("page.html", "x");
  const std::string lien = Chemin("lien.html");
  const std::string lienCasse = Chemin("casse.html");
  fs::create_symlink(fichier, lien);
  fs::create_symlink(Chemin("nulle-part"), lienCasse);
  fs::create_directory(Chemin("sous"));

  struct Cas {
    std::string chemin;
    bool fichier;
    bool dossier;
  };
  // A link to a file counts as that file and a broken link as nothing. A trailing slash still
  // names the folder, and "" is neither file nor folder.
  const std::vector<Cas> cas = {
      {fichier, true, false},
      {lien, true, false},
      {lienCasse, false, false},
      {Chemin("sous"), false, true},
      {Chemin("sous/"), false, true},
      {Chemin("absent"), false, false},
      {"", false, false},
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(FichierExiste(c.chemin), c.fichier) << c.chemin;
    EXPECT_EQ(DossierExiste(c.chemin), c.dossier) << c.chemin;
  }
}

TEST_F(FichiersTest, EcrireLignesTermineChaqueLigneParCrLfEtRemplace) {
  // The file first holds 1000 bytes, so the expected content shows that the write truncates rather
  // than overwriting in place.
  const std::string chemin = Ecrire("debug.txt", std::string(1000, 'z'));
  // Every line ends with CR LF, the last and the empty one included, and byte 0xE9 passes through
  // unchanged.
  ASSERT_TRUE(EcrireLignes(chemin, {"un", "", "trois \xE9"}));
  EXPECT_EQ(Contenu(chemin), "un\r\n\r\ntrois \xE9\r\n");
  EXPECT_EQ(LireLignes(chemin), (std::vector<std::string>{"un", "", "trois \xE9"}));

  // An empty list leaves an empty file, not a lone CR LF.
  ASSERT_TRUE(EcrireLignes(chemin, {}));
  EXPECT_EQ(Contenu(chemin), "");
}

TEST_F(FichiersTest, EcrireLignesEchoueSansException) {
  EXPECT_FALSE(EcrireLignes(Chemin("absent/debug.txt"), {"x"}));
  // A missing parent folder and a path that is a folder both give false rather than an exception.
  EXPECT_FALSE(EcrireLignes(dossier_.string(), {"x"}));
}

TEST(CheminAbsolu, Table) {
  struct Cas {
    std::string chemin;
    std::string dossier;
    std::string attendu;
  };
  // Dot segments are resolved on the text alone. An absolute path ignores dossier, ".." above the
  // root stays at the root, and a trailing slash is kept. For example, "../x.xml" in "/d/e"
  // becomes "/d/e/../x.xml", which resolves to "/d/x.xml".
  const std::vector<Cas> cas = {
      {"x.xml", "/d/e", "/d/e/x.xml"},
      {"x.xml", "/d/e/", "/d/e/x.xml"},
      {"../x.xml", "/d/e", "/d/x.xml"},
      {"./a/./b.xml", "/d", "/d/a/b.xml"},
      {"a/..", "/d", "/d"},
      {".", "/d/e", "/d/e"},
      {"sous/", "/d", "/d/sous/"},
      {"/abs/../y.xml", "/d", "/y.xml"},
      {"/abs/./y.xml", "/d", "/abs/y.xml"},
      {"../../../x", "/d", "/x"},
      {"", "/d", ""},  // an empty line of a list stays empty
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(CheminAbsolu(c.chemin, c.dossier), c.attendu) << c.chemin << " dans " << c.dossier;
  }
}

TEST(CheminProgramme, EstLeCheminReelDuProgrammeDeTest) {
  const std::string chemin = CheminProgramme();
  ASSERT_FALSE(chemin.empty());
  EXPECT_EQ(chemin.front(), '/');
  EXPECT_TRUE(FichierExiste(chemin));
  EXPECT_EQ(fs::path(chemin).filename(), "marbelune_tests");
  // Equality with canonical shows that links and dot segments are already resolved in the path
  // returned.
  EXPECT_EQ(fs::canonical(chemin).string(), chemin);
}
