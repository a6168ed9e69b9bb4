// Tests of the verdict on one link: the target built from the value, the wording of
// the verdict, and values or targets that must neither crash nor block.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "core/BancLiens.h"
#include "http/CurlClient.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Utilitaires.h"

using namespace marbelune;

namespace {

// A verdict message is written alone, or after a CRLF when the caller's message already holds
// text, as FormulationDuVerdict shows.
const std::string kLangueDifferente = "hreflang différent de la langue du document pointé.";
const std::string kAncreIntrouvable = "Ancre introuvable.";
const std::string kInvalideAvecRequete =
    "Le fichier pointé n'est pas en XHTML valide. Vérification de l'ancre impossible.";
const std::string kInvalideSansRequete =
    "Erreur indéterminée. Le fichier pointé n'est pas en XHTML valide.";
const std::string kAdresseInvalide = "Adresse invalide.";

// Counts UTF-8 characters by skipping continuation bytes of the form 10xxxxxx; é is C3 A9, and A9
// & C0 is 80, so it counts once.
std::size_t Caracteres(const std::string& texte) {
  std::size_t n = 0;
  for (const char c : texte) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

class VerifierLienTest : public BancLiens {
 protected:
  // courant_ stands for the document holding the link, already examined and found; tests add
  // EtatDistant to it to treat that document as a web one.
  void SetUp() override {
    BancLiens::SetUp();
    courant_ = std::make_unique<TXHTMLResume>(*validateur_);
    courant_->Etat = EtatExamine | EtatTrouve;
  }
  void TearDown() override {
    // Released before the base tears down, in the reverse of SetUp's order.
    courant_.reset();
    BancLiens::TearDown();
  }

  // The link `valeur` of a document in `dossier`; the verdict and the message.
  bool Lien(const std::string& dossier, const std::string& valeur, std::string& message,
            int versDocument = 1, const std::string& hreflang = "",
            const std::string& nomCourant = "page.html") {
    // versDocument is narrowed to one byte; in a local folder, 0 keeps the fragment and query in
    // the target, as for logo.png#x, while 1 cuts them off.
    return validateur_->VerifierLien(dossier, nomCourant, valeur, hreflang,
                                     static_cast<std::uint8_t>(versDocument), *courant_, *liste_,
                                     message);
  }

  std::unique_ptr<TXHTMLResume> courant_;
};

TEST_F(VerifierLienTest, LongueurDesMessages) {
  // Lengths in characters, not bytes, so each accented letter counts once.
  EXPECT_EQ(Caracteres(kLangueDifferente), 51u);
  EXPECT_EQ(Caracteres(kAncreIntrouvable), 18u);
  EXPECT_EQ(Caracteres(kInvalideAvecRequete), 80u);
  EXPECT_EQ(Caracteres(kInvalideSansRequete), 65u);
  EXPECT_EQ(Caracteres(kAdresseInvalide), 17u);
}

// How the target's address is built, read from what the examination shows.
TEST_F(VerifierLienTest, ConstructionDeLaCible) {
  DemarrerServeur();
  const std::string w = serveur_.Adresse("");  // "http://127.0.0.1:port/" without its "/"
  // hote is the scheme, host and port with no trailing slash, so hote + "/b.html" is a full
  // address.
  const std::string hote = w.substr(0, w.size() - 1);
  struct Cas {
    std::string dossier;
    std::string nomCourant;
    std::string valeur;
    int versDocument;
    bool web;
    std::string cible;
    bool absolu;
  };
  // Local cases resolve dot segments, read backslashes as separators and send root-relative values
  // to the drive's or share's root. Web cases sort the query, turning b=2&a=1 into a=1&b=2. A
  // value with a scheme or drive, or with a colon on the web, stays as written and is marked
  // absolute.
  const std::vector<Cas> cas = {
      {"/site/doc/", "page.html", "", 1, false, "/site/doc/page.html", false},
      {"/site/doc/", "page.html", "#", 1, false, "/site/doc/page.html", false},
      {"/site/doc/", "page.html", "#intro", 1, false, "/site/doc/page.html", false},
      {"/site/doc/", "page.html", "autre.html#", 1, false, "/site/doc/autre.html", false},
      {"/site/doc/", "page.html", "a.html?lang=fr", 1, false, "/site/doc/a.html", false},
      {"/site/doc/", "page.html", "?x=1#y", 1, false, "/site/doc/page.html", false},
      {"/site/doc/", "page.html", "../index.html", 1, false, "/site/index.html", false},
      {"/site/doc/", "page.html", "./a/./b.html", 1, false, "/site/doc/a/b.html", false},
      {"/site/doc/", "page.html", "..", 1, false, "/site/", false},
      {"/site/doc/", "page.html", "%00", 1, false, "/site/doc/%00", false},
      {"/site/doc/", "page.html", "sous\\a/b.html", 1, false, "/site/doc/sous/a/b.html", false},
      {"/site/doc/", "page.html", "/img/logo.png", 0, false, "/img/logo.png", false},
      {"/site/doc/", "page.html", "\\img\\logo.png", 0, false, "/img/logo.png", false},
      {"C:\\site\\doc\\", "page.html", "/img/logo.png", 0, false, "C:\\img\\logo.png", false},
      {"C:\\site\\doc\\", "page.html", "sous\\..\\a.html", 1, false, "C:\\site\\doc\\a.html",
       false},
      {"\\\\srv\\part\\doc\\", "page.html", "/img/logo.png", 0, false,
       "\\\\srv\\part\\img\\logo.png", false},
      {"/site/doc/", "page.html", "logo.png#x", 0, false, "/site/doc/logo.png#x", false},
      {"/site/doc/", "page.html", "a.html?b=1", 0, false, "/site/doc/a.html?b=1", false},
      {"/site/doc/", "page.html", "C:\\autre\\page.html#nulle", 1, false, "C:\\autre\\page.html",
       true},
      {"/site/doc/", "page.html", "mailto:x@exemple.fr", 1, false, "mailto:x@exemple.fr", true},
      {"/site/doc/", "page.html", hote + "/a/../b.html#x", 1, false, hote + "/b.html", true},
      {"/site/doc/", "", "", 1, false, "", true},
      {hote + "/dir/", "page.html", "page.php?b=2&a=1", 1, true, hote + "/dir/page.php?a=1&b=2",
       false},
      {hote + "/dir/", "page.html", "page.php?a=1&b=2", 1, true, hote + "/dir/page.php?a=1&b=2",
       false},
      {hote + "/dir/", "index.php", "?z=1&a=2#x", 1, true, hote + "/dir/index.php?a=2&z=1", false},
      {hote + "/dir/", "page.html", "/img/logo.png", 0, true, hote + "/img/logo.png", false},
      {hote + "/dir/", "page.html", "../haut.html", 1, true, hote + "/haut.html", false},
      {hote + "/dir/", "page.html", "page.php?t=12:30", 1, true, "page.php?t=12:30", true},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.dossier + " + " + c.valeur);
    // A fresh list per case, so Obtenir reads the summary this case made for its target.
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    frontEnd_.appels.clear();
    // The web flag on the current document selects between the local and the web cases.
    courant_->Etat = EtatExamine | EtatTrouve | (c.web ? EtatDistant : 0);
    std::string message;
    Lien(c.dossier, c.valeur, message, c.versDocument, "", c.nomCourant);
    EXPECT_EQ(DerniereCibleExaminee(), c.cible);
    // EtatAbsolu marks a target taken from the value as written rather than built from the folder;
    // the empty value with no current name is marked too.
    EXPECT_EQ((liste_->Obtenir(c.cible).Etat & EtatAbsolu) != 0, c.absolu);
  }
  // No absolute value reached the server.
  EXPECT_EQ(Requetes("HEAD /b.html") + Requetes("GET /b.html"), 0);
}

TEST_F(VerifierLienTest, FormulationDuVerdict) {
  // lisezmoi is not XML, yet a link to it without an anchor is satisfied.
  Ecrire("lisezmoi", "pas du XML <\n");
  struct Cas {
    std::string valeur;
    int versDocument;
    std::string hreflang;
    std::string avant;  // the caller's message beforehand
    bool resultat;
    std::string apres;
  };
  // A link passes or fails on its target, anchor and hreflang, and page.html passes with en but
  // fails with EN. A failure adds its message after the caller's text, while a success leaves that
  // text unchanged.
  const std::vector<Cas> cas = {
      {"page.html#top", 1, "", "", true, ""},
      {"page.html#TOP", 1, "en", "remarque", true, "remarque"},
      {"page.html", 1, "EN", "", false, kLangueDifferente},
      {"fr.html#intro", 1, "fr", "", false, kLangueDifferente},
      {"sanslangue.html#sec", 1, "fr", "", true, ""},
      {"page.html#nulle", 1, "", "", false, kAncreIntrouvable},
      {"page.html#nulle", 1, "", "code de langue", false, "code de langue\r\n" + kAncreIntrouvable},
      {"notes.txt#part", 1, "", "", false, kInvalideSansRequete},
      {"notes.txt?x=1#part", 1, "", "", false, kInvalideAvecRequete},
      {"notes.txt", 1, "", "", true, ""},
      {"lisezmoi", 1, "", "", true, ""},
      {"absent.html", 1, "", "", false, kAdresseInvalide},
      {"absent/", 1, "", "x", false, "x\r\n" + kAdresseInvalide},
      {"logo.png", 0, "", "", true, ""},
      {"logo.png#x", 0, "", "", false, kAdresseInvalide},
      {"sub/#ici", 1, "", "", true, ""},
      {"sub/#nulle", 1, "", "", false, kAncreIntrouvable},
      {"C:\\site\\page.html#nowhere", 1, "", "", true, ""},
      {"mailto:x@exemple.fr", 1, "fr", "", true, ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur);
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    std::string message = c.avant;
    // A fresh list per case, so no target's summary carries over from an earlier value.
    EXPECT_EQ(Lien(Site(), c.valeur, message, c.versDocument, c.hreflang), c.resultat);
    EXPECT_EQ(message, c.apres);
  }
}

TEST_F(VerifierLienTest, DeuxOrdresDeRequeteUnSeulResume) {
  DemarrerServeur();
  courant_->Etat |= EtatDistant;
  const std::string dossier = serveur_.Adresse("/site/");
  std::string message;
  // The two query orders normalise to one target, so a single summary and a single GET serve both
  // anchors.
  EXPECT_TRUE(Lien(dossier, "page.php?b=2&a=1#top", message));
  EXPECT_TRUE(Lien(dossier, "page.php?a=1&b=2#bas", message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(liste_->Taille(), 1u);
  EXPECT_EQ(Requetes("GET /site/page.php", 1), 1);
}

TEST_F(VerifierLienTest, LienVersLeDocumentCourant) {
  // The current document's summary is built and loaded by hand, with language fr, before any link
  // is checked.
  const std::string adresse = Ecrire("courant.html", PageAvecIds({"Intro"}, "fr"));
  validateur_->FichierCourant = adresse;
  TXHTMLResume& S = liste_->Obtenir(adresse);
  S.DocumentXML = validateur_->NouveauDocument();
  S.DocumentXML->LoadFromFile(adresse);
  S.Etat = EtatExamine | EtatTrouve;
  S.Langue = "fr";
  // Cleared here so the final check sees only what the link checks wrote.
  ViderTrace();
  struct Cas {
    std::string valeur;
    std::string hreflang;
    bool resultat;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {"", "", true, ""},
      {"#", "fr", true, ""},
      {"#", "de", false, kLangueDifferente},
      {"#intro", "", true, ""},
      {"#INTRO", "fr", true, ""},
      {"courant.html#intro", "", true, ""},
      {"#ailleurs", "", false, kAncreIntrouvable},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur + " " + c.hreflang);
    std::string message;
    EXPECT_EQ(validateur_->VerifierLien(Site(), "courant.html", c.valeur, c.hreflang, 1, S, *liste_,
                                        message),
              c.resultat);
    EXPECT_EQ(message, c.message);
  }
  // Links to the current document read the loaded summary: nothing is traced and no second summary
  // is added, and #INTRO finds the id Intro.
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(liste_->Taille(), 1u);
}

TEST_F(VerifierLienTest, ValeursDemesurees) {
  struct Cas {
    const char* nom;
    std::string valeur;
    std::string message;
  };
  const std::string longue(100000, 'a');
  const std::vector<Cas> cas = {
      {"valeur de 100 000 caractères", longue, kAdresseInvalide},
      {"ancre de 100 000 caractères", "page.html#" + longue, kAncreIntrouvable},
      {"requête de 100 000 caractères", "page.html?" + longue + "#top", ""},
      // Root-relative: every empty segment kept, the file system's root folder.
      {"100 000 séparateurs", std::string(100000, '/'), ""},
      {"100 000 deux-points", std::string(100000, ':'), ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    std::string message;
    // Each oversized value must return an ordinary verdict, satisfied exactly when no message is
    // expected.
    EXPECT_EQ(Lien(Site(), c.valeur, message), c.message.empty());
    EXPECT_EQ(message, c.message);
  }
  // Many parent segments stop at the first segment of the folder.
  liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
  std::string valeur;
  // 30 000 parent steps, far more than the folder's depth.
  for (int i = 0; i < 30000; ++i) valeur += "../";
  std::string message;
  const bool resultat = Lien(Site(), valeur + "page.html", message);
  const std::string cible = DerniereCibleExaminee();
  // The target must equal the normalised path, and the link passes exactly when that path is an
  // existing regular file.
  EXPECT_EQ(cible, NormaliserChemin(Site() + valeur + "page.html"));
  EXPECT_EQ(resultat, std::filesystem::is_regular_file(cible));
}

TEST_F(VerifierLienTest, RequeteWebDemesuree) {
  DemarrerServeur();
  courant_->Etat |= EtatDistant;
  std::string valeur = "page.php?";
  // Each pair adds five characters such as a3=1&, about 125 000 in all after page.php?.
  for (int i = 0; i < 25000; ++i) {
    valeur += 'a';
    valeur += std::to_string(i % 10);
    valeur += "=1&";
  }
  std::string message;
  // The server refuses an address this long; the link is simply not satisfied.
  EXPECT_FALSE(Lien(serveur_.Adresse("/site/"), valeur + "#top", message));
  EXPECT_EQ(message, kAdresseInvalide);
}

TEST_F(VerifierLienTest, AncreLimiteeA255Caracteres) {
  // Anchors are compared on their first 255 characters: 300 x match an id of 255 x, and 300 é
  // match an id of 510 bytes, which is 255 characters.
  const std::string ancre300(300, 'x');
  const std::string accents300 = [] {
    std::string t;
    for (int i = 0; i < 300; ++i) t += "é";
    return t;
  }();
  Ecrire("longue.html", PageAvecIds({ancre300.substr(0, 255), accents300.substr(0, 2 * 255)}));
  // entiere.html holds ids of 300 characters, which no anchor reaches, not even the same 300
  // characters or their first 255.
  Ecrire("entiere.html", PageAvecIds({ancre300, accents300}));
  struct Cas {
    std::string valeur;
    bool resultat;
  };
  const std::vector<Cas> cas = {
      {"longue.html#" + ancre300, true},
      {"longue.html#" + accents300, true},
      {"entiere.html#" + ancre300, false},
      {"entiere.html#" + accents300, false},
      {"entiere.html#" + ancre300.substr(0, 255), false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur.substr(0, 20));
    std::string message;
    EXPECT_EQ(Lien(Site(), c.valeur, message), c.resultat);
    EXPECT_EQ(message, c.resultat ? "" : kAncreIntrouvable);
  }
}

TEST_F(VerifierLienTest, OctetNulDansLaValeur) {
  // The system would see only the part before the NUL, a file that exists.
  Ecrire("a", PageAvecIds({"top"}));
  std::string message;
  // The length argument keeps the NUL inside the string, and the NUL makes the address invalid
  // instead of naming the file a.
  EXPECT_FALSE(Lien(Site(), std::string("a\0b.html", 8), message));
  EXPECT_EQ(message, kAdresseInvalide);
  message.clear();
  EXPECT_FALSE(Lien(Site(), std::string("sub\0/", 5), message));
  EXPECT_EQ(message, kAdresseInvalide);
}

// Runs `action` on another thread; if it has not ended after five seconds it is
// taken as blocked on `fifo`, which is then opened for writing so it returns.
template <typename Action>
bool FinitSansBloquer(const std::string& fifo, Action action) {
  // std::launch::async forces a thread of its own, so the wait below can time out.
  auto fin = std::async(std::launch::async, action);
  if (fin.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
  // On Linux, opening a FIFO with O_RDWR does not block and counts as a writer, which releases an
  // open or read stuck on it; closing it then gives end of file.
  const int fd = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  if (fd >= 0) ::close(fd);
  // Waits for the action to return so that nothing it captured by reference outlives it; the false
  // result then fails the caller's assertion.
  fin.wait();
  return false;
}

TEST_F(VerifierLienTest, FichiersSpeciauxSansBlocage) {
  const std::string fifo = Site("fifo.html");
  // A named pipe, so opening it to read waits until a writer comes.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Cas {
    std::string valeur;
    bool dtdLocales;
    std::string message;
  };
  // A character device read to its end would never end either. The special file
  // exists but is no document: an anchor in it cannot be found, a link without
  // anchor is satisfied.
  const std::vector<Cas> cas = {
      {"fifo.html#x", true, kInvalideSansRequete},
      {"fifo.html#x", false, kInvalideSansRequete},
      {"fifo.html", false, ""},
      {"/dev/zero#x", true, kInvalideSansRequete},
      {"/dev/zero#x", false, kInvalideSansRequete},
      {"/dev/null#x", false, kInvalideSansRequete},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur + (c.dtdLocales ? " DTD locales" : ""));
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    Options(c.dtdLocales, true, false, false);
    std::string message;
    bool resultat = true;
    // The lambda fills resultat and message by reference, and they are read only after the thread
    // has ended.
    ASSERT_TRUE(FinitSansBloquer(fifo, [&] { resultat = Lien(Site(), c.valeur, message); }));
    EXPECT_EQ(resultat, c.message.empty());
    EXPECT_EQ(message, c.message);
    const std::string cible =
        c.valeur.starts_with("/") ? c.valeur.substr(0, c.valeur.find('#')) : fifo;
    // Each special file leaves an error message on its summary, even when the link passes.
    EXPECT_FALSE(liste_->Obtenir(cible).MessageErreur.empty());
  }
}

TEST_F(VerifierLienTest, BouclesDeLiensSymboliques) {
  std::filesystem::create_symlink("boucle.html", Site("boucle.html"));
  std::filesystem::create_symlink("b2", Site("b1"));
  std::filesystem::create_symlink("b1", Site("b2"));
  // A self-link, a two-link cycle and paths through that cycle all give an invalid address.
  for (const std::string valeur :
       {"boucle.html#x", "boucle.html", "b1/", "b1/#x", "b1/page.html"}) {
    SCOPED_TRACE(valeur);
    std::string message;
    EXPECT_FALSE(Lien(Site(), valeur, message));
    EXPECT_EQ(message, kAdresseInvalide);
  }
}

TEST_F(VerifierLienTest, DossierSansPermission) {
  Ecrire("ferme/index.html", PageAvecIds({"f"}));
  Fermer(Site("ferme"));
  // Root passes through any permission: the verdict follows what the system allows.
  struct stat etat {};
  // What stat and access allow here decides each expected message, so the same table holds whether
  // or not permissions are enforced.
  const bool dossierVu = ::stat(Site("ferme/").c_str(), &etat) == 0;
  const bool fichierVu = ::stat(Site("ferme/index.html").c_str(), &etat) == 0;
  const bool lisible = ::access(Site("ferme/index.html").c_str(), R_OK) == 0;
  const std::string nonLu = lisible ? "" : kInvalideSansRequete;
  struct Cas {
    std::string valeur;
    std::string message;
  };
  const std::vector<Cas> cas = {
      {"ferme/#f", !dossierVu   ? kAdresseInvalide
                   : !fichierVu ? kInvalideSansRequete
                                : nonLu},
      {"ferme/index.html#f", !fichierVu ? kAdresseInvalide : nonLu},
      {"ferme/", !dossierVu ? kAdresseInvalide : ""},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.valeur);
    std::string message;
    EXPECT_EQ(Lien(Site(), c.valeur, message), c.message.empty());
    EXPECT_EQ(message, c.message);
  }
}

TEST_F(VerifierLienTest, ServeurQuiRefuseHead) {
  DemarrerServeur();
  courant_->Etat |= EtatDistant;
  const std::string dossier = serveur_.Adresse("/");
  std::string message;
  // A resource is checked by HEAD only: refused, it counts as missing.
  EXPECT_FALSE(Lien(dossier, "m405.css", message));
  EXPECT_EQ(message, kAdresseInvalide);
  // A document is fetched by GET, which the server answers.
  message.clear();
  EXPECT_TRUE(Lien(dossier, "m405.html#ok", message));
  EXPECT_EQ(message, "");
  // One HEAD for the stylesheet with no GET retry, and a GET only for the page.
  EXPECT_EQ(Requetes("HEAD /m405.css", 1), 1);
  EXPECT_EQ(Requetes("GET /m405.css"), 0);
  EXPECT_EQ(Requetes("GET /m405.html", 1), 1);
  EXPECT_EQ(Requetes("HEAD /m405.html"), 0);
}

TEST_F(VerifierLienTest, RedirectionHorsHttpNonSuivie) {
  DemarrerServeur();
  courant_->Etat |= EtatDistant;
  const std::string dossier = serveur_.Adresse("/");
  for (const std::string page : {"redir-ftp.html", "redir-fichier.html"}) {
    SCOPED_TRACE(page);
    ViderTrace();
    std::string message;
    // Each redirection leaves the link unsatisfied, with an invalid address.
    EXPECT_FALSE(Lien(dossier, page + "#x", message));
    EXPECT_EQ(message, kAdresseInvalide);
    const std::vector<std::string> trace = Trace();
    ASSERT_EQ(trace.size(), 2u);
    // Two trace lines: the error with its path and the refusal message in brackets, then the 302
    // response; the label takes 22 columns.
    EXPECT_TRUE(trace[0].starts_with("Erreur                " + dossier + page + " [" +
                                     kMessageRedirectionRefusee))
        << trace[0];
    EXPECT_TRUE(trace[1].starts_with("GET  HTTP/1.1 302")) << trace[1];
  }
}

TEST_F(VerifierLienTest, ServeurMuetEtAnnulation) {
  DemarrerServeur();
  courant_->Etat |= EtatDistant;
  int appels = 0;
  // Cancels from the third event on, which the request must reach while the server stays silent.
  frontEnd_.surEvenement = [&] {
    if (++appels >= 3) validateur_->EnCours = false;
  };
  const std::string dossier = serveur_.Adresse("/");
  const auto debut = std::chrono::steady_clock::now();
  std::string message;
  EXPECT_FALSE(Lien(dossier, "lent.html#x", message));
  EXPECT_EQ(message, kAdresseInvalide);
  // The abandoned request returns in under ten seconds from the start.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));
  EXPECT_GE(appels, 3);
  ASSERT_FALSE(Trace().empty());
  EXPECT_EQ(Trace().front(),
            "Erreur                " + dossier + "lent.html [" + kMessageAbandon + "]");
  // The same silent server through an absolute value checked by HEAD.
  validateur_->EnCours = true;
  appels = 0;
  Options(true, false, true, false);
  message.clear();
  EXPECT_FALSE(Lien(dossier, dossier + "lent.html", message));
  EXPECT_EQ(message, kAdresseInvalide);
  // Measured from the first start, so both requests together stay under twenty seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
}

}  // namespace
