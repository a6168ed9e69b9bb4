// End to end: a small site of XHTML 1.0 Strict pages and an RDF file validated by one
// run with "Sémantique" and "Récursif", from disk (with and without "Cache mémoire")
// and served by a loopback server with "Liens http"; the whole report is compared.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "Analyseurs.h"
#include "FrontEndEnregistreur.h"
#include "ServeurTest.h"
#include "app/Validateur.h"
#include "xml/XmlParserRegistry.h"

namespace {

namespace fs = std::filesystem;

// Stands in the fixture pages for the loopback server's address.
const std::string kMarqueServeur = "@SERVEUR@";
// Stand in the compared texts for the temporary site folder and the server's address.
const std::string kSite = "{site}/";
const std::string kServeur = "{serveur}";

const std::string kSeparateur(64, '_');
const std::string kSeparateurTrace(79, '-');
const std::string kConseilMinuscules =
    "La langue devrait être notée en minuscules selon la norme ISO-639-2 si possible en "
    "alpha-2, comme fr, ou fr-FR";

std::string Lire(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

void Remplacer(std::string& texte, const std::string& motif, const std::string& par) {
  if (motif.empty()) return;
  for (std::size_t p = texte.find(motif); p != std::string::npos;
       p = texte.find(motif, p + par.size())) {
    texte.replace(p, motif.size(), par);
  }
}

std::string Joindre(const std::vector<std::string>& lignes) {
  std::string texte;
  for (const std::string& ligne : lignes) texte += ligne + "\n";
  return texte;
}

std::string TypeDe(const fs::path& chemin) {
  const std::string extension = chemin.extension().string();
  if (extension == ".html") return "application/xhtml+xml; charset=UTF-8";
  if (extension == ".rdf") return "application/rdf+xml; charset=UTF-8";
  if (extension == ".css") return "text/css";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

// The whole site runs with each registered parser: the reports must be the same.
class SiteCompletTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    std::string modele = (fs::temp_directory_path() / "marbelune-site-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    racine_ = modele;
    // "DTD locales" needs the local DTD folder beside the program: the built one.
    fs::create_directories(racine_ / "prog");
    fs::create_directory_symlink(fs::path(MARBELUNE_BIN_DIR) / "http", racine_ / "prog" / "http");

    DemarrerServeur();
    CopierSite();

    validateur_ = std::make_unique<marbelune::TValidateur>(
        frontEnd_, (racine_ / "prog" / "marbelune").string());
    ASSERT_EQ(validateur_->Controles().TagDTDlocales, 1);
  }

  void TearDown() override {
    validateur_.reset();
    serveur_.Arreter();
    std::error_code ignore;
    fs::remove_all(racine_, ignore);
  }

  // Every target of the site is served under /site/ (a folder by its index.html);
  // /externe/page.html stands for another site; anything else is missing.
  void DemarrerServeur() {
    serveur_.serveur.Get(R"(/.*)",
                         [this](const httplib::Request& requete, httplib::Response& reponse) {
                           Servir(requete, reponse);
                         });
    serveur_.Demarrer();
    adresseServeur_ = serveur_.Adresse("");
  }

  void Servir(const httplib::Request& requete, httplib::Response& reponse) {
    {
      std::lock_guard<std::mutex> verrou(mutex_);
      requetes_.push_back(requete.method + " " + requete.path);
    }
    if (requete.path == "/externe/page.html") {
      reponse.set_content("<p>ailleurs</p>", "text/html");
      return;
    }
    const std::string prefixe = "/site/";
    fs::path chemin;
    if (requete.path.starts_with(prefixe)) {
      chemin = racine_ / "site" / requete.path.substr(prefixe.size());
      if (requete.path.ends_with("/")) chemin /= "index.html";
    }
    std::error_code erreur;
    if (chemin.empty() || !fs::is_regular_file(chemin, erreur)) {
      reponse.status = 404;
      return;
    }
    reponse.set_content(Lire(chemin), TypeDe(chemin).c_str());
  }

  // The fixture site, its absolute links pointed at the loopback server.
  void CopierSite() {
    const fs::path source = fs::path(MARBELUNE_FIXTURES) / "site";
    for (const auto& entree : fs::recursive_directory_iterator(source)) {
      const fs::path cible = racine_ / "site" / fs::relative(entree.path(), source);
      if (entree.is_directory()) {
        fs::create_directories(cible);
        continue;
      }
      std::string contenu = Lire(entree.path());
      Remplacer(contenu, kMarqueServeur, adresseServeur_);
      fs::create_directories(cible.parent_path());
      std::ofstream(cible, std::ios::binary) << contenu;
    }
  }

  void Options(bool liensWeb, bool cache) {
    auto& c = validateur_->Controles();
    c.CheckBoxDTDlocales.coche = true;
    c.CheckBoxSemantiqueClick(true);
    c.CheckBoxRecursif.coche = true;
    c.CheckBoxLiensWeb.coche = liensWeb;
    c.CheckBoxCache.coche = cache;
    c.analyseur = GetParam();
  }

  void Valider(const std::string& entree) {
    validateur_->ListeEntrees.Vider();
    validateur_->ListeEntrees.Ajouter(entree);
    validateur_->ValiderListe(validateur_->ListeEntrees);
  }

  std::string Site(const std::string& relatif = "") const {
    return (racine_ / "site").string() + "/" + relatif;
  }

  // The report pane, the site folder and the server's address replaced by markers.
  // A CR LF inside an item shows as a line break, like any other line end.
  std::string Rapport() const {
    std::string texte;
    for (const std::string& ligne : frontEnd_.sortie) {
      for (std::size_t i = 0; i < ligne.size(); ++i) {
        if (!(ligne[i] == '\r' && i + 1 < ligne.size() && ligne[i + 1] == '\n')) texte += ligne[i];
      }
      texte += '\n';
    }
    Remplacer(texte, Site(), kSite);
    Remplacer(texte, adresseServeur_, kServeur);
    return texte;
  }

  // The lines of "debug.txt", the site folder and the server's address replaced.
  std::vector<std::string> Trace() const {
    const std::string texte = Lire(racine_ / "prog" / "debug.txt");
    std::vector<std::string> lignes;
    std::size_t debut = 0;
    for (std::size_t fin; (fin = texte.find("\r\n", debut)) != std::string::npos; debut = fin + 2) {
      std::string ligne = texte.substr(debut, fin - debut);
      Remplacer(ligne, Site(), kSite);
      Remplacer(ligne, adresseServeur_, kServeur);
      lignes.push_back(ligne);
    }
    return lignes;
  }

  // The documents of the run in the order validated: the queue's head written to the
  // trace before each document, that is the first line and each line after a separator.
  std::vector<std::string> DocumentsValides() const {
    const std::vector<std::string> lignes = Trace();
    std::vector<std::string> documents;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      if (i == 0 || lignes[i - 1] == kSeparateurTrace) documents.push_back(lignes[i]);
    }
    return documents;
  }

  // Every request the server had, "METHOD /path", sorted.
  std::vector<std::string> Requetes() {
    std::lock_guard<std::mutex> verrou(mutex_);
    std::vector<std::string> triees = requetes_;
    std::sort(triees.begin(), triees.end());
    return triees;
  }

  fs::path racine_;
  FrontEndEnregistreur frontEnd_;
  std::unique_ptr<marbelune::TValidateur> validateur_;
  ServeurTest serveur_;
  std::string adresseServeur_;
  std::mutex mutex_;
  std::vector<std::string> requetes_;
};

// The block of the start page, without its closing separator. Step A finds nothing (fr-FR, lang
// alike); the meta follows the title; then the walk in document order: the anchor "absente" is not
// in page2.html; manquante.html does not exist; anglais.html is announced as fr but has xml:lang
// en-GB; the image lacks width; id and name differ. The stylesheet, the anchor "section", the
// folder's index anchor "debut", the image file, the RDF anchor "item" (an rdf:ID), the link to the
// page itself (#haut, answered from the tree in memory) and the absolute links without "Liens http"
// are all satisfied.
std::vector<std::string> BlocAccueil(const std::string& adresse) {
  return {
      adresse,
      "meta http-equiv : Cette balise devrait se trouver avant les autres balises contenant du "
      "texte, comme title",
      "a href=\"page2.html#absente\" : Ancre introuvable.",
      "a href=\"manquante.html\" : Adresse invalide.",
      "a href=\"anglais.html\" : hreflang différent de la langue du document pointé.",
      "img src=\"images/logo.png\" : Les attributs width et height devraient être déclarés",
      "a id=\"suite\" : Conflit entre id et name",
  };
}

// page2.html: hreflang EN-gb has a primary code in capitals (advice, without the
// country rule for a link) and differs, case counting, from the target's en-GB: the
// advice leads the link's message, then the verdict on its own line.
std::vector<std::string> BlocPage2(const std::string& adresse) {
  return {
      adresse,
      "a hreflang=\"EN-gb\" : " + kConseilMinuscules,
      "a href=\"anglais.html\" : " + kConseilMinuscules +
          "\nhreflang différent de la langue du document pointé.",
      kSeparateur,
      "",
  };
}

// donnees.rdf: the RDF namespace is written with "HTTP://" in capitals, which the root
// dispatch accepts (case ignored) and which is absolute without being a web address,
// so it counts as found without any request. vocabulaire.rdf, a relative namespace,
// does not exist. page2.html was validated before this document and its checks
// failed, so its summary holds examined, found and analysed but not valid: a missing
// anchor in it reads as a target not in valid XHTML. "#item" names this document,
// analysed from memory. Then the conflicts about/ID and about/resource, the missing
// absent.rdf, the conflicts resource/ID and ID/nodeID; nimporte.rdf, beside an about,
// is never verified.
std::vector<std::string> BlocRDF(const std::string& adresse) {
  return {
      adresse,
      "rdf:RDF=\"vocabulaire.rdf\" : Adresse invalide.",
      "rdf:Description rdf:about=\"page2.html#nulle\" : Erreur indéterminée. Le fichier pointé "
      "n'est pas en XHTML valide.",
      "rdf:Description rdf:about=\"page2.html\" : Conflit entre about et ID",
      "rdf:Description rdf:about=\"index.html\" : Conflit entre about et resource",
      "voc:voir rdf:resource=\"absent.rdf\" : Adresse invalide.",
      "voc:voir rdf:resource=\"page2.html\" : Conflit entre resource et ID",
      "rdf:Description rdf:ID=\"noeud\" : Conflit entre ID et nodeID",
      kSeparateur,
      "",
  };
}

std::vector<std::string> Concatener(const std::vector<std::vector<std::string>>& blocs) {
  std::vector<std::string> lignes;
  for (const auto& bloc : blocs) lignes.insert(lignes.end(), bloc.begin(), bloc.end());
  return lignes;
}

// anglais.html and the folder's index page have no finding, so no block. Five
// documents: the start page, then in the order their links were first examined
// page2.html, anglais.html, donnees.rdf (its anchor queues it; ".rdf" is also a
// document extension in a recursive run) and rubrique/index.html (linked by page2;
// the link to the folder rubrique/ itself never queues it).
std::string RapportLocal() {
  std::vector<std::string> accueil = BlocAccueil(kSite + "index.html");
  accueil.insert(accueil.end(), {kSeparateur, ""});
  return Joindre(Concatener({accueil,
                             BlocPage2(kSite + "page2.html"),
                             BlocRDF(kSite + "donnees.rdf"),
                             {"Les 5 documents sont grammaticalement valides"}}));
}

const std::vector<std::string> kDocumentsLocaux = {
    kSite + "index.html",  kSite + "page2.html",          kSite + "anglais.html",
    kSite + "donnees.rdf", kSite + "rubrique/index.html",
};

TEST_P(SiteCompletTest, SiteLocalSemantiqueRecursif) {
  Options(/*liensWeb=*/false, /*cache=*/false);
  Valider(Site("index.html"));

  EXPECT_EQ(Rapport(), RapportLocal());
  EXPECT_EQ(frontEnd_.sortie.back(), "Les 5 documents sont grammaticalement valides");
  EXPECT_EQ(DocumentsValides(), kDocumentsLocaux);
  // Absolute web links without "Liens http" count as found without any access.
  EXPECT_EQ(Requetes(), std::vector<std::string>{});

  // Each target is examined once and read for its analysis at most once, however many
  // links name it; the links to the page being validated (#haut, #item) read nothing.
  const std::string existe = "FileExists TRUE       " + kSite;
  const std::string absent = "FileExists FALSE      " + kSite;
  const std::string lu = "LoadFromFile          " + kSite;
  const std::vector<std::string> trace = {
      kSite + "index.html",
      existe + "index.html",
      lu + "index.html",
      existe + "style.css",
      existe + "page2.html",
      lu + "page2.html",
      "DirectoryExists TRUE  " + kSite + "rubrique/",
      existe + "rubrique/index.html",
      lu + "rubrique/index.html",
      absent + "manquante.html",
      existe + "anglais.html",
      lu + "anglais.html",
      existe + "images/logo.png",
      existe + "donnees.rdf",
      lu + "donnees.rdf",
      kSeparateurTrace,
      kSite + "page2.html",
      existe + "page2.html",
      lu + "page2.html",
      existe + "rubrique/index.html",
      lu + "rubrique/index.html",
      kSeparateurTrace,
      kSite + "anglais.html",
      existe + "anglais.html",
      lu + "anglais.html",
      kSeparateurTrace,
      kSite + "donnees.rdf",
      existe + "donnees.rdf",
      lu + "donnees.rdf",
      absent + "vocabulaire.rdf",
      absent + "absent.rdf",
      kSeparateurTrace,
      kSite + "rubrique/index.html",
      existe + "rubrique/index.html",
      lu + "rubrique/index.html",
      kSeparateurTrace,
  };
  EXPECT_EQ(Trace(), trace);
}

TEST_P(SiteCompletTest, SiteLocalAvecCacheMemoireDonneLeMemeRapport) {
  Options(/*liensWeb=*/false, /*cache=*/true);
  Valider(Site("index.html"));

  EXPECT_EQ(Rapport(), RapportLocal());
  EXPECT_EQ(DocumentsValides(), kDocumentsLocaux);
  EXPECT_EQ(Requetes(), std::vector<std::string>{});
  // A page kept in memory since its analysis is checked as it is: read once in all.
  const std::vector<std::string> trace = Trace();
  for (const std::string page : {"page2.html", "anglais.html", "donnees.rdf"}) {
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "LoadFromFile          " + kSite + page), 1)
        << page;
  }
}

TEST_P(SiteCompletTest, SiteServiParHttpAvecLiensHttp) {
  Options(/*liensWeb=*/true, /*cache=*/false);
  const std::string site = kServeur + "/site/";
  Valider(adresseServeur_ + "/site/index.html");

  // The start page as on disk, plus its absolute link to a missing page, now asked
  // for with HEAD. A web folder answered with a page is a document: rubrique/ is
  // queued and validated as well as rubrique/index.html. Its findings, like those of
  // anglais.html and rubrique/index.html: none.
  std::vector<std::string> accueil = BlocAccueil(site + "index.html");
  accueil.insert(
      accueil.end(),
      {"a href=\"" + kServeur + "/externe/absente.html\" : Adresse invalide.", kSeparateur, ""});
  const std::string attendu =
      Joindre(Concatener({accueil,
                          BlocPage2(site + "page2.html"),
                          BlocRDF(site + "donnees.rdf"),
                          {"Les 6 documents sont grammaticalement valides"}}));
  EXPECT_EQ(Rapport(), attendu);
  EXPECT_EQ(frontEnd_.sortie.back(), "Les 6 documents sont grammaticalement valides");
  EXPECT_EQ(DocumentsValides(),
            (std::vector<std::string>{site + "index.html", site + "page2.html", site + "rubrique/",
                                      site + "anglais.html", site + "donnees.rdf",
                                      site + "rubrique/index.html"}));

  // Each target is examined once, whatever the number of links to it: a GET for a
  // document (its text then serves its analysis and, once the page is queued, its own
  // validation), a HEAD for the stylesheet and the image, a HEAD for each absolute link.
  // The start page is fetched by its validation only. A failed GET (404) queues nothing.
  // nimporte.rdf stands beside an about and is never asked for.
  std::vector<std::string> attendues = {
      "GET /site/index.html",       "GET /site/page2.html",       "GET /site/rubrique/",
      "GET /site/anglais.html",     "GET /site/donnees.rdf",      "GET /site/rubrique/index.html",
      "GET /site/manquante.html",   "GET /site/vocabulaire.rdf",  "GET /site/absent.rdf",
      "HEAD /site/style.css",       "HEAD /site/images/logo.png", "HEAD /externe/page.html",
      "HEAD /externe/absente.html",
  };
  std::sort(attendues.begin(), attendues.end());
  EXPECT_EQ(Requetes(), attendues);
  // The trace still shows the examination's GET and the validation's, as when the page
  // was fetched twice.
  const std::vector<std::string> trace = Trace();
  for (const std::string page : {"page2.html", "rubrique/", "anglais.html", "donnees.rdf"}) {
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "GET  HTTP/1.1 200 OK  " + site + page), 2)
        << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Analyseurs, SiteCompletTest,
                         ::testing::Range(0, static_cast<int>(marbelune::XmlParsers().size())),
                         NomDAnalyseur<int>);

}  // namespace
