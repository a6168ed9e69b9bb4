// Tests of link target loading: the examination and analysis of local, web and
// absolute targets, the state bits, the trace lines, the queue and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ArbreMemoire.h"
#include "core/BancLiens.h"
#include "http/CurlClient.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Utilitaires.h"
#include "xml/XmlDocument.h"

using namespace marbelune;

namespace {

// Index names tried in a folder, with their spaces and parentheses, are appended verbatim after
// the folder path in the "FileExists FALSE" line when none is found (see "dossier sans index");
// its 149-character length is asserted in ListeDesIndexDe149Caracteres.
const std::string kIndexEssayes =
    " (index.html index.htm default.htm default.html index.fr.html index.en.html "
    "index.html.fr index.html.en index.php index.shtml default.asp index.asp) ";

// "{S}" stands for the site folder, "{W}" for the server's site address; a line
// ending with "*" is a prefix.
std::string Remplacer(std::string texte, const std::string& site, const std::string& web) {
  // Each pass searches from the start for the first remaining placeholder and replaces its three
  // characters, so every "{S}" is replaced; for instance "{S}page.html" with a site of "/s/"
  // becomes "/s/page.html".
  for (std::size_t p; (p = texte.find("{S}")) != std::string::npos;) texte.replace(p, 3, site);
  // "{W}" is replaced after "{S}"; with the empty default that Verifier passes for local cases,
  // the placeholder simply disappears.
  for (std::size_t p; (p = texte.find("{W}")) != std::string::npos;) texte.replace(p, 3, web);
  return texte;
}

// Compares an expected trace, after placeholder substitution, with the trace read, line by line
// and in order.
void ComparerTrace(const std::vector<std::string>& attendue, const std::vector<std::string>& lue,
                   const std::string& site, const std::string& web) {
  // ASSERT stops the function on a count mismatch, so the indexed loop below never reads past the
  // end of `lue`; the whole read trace is printed to show what came instead.
  ASSERT_EQ(lue.size(), attendue.size()) << ::testing::PrintToString(lue);
  for (std::size_t i = 0; i < attendue.size(); ++i) {
    std::string ligne = Remplacer(attendue[i], site, web);
    // A trailing "*" turns the line into a prefix test, used for error lines whose parser message
    // varies, such as X + "notes.txt [*"; the star itself is removed before comparing.
    if (!ligne.empty() && ligne.back() == '*') {
      ligne.pop_back();
      EXPECT_TRUE(lue[i].starts_with(ligne)) << "ligne " << i << " : " << lue[i];
    } else {
      EXPECT_EQ(lue[i], ligne) << "ligne " << i;
    }
  }
}

// One row of the target tables: what to pass to VerifierCible, the recursion option to set, and
// every effect expected afterwards (summary state, returned verdict, trace lines, queueing).
struct CasCible {
  const char* nom;
  std::string adresse;  // under "{S}" or "{W}"
  std::string ancre;
  // Passed to VerifierCible as a uint8; the image rows use 0, the other rows 1.
  int versDocument;
  // Passed as a uint8; rows with 1 expect no trace and no queueing, whatever the address names.
  int absolu;
  bool recursif;
  int etat;     // the summary's `Etat` afterwards
  int verdict;  // what `VerifierCible` returns
  std::vector<std::string> trace;
  bool enFile;  // appended to `ListeAValider`
};

class ChargerTest : public BancLiens {
 protected:
  // Runs one row from a clean slate: a new summary list, an empty queue, trace and front-end call
  // log, so that one row's examination, queueing or display cannot leak into the next even when
  // rows reuse the same address.
  void Verifier(const CasCible& cas, const std::string& web = "") {
    SCOPED_TRACE(cas.nom);
    // A fresh list matters because a summary already examined is not examined again (see
    // ChaqueCibleExamineeUneFoisAnalyseeAuPlusUneFois), which would leave later rows on page.html
    // with an empty trace.
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    validateur_->ListeAValider.Vider();
    ViderTrace();
    frontEnd_.appels.clear();
    // Only the second option varies here; the others keep the first option on and the third and
    // fourth off.
    Options(true, cas.recursif, false, false);
    // Placeholders are resolved once, so the call, the summary lookup, the queue check and the
    // expected display all use the same string.
    const std::string adresse = Remplacer(cas.adresse, Site(), web);

    const int verdict =
        liste_->VerifierCible(adresse, cas.ancre, static_cast<std::uint8_t>(cas.versDocument),
                              static_cast<std::uint8_t>(cas.absolu), "");
    EXPECT_EQ(verdict, cas.verdict);
    EXPECT_EQ(liste_->Obtenir(adresse).Etat, cas.etat);
    ComparerTrace(cas.trace, Trace(), Site(), web);
    // Together with the size check below, the queue must hold exactly this address or be empty.
    EXPECT_EQ(validateur_->ListeAValider.Contient(adresse), cas.enFile);
    EXPECT_EQ(validateur_->ListeAValider.Taille(), cas.enFile ? 1u : 0u);
    // The examination shows its address, then empties the field.
    const std::vector<std::string> attendus = {"--> " + adresse, ""};
    // Each row expects exactly these two displays, so a row whose examination displayed nothing,
    // or twice, fails here.
    EXPECT_EQ(Affichages(), attendus);
  }
};

// Local targets: files written here join the site folder's fixtures to cover non-XML content, an
// upper-case extension and a folder without any index file.
TEST_F(ChargerTest, CiblesLocales) {
  Ecrire("lisezmoi", "pas du XML <\n");
  Ecrire("MAJ.HTML", PageAvecIds({"m"}));
  std::filesystem::create_directory(Site("vide"));
  // These prefixes are padded to the same width, so an address always starts at the same column of
  // a trace line.
  const std::string E = "FileExists TRUE       {S}";
  const std::string A = "FileExists FALSE      {S}";
  const std::string L = "LoadFromFile          {S}";
  const std::string X = "Erreur                {S}";
  const std::vector<std::string> page = {E + "page.html", L + "page.html"};
  const std::vector<std::string> autre = {E + "autre.xml", L + "autre.xml"};
  const std::vector<std::string> rdf = {E + "ressource.rdf", L + "ressource.rdf"};
  // The error line ends in a star because the parser's message after "[" is not fixed.
  const std::vector<std::string> notes = {E + "notes.txt", L + "notes.txt", X + "notes.txt [*"};
  // Unlike the "DirectoryExists FALSE" line of "dossier absent", this one is padded with a single
  // space after TRUE.
  const std::string dossierVu = "DirectoryExists TRUE  {S}";
  // clang-format off
  const std::vector<CasCible> cas = {
      {"document sans ancre",       "{S}page.html", "",        1, 0, false, 0x39, 0x79, page, false},
      {"ancre par id",              "{S}page.html", "top",     1, 0, false, 0x39, 0x79, page, false},
      {"ancre sans casse",          "{S}page.html", "TOP",     1, 0, false, 0x39, 0x79, page, false},
      {"ancre par name",            "{S}page.html", "bas",     1, 0, false, 0x39, 0x79, page, false},
      {"id avant name",             "{S}page.html", "nom",     1, 0, false, 0x39, 0x39, page, false},
      {"ancre imbriquée",           "{S}page.html", "profond", 1, 0, false, 0x39, 0x79, page, false},
      {"ancre absente",             "{S}page.html", "nulle",   1, 0, false, 0x39, 0x39, page, false},
      {"document en récursif",      "{S}page.html", "",        1, 0, true,  0x39, 0x79, page, true},
      {"extension en capitales",    "{S}MAJ.HTML",  "",        1, 0, false, 0x39, 0x79,
       {E + "MAJ.HTML", L + "MAJ.HTML"}, false},
      {"sans extension, non XML",   "{S}lisezmoi",  "",        1, 0, false, 0x19, 0x59,
       {E + "lisezmoi", L + "lisezmoi", X + "lisezmoi [*"}, false},
      {"image",                     "{S}logo.png",  "",        0, 0, true,  0x09, 0x49,
       {E + "logo.png"}, false},
      {"fichier absent",            "{S}absent.html", "",      1, 0, true,  0x01, 0x01,
       {A + "absent.html"}, false},
      {"texte avec ancre",          "{S}notes.txt", "part",    1, 0, false, 0x19, 0x19, notes, false},
      {"idem en récursif",          "{S}notes.txt", "part",    1, 0, true,  0x19, 0x19, notes, true},
      {"texte sans ancre",          "{S}notes.txt", "",        1, 0, true,  0x09, 0x49,
       {E + "notes.txt"}, false},
      {"php local",                 "{S}page.php",  "",        1, 0, true,  0x09, 0x49,
       {E + "page.php"}, false},
      {"xml hors récursif",         "{S}autre.xml", "",        1, 0, false, 0x09, 0x49,
       {E + "autre.xml"}, false},
      {"xml en récursif",           "{S}autre.xml", "",        1, 0, true,  0x39, 0x79, autre, true},
      {"racine sans ancres",        "{S}autre.xml", "a1",      1, 0, false, 0x39, 0x39, autre, false},
      {"rdf:ID",                    "{S}ressource.rdf", "chose", 1, 0, false, 0x39, 0x79, rdf, false},
      {"ID sans préfixe sous rdf:RDF", "{S}ressource.rdf", "autre", 1, 0, false, 0x39, 0x39, rdf,
       false},
      {"id sous rdf:RDF", "{S}ressource.rdf", "pasuneancre", 1, 0, false, 0x39, 0x39, rdf, false},
      {"RDF sans préfixe",          "{S}nu.rdf",    "simple",  1, 0, false, 0x39, 0x79,
       {E + "nu.rdf", L + "nu.rdf"}, false},
      {"dossier sans ancre",        "{S}sub/",      "",        1, 0, true,  0x09, 0x49,
       {dossierVu + "sub/"}, false},
      {"dossier avec ancre",        "{S}sub/",      "ici",     1, 0, true,  0x39, 0x79,
       {dossierVu + "sub/", E + "sub/index.en.html", L + "sub/index.en.html"}, false},
      {"dossier sans index",        "{S}vide/",     "x",       1, 0, false, 0x19, 0x19,
       {dossierVu + "vide/", A + "vide/" + kIndexEssayes}, false},
      {"dossier absent",            "{S}absent/",   "",        1, 0, true,  0x00, 0x00,
       {"DirectoryExists FALSE {S}absent/"}, false},
      {"dossier sans séparateur",   "{S}sub",       "x",       1, 0, true,  0x01, 0x01,
       {A + "sub"}, false},
  };
  // clang-format on
  for (const CasCible& c : cas) Verifier(c);
}

// Besides the length of the index list, checks that a folder with no index file leaves no error
// message and no parsed document on its summary, even though an anchor was asked for.
TEST_F(ChargerTest, ListeDesIndexDe149Caracteres) {
  EXPECT_EQ(kIndexEssayes.size(), 149u);
  std::filesystem::create_directory(Site("vide"));
  liste_->VerifierCible(Site("vide/"), "x", 1, 0, "");
  EXPECT_TRUE(liste_->Obtenir(Site("vide/")).MessageErreur.empty());
  EXPECT_FALSE(liste_->Obtenir(Site("vide/")).DocumentXML);
}

// Rows with absolu set produce no trace, are never queued and all end with the same Etat and
// verdict, whether the address is a drive path, a mailto, an existing site file or empty.
TEST_F(ChargerTest, CiblesAbsoluesSansAcces) {
  // Absolute values are never analysed nor checked, whatever they name.
  const std::vector<CasCible> cas = {
      {"lecteur", "C:\\site\\page.html", "nowhere", 1, 1, true, 0x0F, 0x4F, {}, false},
      {"mailto", "mailto:x@exemple.fr", "", 1, 1, false, 0x0F, 0x4F, {}, false},
      {"chemin local existant", "{S}page.html", "nulle", 1, 1, true, 0x0F, 0x4F, {}, false},
      {"vide", "", "", 1, 1, false, 0x0F, 0x4F, {}, false},
  };
  for (const CasCible& c : cas) Verifier(c);
}

// The state set by an absolute examination is kept: the later relative call with an anchor neither
// reads nor parses the file, and gets a verdict other than the first.
TEST_F(ChargerTest, AbsoluPuisRelatifNonAnalyse) {
  const std::string adresse = Site("page.html");
  EXPECT_EQ(liste_->VerifierCible(adresse, "", 1, 1, ""), 0x4F);
  // The same address reached later through a relative value with an anchor: found,
  // never analysed, so the anchor cannot be satisfied.
  EXPECT_EQ(liste_->VerifierCible(adresse, "top", 1, 0, ""), 0x0F);
  // Neither call left a trace line, so the second one did not examine the file either.
  EXPECT_TRUE(Trace().empty());
}

// The hreflang passed to VerifierCible is compared with the target's own language, and Langue
// keeps the document's spelling (e.g. "FR"). A case-only difference ("EN" against "en", "fr"
// against "FR") gives 0xF9, while an exact match, an empty hreflang or a target without a language
// all give 0x79.
TEST_F(ChargerTest, LangueAnnoncee) {
  struct Cas {
    std::string fichier;
    std::string hreflang;
    int verdict;
    std::string langue;
  };
  const std::vector<Cas> cas = {
      {"page.html", "en", 0x79, "en"},     {"page.html", "EN", 0xF9, "en"},
      {"page.html", "", 0x79, "en"},       {"fr.html", "fr", 0xF9, "FR"},
      {"fr.html", "FR", 0x79, "FR"},       {"sanslangue.html", "fr", 0x79, ""},
      {"ressource.rdf", "fr", 0x79, "fr"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.fichier + " / " + c.hreflang);
    // Each row starts from a new list so every file is examined and analysed anew.
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    // Recursive, so that ".rdf" marks a document to analyse.
    Options(true, true, false, false);
    EXPECT_EQ(liste_->VerifierCible(Site(c.fichier), "", 1, 0, c.hreflang), c.verdict);
    EXPECT_EQ(liste_->Obtenir(Site(c.fichier)).Langue, c.langue);
  }
  // The language of a missing target is unknown: no comparison, no satisfaction.
  EXPECT_EQ(liste_->VerifierCible(Site("absent.html"), "", 1, 0, "fr"), 0x01);
}

// Web targets: pages and php are fetched by GET, which also gives the text to analyse, while style
// sheets and images only get a HEAD; a 404 puts the error line before the request line in the
// trace.
TEST_F(ChargerTest, CiblesWeb) {
  DemarrerServeur();
  const std::string web = serveur_.Adresse("/site/");
  const std::string G = "GET  HTTP/1.1 200 OK  {W}";
  const std::string H = "HEAD HTTP/1.1 200 OK  {W}";
  const std::string X = "Erreur                {W}";
  // The error part of a trace line: kMessageErreurHttp followed by the status line, closed by "]"
  // and opened by " [" in the rows below.
  const std::string E404 = std::string(kMessageErreurHttp) + "HTTP/1.1 404 Not Found]";
  const std::vector<std::string> page = {G + "page.html"};
  // clang-format off
  const std::vector<CasCible> cas = {
      {"page sans ancre",  "{W}page.html",      "",      1, 0, false, 0x3D, 0x7D, page, false},
      {"page avec ancre",  "{W}page.html",      "top",   1, 0, true,  0x3D, 0x7D, page, true},
      {"ancre absente",    "{W}page.html",      "nulle", 1, 0, false, 0x3D, 0x3D, page, false},
      {"php avec requête", "{W}page.php?id=3",  "",      1, 0, true,  0x3D, 0x7D,
       {G + "page.php?id=3"}, true},
      {"feuille de style", "{W}style.css",      "",      1, 0, true,  0x0D, 0x4D,
       {H + "style.css"}, false},
      {"image",            "{W}logo.png",       "",      0, 0, true,  0x0D, 0x4D,
       {H + "logo.png"}, false},
      {"page absente",     "{W}absent.html",    "",      1, 0, true,  0x05, 0x05,
       {X + "absent.html [" + E404, "GET  HTTP/1.1 404 Not Found  {W}absent.html"}, false},
      {"style absent",     "{W}absent.css",     "",      1, 0, true,  0x05, 0x05,
       {X + "absent.css [" + E404, "HEAD HTTP/1.1 404 Not Found  {W}absent.css"}, false},
      {"texte avec ancre", "{W}notes.txt",      "part",  1, 0, true,  0x1D, 0x1D,
       {G + "notes.txt", X + "notes.txt [*"}, true},
      {"rdf avec ancre",   "{W}ressource.rdf",  "chose", 1, 0, false, 0x3D, 0x7D,
       {G + "ressource.rdf"}, false},
  };
  // clang-format on
  for (const CasCible& c : cas) Verifier(c, web);
}

// Absolute web addresses: with the third option off nothing is requested; with it on, a single
// HEAD is sent and no GET, and nothing is queued. The server keeps running for the whole loop, so
// the expected request counts are cumulative (headPage stays 1 after the second row).
TEST_F(ChargerTest, CiblesWebAbsolues) {
  DemarrerServeur();
  const std::string page = serveur_.Adresse("/site/page.html");
  const std::string absente = serveur_.Adresse("/site/absent.html");
  const std::string port = std::to_string(serveur_.Port());
  struct Cas {
    std::string adresse;
    bool liensWeb;
    int etat;
    std::vector<std::string> trace;
    int headPage;     // HEAD requests for page.html so far
    int headAbsente;  // and for absent.html
  };
  const std::vector<Cas> cas = {
      {page, false, 0x0F, {}, 0, 0},
      {page, true, 0x0F, {"HEAD HTTP/1.1 200 OK  " + page}, 1, 0},
      {absente,
       true,
       0x07,
       {"Erreur                " + absente + " [" + kMessageErreurHttp + "HTTP/1.1 404 Not Found]",
        "HEAD HTTP/1.1 404 Not Found  " + absente},
       1,
       1},
      // Only "http://" in these letters makes a web address: no request for these.
      {"HTTP://127.0.0.1:" + port + "/site/page.html", true, 0x0F, {}, 1, 1},
      {"https://127.0.0.1:" + port + "/site/page.html", true, 0x0F, {}, 1, 1},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.adresse);
    // A fresh list makes each row examine its address again, which the counts above depend on.
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    ViderTrace();
    Options(true, true, c.liensWeb, false);
    // The expected verdict is the expected Etat, with EtatLienCorrect added only when the
    // EtatTrouve bit is set.
    const int verdict = (c.etat & EtatTrouve) != 0 ? (c.etat | EtatLienCorrect) : c.etat;
    // The anchor of an absolute value is never looked up.
    EXPECT_EQ(liste_->VerifierCible(c.adresse, "x", 1, 1, ""), verdict);
    EXPECT_EQ(liste_->Obtenir(c.adresse).Etat, c.etat);
    EXPECT_EQ(Trace(), c.trace);
    EXPECT_EQ(Requetes("HEAD /site/page.html", c.headPage), c.headPage);
    EXPECT_EQ(Requetes("HEAD /site/absent.html", c.headAbsente), c.headAbsente);
    // Absolute web links are only checked by HEAD, so page.html must never be fetched by GET.
    EXPECT_EQ(Requetes("GET /site/page.html"), 0);
    EXPECT_TRUE(validateur_->ListeAValider.Vide());
  }
}

// Five rounds over the same links: the trace and request counts after the loop show that each
// address was examined once and parsed at most once, and that later anchors were answered from the
// stored summary.
TEST_F(ChargerTest, ChaqueCibleExamineeUneFoisAnalyseeAuPlusUneFois) {
  DemarrerServeur();
  const std::string page = serveur_.Adresse("/site/page.html");
  const std::string style = serveur_.Adresse("/site/style.css");
  const std::string absolu = serveur_.Adresse("/site/sanslangue.html");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(liste_->VerifierCible(page, "top", 1, 0, ""), 0x7D);
    EXPECT_EQ(liste_->VerifierCible(page, "bas", 1, 0, ""), 0x7D);
    EXPECT_EQ(liste_->VerifierCible(page, "", 1, 0, ""), 0x7D);
    EXPECT_EQ(liste_->VerifierCible(style, "", 1, 0, ""), 0x4D);
    EXPECT_EQ(liste_->VerifierCible(absolu, "", 1, 1, ""), 0x4F);
    // The local page is examined and parsed once here; the "Page.html" call below reuses that
    // summary with a different anchor.
    EXPECT_EQ(liste_->VerifierCible(Site("page.html"), "top", 1, 0, ""), 0x79);
    EXPECT_EQ(liste_->VerifierCible(Site("Page.html"), "profond", 1, 0, ""), 0x79);
  }
  // With local DTD copies, the examination's GET gives the analysis its text.
  EXPECT_EQ(Requetes("GET /site/page.html", 1), 1);
  EXPECT_EQ(Requetes("HEAD /site/page.html"), 0);
  EXPECT_EQ(Requetes("HEAD /site/style.css", 1), 1);
  EXPECT_EQ(Requetes("GET /site/style.css"), 0);
  // The absolute link sends no request at all, since the third option is off here.
  EXPECT_EQ(Requetes("GET /site/sanslangue.html") + Requetes("HEAD /site/sanslangue.html"), 0);
  const std::vector<std::string> attendue = {
      "GET  HTTP/1.1 200 OK  " + page, "HEAD HTTP/1.1 200 OK  " + style,
      "FileExists TRUE       " + Site("page.html"), "LoadFromFile          " + Site("page.html")};
  EXPECT_EQ(Trace(), attendue);
  // Page.html and page.html share one summary.
  EXPECT_EQ(liste_->Taille(), 4u);
}

// With the first option off, parsing reads the page again by its own GET, so the trace gets a
// LoadFromFile line for the web address after the GET line; the second anchor triggers no third
// request.
TEST_F(ChargerTest, SansDTDLocalesLeParseurRechargeLaPage) {
  DemarrerServeur();
  Options(false, false, false, false);
  const std::string page = serveur_.Adresse("/site/page.html");
  EXPECT_EQ(liste_->VerifierCible(page, "top", 1, 0, ""), 0x7D);
  EXPECT_EQ(liste_->VerifierCible(page, "bas", 1, 0, ""), 0x7D);
  EXPECT_EQ(Requetes("GET /site/page.html", 2), 2);
  const std::vector<std::string> attendue = {"GET  HTTP/1.1 200 OK  " + page,
                                             "LoadFromFile          " + page};
  EXPECT_EQ(Trace(), attendue);

  // A local target without local DTD copies: parsed from the file, the same trace.
  EXPECT_EQ(liste_->VerifierCible(Site("page.html"), "top", 1, 0, ""), 0x79);
  EXPECT_EQ(Trace().back(), "LoadFromFile          " + Site("page.html"));
}

// A target first examined without an anchor is only HEADed; the first anchor later triggers a
// parse, whose failure on CSS is stored, and the second anchor neither requests nor parses again.
TEST_F(ChargerTest, AncreNommeePlusTardAnalyseAlors) {
  DemarrerServeur();
  const std::string style = serveur_.Adresse("/site/style.css");
  // Without an anchor, the verdict for the style sheet matches the one in CiblesWeb.
  EXPECT_EQ(liste_->VerifierCible(style, "", 1, 0, ""), 0x4D);
  EXPECT_EQ(liste_->VerifierCible(style, "x", 1, 0, ""), 0x1D);
  EXPECT_EQ(liste_->VerifierCible(style, "y", 1, 0, ""), 0x1D);
  // The analysis fetched the text by a GET of its own, which leaves no GET line.
  EXPECT_EQ(Requetes("HEAD /site/style.css", 1), 1);
  EXPECT_EQ(Requetes("GET /site/style.css", 1), 1);
  const std::vector<std::string> trace = Trace();
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[0], "HEAD HTTP/1.1 200 OK  " + style);
  // The parse error is traced against the style sheet's address, and its message is kept on the
  // summary.
  EXPECT_TRUE(trace[1].starts_with("Erreur                " + style + " [")) << trace[1];
  EXPECT_FALSE(liste_->Obtenir(style).MessageErreur.empty());

  // The same for a local file first linked without anchor.
  ViderTrace();
  // Three lines in all: the existence check of the first call, then the load and the error line of
  // the parse triggered by the anchor.
  EXPECT_EQ(liste_->VerifierCible(Site("notes.txt"), "", 1, 0, ""), 0x49);
  EXPECT_EQ(liste_->VerifierCible(Site("notes.txt"), "part", 1, 0, ""), 0x19);
  ASSERT_EQ(Trace().size(), 3u);
  EXPECT_EQ(Trace()[1], "LoadFromFile          " + Site("notes.txt"));
}

// A file that does not parse: the parser's multi-line message is stored as is on the summary,
// flattened by AplatirMessage in the trace line, and no document is kept.
TEST_F(ChargerTest, ErreurDAnalyseMemoriseeEtAplatie) {
  const std::string adresse = Ecrire("casse.html", "<html>\n<p>\n</html>\n");
  // Not well formed, so the anchor cannot be found and the verdict equals the one for notes.txt
  // with an anchor.
  EXPECT_EQ(liste_->VerifierCible(adresse, "a", 1, 0, ""), 0x19);
  const TXHTMLResume& S = liste_->Obtenir(adresse);
  ASSERT_FALSE(S.MessageErreur.empty());
  // The parser's report spans lines; the trace gets it on one.
  EXPECT_NE(S.MessageErreur.find("\r\n"), std::string::npos);
  EXPECT_EQ(Trace().back(),
            "Erreur                " + adresse + " [" + AplatirMessage(S.MessageErreur) + "]");
  EXPECT_FALSE(S.DocumentXML);
}

// The fourth option decides whether the parsed tree stays on the summary after analysis; with it
// on, the tree must still be active and rooted at "html".
TEST_F(ChargerTest, CacheGardeOuLibereLeDocument) {
  for (const bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "avec cache" : "sans cache");
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    Options(true, false, false, cache);
    EXPECT_EQ(liste_->VerifierCible(Site("page.html"), "top", 1, 0, ""), 0x79);
    const TXHTMLResume& S = liste_->Obtenir(Site("page.html"));
    ASSERT_EQ(static_cast<bool>(S.DocumentXML), cache);
    if (cache) {
      EXPECT_TRUE(S.DocumentXML->Active());
      EXPECT_EQ(S.DocumentXML->DocumentElement().Name(), "html");
    }
    // A target examined but not analysed never gets a document.
    liste_->VerifierCible(Site("style.css"), "", 0, 0, "");
    EXPECT_FALSE(liste_->Obtenir(Site("style.css")).DocumentXML);
  }
}

// The queue keeps first-queueing order and no duplicates: the second spelling and repeat links of
// page.html, the second notes.txt link, the folder, the image, missing files, the style sheet and
// the second link to page.php add nothing.
TEST_F(ChargerTest, FileRecursiveSansDoublon) {
  DemarrerServeur();
  Options(true, true, false, false);
  const std::string web = serveur_.Adresse("/site/");
  struct Lien {
    std::string adresse;
    std::string ancre;
    int versDocument;
  };
  const std::vector<Lien> liens = {
      {Site("page.html"), "", 1},      {Site("Page.html"), "top", 1},
      {Site("page.html"), "top", 1},   {Site("sub/"), "ici", 1},
      {Site("notes.txt"), "part", 1},  {Site("notes.txt"), "", 1},
      {Site("logo.png"), "", 0},       {Site("absent.html"), "x", 1},
      {Site("autre.xml"), "", 1},      {web + "page.php?id=3", "", 1},
      {web + "style.css", "", 1},      {web + "absent.html", "x", 1},
      {web + "page.php?id=3", "a", 1}, {web + "sanslangue.html", "", 1},
      {web + "nu.rdf", "", 1},
  };
  // Every link is relative, so each goes through examination and, for documents, analysis.
  for (const Lien& l : liens)
    liste_->VerifierCible(l.adresse, l.ancre, static_cast<std::uint8_t>(l.versDocument), 0, "");
  const std::deque<std::string> attendue = {Site("page.html"),       Site("notes.txt"),
                                            Site("autre.xml"),       web + "page.php?id=3",
                                            web + "sanslangue.html", web + "nu.rdf"};
  EXPECT_EQ(validateur_->ListeAValider.Entrees(), attendue);
}

// The first Ajouter and RetirerPremier pair plays the validation of the document before its checks
// ran; the link that follows queues it once, and after that entry is taken the anchored link
// queues nothing.
TEST_F(ChargerTest, DocumentValideSansChecksRemisEnFile) {
  // A document validated earlier whose checks did not run (Etat 0) and that no link
  // had examined is queued again by the first link, once.
  Options(true, true, false, false);
  const std::string adresse = Site("page.html");
  validateur_->ListeAValider.Ajouter(adresse);
  // Creates the summary without examining it, so its Etat is still 0 when the first link arrives.
  liste_->Obtenir(adresse);
  validateur_->ListeAValider.RetirerPremier();
  liste_->VerifierCible(adresse, "", 1, 0, "");
  EXPECT_EQ(validateur_->ListeAValider.Taille(), 1u);
  validateur_->ListeAValider.RetirerPremier();
  liste_->VerifierCible(adresse, "top", 1, 0, "");
  EXPECT_TRUE(validateur_->ListeAValider.Vide());
}

// The document being validated is answered from the tree attached to its summary, with or without
// the cache: anchors match regardless of case ("intro" finds "Intro"), and the summary's Etat is
// updated to the analysed state.
TEST_F(ChargerTest, DocumentCourantReponduDeMemoire) {
  for (const bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "avec cache" : "sans cache");
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    Options(true, true, false, cache);
    const std::string adresse = Ecrire("courant.html", PageAvecIds({"Intro", "suite"}, "fr"));
    // As the validation of a document sets its summary before its checks.
    validateur_->FichierCourant = adresse;
    TXHTMLResume& S = liste_->Obtenir(adresse);
    S.DocumentXML = validateur_->NouveauDocument();
    S.DocumentXML->LoadFromFile(adresse);
    S.Etat = EtatExamine | EtatTrouve;
    const XmlDocument* enMemoire = S.DocumentXML.get();
    // Deleting the file proves the answers below come from the tree in memory, since any read
    // would fail.
    std::filesystem::remove(adresse);
    ViderTrace();
    frontEnd_.appels.clear();

    EXPECT_EQ(liste_->VerifierCible(adresse, "intro", 1, 0, ""), 0x79);
    EXPECT_EQ(liste_->VerifierCible(adresse, "ailleurs", 1, 0, ""), 0x39);
    // The summary reference reflects the update VerifierCible made, without another lookup.
    EXPECT_EQ(S.Etat, 0x39);
    // Nothing read, nothing examined, nothing queued, the tree left in place.
    EXPECT_TRUE(Trace().empty());
    EXPECT_TRUE(Affichages().empty());
    EXPECT_TRUE(validateur_->ListeAValider.Vide());
    EXPECT_EQ(S.DocumentXML.get(), enMemoire);
    // Its language is the checks' business.
    EXPECT_TRUE(S.Langue.empty());
  }
}

// The validated document linked under another letter case shares its summary but is
// not recognised as itself: its tree, which the checks are walking, stays in place.
TEST_F(ChargerTest, DocumentCourantSousUneAutreCasse) {
  // Each pass builds its own list and attaches the current document's tree by hand, as in
  // DocumentCourantReponduDeMemoire.
  for (const bool cache : {false, true}) {
    SCOPED_TRACE(cache ? "avec cache" : "sans cache");
    liste_ = std::make_unique<TXHTMLResumeList>(*validateur_);
    Options(true, false, false, cache);
    const std::string adresse = Site("page.html");
    validateur_->FichierCourant = adresse;
    TXHTMLResume& S = liste_->Obtenir(adresse);
    S.DocumentXML = validateur_->NouveauDocument();
    S.DocumentXML->LoadFromFile(adresse);
    S.Etat = EtatExamine | EtatTrouve;
    const XmlDocument* enMemoire = S.DocumentXML.get();

    // A file of that spelling exists and parses: its tree is not attached either.
    Ecrire("PAGE.html", PageAvecIds({"autre"}));
    // The anchor is found in PAGE.html, which was parsed on its own, while the shared summary's
    // tree stays the one attached above.
    EXPECT_EQ(liste_->VerifierCible(Site("PAGE.html"), "autre", 1, 0, ""), 0x79);
    EXPECT_EQ(S.DocumentXML.get(), enMemoire);
    ASSERT_TRUE(S.DocumentXML->Active());
    EXPECT_EQ(S.DocumentXML->DocumentElement().Name(), "html");
  }
}

// The current document's tree is walked from memory: a very deep one must not
// exhaust the stack, and the walk goes in document order, depth first, so the
// spelling kept for anchors equal but for case is the first one met.
TEST_F(ChargerTest, ParcoursProfondEnOrdreDuDocument) {
  // The tree is built by hand: first the case clashes and the text node, then a single chain of
  // nested divs ending in one span carrying the anchor looked up.
  auto arbre = std::make_unique<ArbreMemoire>();
  ArbreMemoire::Noeud* html = arbre->Ajouter(nullptr, "html");
  ArbreMemoire::Noeud* premier = arbre->Ajouter(html, "div");
  // "Gamma" comes before "GAMMA" in document order only because the walk enters the first div
  // before its following sibling.
  arbre->Ajouter(premier, "p", {{"id", "Gamma"}});
  arbre->Ajouter(html, "p", {{"id", "GAMMA"}});
  // A name attribute counts as an anchor too, and "Alpha" precedes the id "ALPHA".
  arbre->Ajouter(html, "p", {{"name", "Alpha"}});
  arbre->Ajouter(html, "p", {{"id", "ALPHA"}});
  // A text node carrying an id attribute, which the walk must not take as an anchor.
  arbre->Ajouter(html, "#text", {{"id", "texte"}}, XmlNodeType::Text);
  ArbreMemoire::Noeud* noeud = arbre->Ajouter(html, "div");
  constexpr int kProfondeur = 300000;
  for (int i = 0; i < kProfondeur; ++i) noeud = arbre->Ajouter(noeud, "div");
  arbre->Ajouter(noeud, "span", {{"id", "fond"}});

  const std::string adresse = Site("profond.html");
  validateur_->FichierCourant = adresse;
  TXHTMLResume& S = liste_->Obtenir(adresse);
  S.DocumentXML = std::move(arbre);
  S.Etat = EtatExamine | EtatTrouve;
  // The lookup ignores case, so "FOND" finds the span at the bottom of the chain.
  EXPECT_EQ(liste_->VerifierCible(adresse, "FOND", 1, 0, ""), 0x79);
  // Three keys: gamma, alpha and fond; the clashing spellings add no keys and the text node's id
  // is left out.
  ASSERT_EQ(S.Ancres.size(), 3u);
  // Keys are lower case and each value is the spelling of the first anchor met in the walk.
  EXPECT_EQ(*S.Ancres.find("gamma"), "Gamma");
  EXPECT_EQ(*S.Ancres.find("alpha"), "Alpha");
  EXPECT_EQ(S.Ancres.count("texte"), 0u);
}

// Alleger called twice on the same summary must still leave it able to analyse; that analysis
// creates no remarks.
TEST_F(ChargerTest, ResumeAllegeAnalyseSansRemarques) {
  const std::string adresse = Site("page.html");
  liste_->Obtenir(adresse).Alleger();
  liste_->Obtenir(adresse).Alleger();
  EXPECT_EQ(liste_->VerifierCible(adresse, "top", 1, 0, ""), 0x79);
  EXPECT_FALSE(liste_->Obtenir(adresse).Messages);
}

// The server's charset.html declares an encoding that conflicts with the one in the HTTP header;
// the remark made while preparing the text survives on the summary after analysis.
TEST_F(ChargerTest, RemarquesDePreparationGardees) {
  DemarrerServeur();
  const std::string adresse = serveur_.Adresse("/charset.html");
  EXPECT_EQ(liste_->VerifierCible(adresse, "c", 1, 0, ""), 0x7D);
  const TXHTMLResume& S = liste_->Obtenir(adresse);
  ASSERT_TRUE(S.Messages);
  const std::vector<std::string> attendues = {
      "<?xml encoding=\"utf-8\" : conflit avec le codage charset=\"ISO-8859-1\" déclaré par le "
      "serveur"};
  EXPECT_EQ(*S.Messages, attendues);
}

// A parse error stored by an anchored link is reported when the target itself is validated: the
// address first, then the stored message, and the message is cleared once output.
TEST_F(ChargerTest, ErreurReporteeQuandLaCibleEstValidee) {
  const std::string adresse = Site("notes.txt");
  EXPECT_EQ(liste_->VerifierCible(adresse, "part", 1, 0, ""), 0x19);
  const std::string message = liste_->Obtenir(adresse).MessageErreur;
  ASSERT_FALSE(message.empty());
  frontEnd_.sortie.clear();
  // Validation of notes.txt fails, returning false.
  EXPECT_FALSE(validateur_->ValiderDocument(adresse, liste_.get()));
  ASSERT_GE(frontEnd_.sortie.size(), 2u);
  EXPECT_EQ(frontEnd_.sortie[0], adresse);
  EXPECT_EQ(frontEnd_.sortie[1], message);
  EXPECT_TRUE(liste_->Obtenir(adresse).MessageErreur.empty());
}

// A full recursive run: the home page's link to notes.txt#part is reported in the home page's
// block and queues notes.txt, whose block then shows the error stored when the link analysed it.
TEST_F(ChargerTest, RunRecursifRapporteLErreurDeLaCible) {
  Options(true, true, false, false);
  const std::string accueil = Ecrire(
      "accueil.html",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr\"><head><title>t</title></head>"
      "<body><p><a href=\"notes.txt#part\">notes</a></p></body></html>\n");
  validateur_->ListeEntrees.Ajouter(accueil);
  // Validating the entry list also drains what its links queued, so two documents are counted in
  // the end.
  validateur_->ValiderListe(validateur_->ListeEntrees);

  const std::vector<std::string>& sortie = frontEnd_.sortie;
  // The link's verdict in the first document's block...
  bool verdictVu = false;
  for (const std::string& ligne : sortie) {
    // Looks for the message in any output line, not only whole-line matches.
    verdictVu = verdictVu ||
                ligne.find("Erreur indéterminée. Le fichier pointé n'est pas en XHTML valide.") !=
                    std::string::npos;
  }
  EXPECT_TRUE(verdictVu) << ::testing::PrintToString(sortie);
  // ...then the target, queued by the link, reported with the parse error stored
  // when it was analysed.
  const auto bloc = std::find(sortie.begin(), sortie.end(), Site("notes.txt"));
  ASSERT_NE(bloc, sortie.end()) << ::testing::PrintToString(sortie);
  ASSERT_NE(bloc + 1, sortie.end());
  // The stored message is printed with its line breaks, not flattened as in the trace.
  EXPECT_NE(bloc[1].find("\r\nLine: 1\r\nCeci n'est pas du XML"), std::string::npos) << bloc[1];
  // Only notes.txt is counted invalid; the home page validates.
  EXPECT_EQ(sortie.back(), "Il y a 1 document grammaticalement invalide sur 2");
}

}  // namespace
