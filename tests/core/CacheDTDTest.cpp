// The run's DTD cache: which documents may share a DTD, when a kept DTD is stale, and
// that runs with it report, trace and build exactly what runs without it do, with both
// parsers, on valid and invalid documents, internal subsets, broken and changing DTDs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Analyseurs.h"
#include "DossierTemporaire.h"
#include "FrontEndEnregistreur.h"
#include "ServeurTest.h"
#include "app/Validateur.h"
#include "http/CurlClient.h"
#include "validation/Erreur.h"
#include "xml/CacheDTD.h"
#include "xml/XmlParserRegistry.h"

namespace marbelune {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = MARBELUNE_FIXTURES;

std::string LireFichier(const fs::path& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(flux), {});
}

// Rewrites a file and moves its modification time on, so that the change shows whatever
// the clock's grain.
void Modifier(const std::string& chemin, const std::string& contenu) {
  const auto avant = fs::last_write_time(chemin);
  std::ofstream(chemin, std::ios::binary | std::ios::trunc) << contenu;
  fs::last_write_time(chemin, avant + std::chrono::seconds(2));
}

TEST(PeutPartagerSaDTDTest, SeulsLesProloguesSansSousEnsembleInterne) {
  struct Cas {
    const char* nom;
    std::string prologue;
    bool attendu;
  };
  const std::string doctype =
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" \"xhtml1-strict.dtd\">";
  const std::vector<Cas> cas = {
      {"public", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "\n<html/>", true},
      {"system, sans declaration", "<!DOCTYPE note SYSTEM 'note.dtd'><note/>", true},
      {"marque, commentaire et PI",
       "\xEF\xBB\xBF<?xml version='1.0'?><!-- a > b --><?pi x?>\n<!DOCTYPE n SYSTEM \"n.dtd\" "
       "><n/>",
       true},
      {"latin-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><!DOCTYPE n SYSTEM \"n.dtd\"><n/>", true},
      {"standalone=no",
       "<?xml version=\"1.0\" standalone=\"no\"?><!DOCTYPE n SYSTEM \"n.dtd\"><n/>", true},
      {"sous-ensemble interne", "<!DOCTYPE n SYSTEM \"n.dtd\" [<!ENTITY e \"x\">]><n/>", false},
      {"sous-ensemble interne vide", "<!DOCTYPE n SYSTEM \"n.dtd\" []><n/>", false},
      {"sous-ensemble interne seul", "<!DOCTYPE n [<!ELEMENT n EMPTY>]><n/>", false},
      {"standalone=yes",
       "<?xml version=\"1.0\" standalone=\"yes\"?><!DOCTYPE n SYSTEM \"n.dtd\"><n/>", false},
      {"sans DOCTYPE", "<?xml version=\"1.0\"?><n/>", false},
      {"crochet dans l'identifiant", "<!DOCTYPE n SYSTEM \"a[b].dtd\"><n/>", true},
      {"UTF-16 declare",
       "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE n SYSTEM \"n.dtd\"><n/>", false},
      {"UTF-16", std::string("\xFF\xFE<\0!\0", 6), false},
      {"litteral non ferme", "<!DOCTYPE n SYSTEM \"n.dtd><n/>", false},
      {"commentaire non ferme", "<!-- <!DOCTYPE n SYSTEM \"n.dtd\"><n/>", false},
      {"vide", "", false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(PeutPartagerSaDTD(c.prologue), c.attendu);
  }
}

TEST(DependancesTest, UnFichierChangeOuDisparuRendLaDTDPerimee) {
  DossierTemporaire dossier;
  const std::string dtd = dossier.Ecrire("a.dtd", "<!ELEMENT a EMPTY>");
  const std::string module = dossier.Ecrire("m.mod", "<!ENTITY x \"y\">");
  Dependances dependances;
  dependances.AjouterFichier(dtd);
  dependances.AjouterFichier(module);
  EXPECT_TRUE(dependances.Complet());
  EXPECT_TRUE(dependances.AJour());

  Modifier(module, "<!ENTITY x \"z\">");
  EXPECT_FALSE(dependances.AJour());

  Dependances absente;
  absente.AjouterFichier(dossier.Chemin() + "absent.dtd");
  EXPECT_FALSE(absente.Complet());
  EXPECT_FALSE(absente.AJour());

  Dependances supprimee;
  supprimee.AjouterFichier(dtd);
  fs::remove(dtd);
  EXPECT_FALSE(supprimee.AJour());
}

// A grammar with what a cached DTD must carry to later documents: fixed and default
// attributes, a namespace by default, entities with markup, a character entity, an
// external entity, a module read through a parameter entity.
const char* const kCommunDTD =
    "<!ELEMENT doc (titre, (p | q)*)>\n"
    "<!ATTLIST doc xmlns CDATA #FIXED \"urn:exemple\" version CDATA \"1.0\" id ID #IMPLIED>\n"
    "<!ELEMENT titre (#PCDATA)>\n"
    "<!ELEMENT p (#PCDATA | b)*>\n"
    "<!ATTLIST p classe NMTOKEN \"normal\" ref IDREF #IMPLIED id ID #IMPLIED>\n"
    "<!ELEMENT q (#PCDATA)>\n"
    "<!ELEMENT b (#PCDATA)>\n"
    "<!ENTITY gras \"<b>fort</b>\">\n"
    "<!ENTITY nbsp \"&#160;\">\n"
    "<!ENTITY auteur SYSTEM \"auteur.ent\">\n"
    "<!ENTITY morceau SYSTEM \"morceau.ent\">\n"
    "<!ENTITY casse SYSTEM \"casse.ent\">\n"
    "<!ENTITY % module SYSTEM \"module.mod\">\n"
    "%module;\n";

std::string Document(const std::string& corps,
                     const std::string& doctype = "<!DOCTYPE doc SYSTEM \"commun.dtd\">") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype + "\n" + corps + "\n";
}

// Writes the generated documents and their DTDs under `dossier`; the names, in the order
// a run should meet them.
std::vector<std::string> EcrireDocumentsGeneres(const DossierTemporaire& dossier) {
  dossier.Ecrire("gen/commun.dtd", kCommunDTD);
  dossier.Ecrire("gen/module.mod",
                 "<!ENTITY marque \"Marbelune\">\n<!ATTLIST q langue CDATA \"fr\">\n");
  dossier.Ecrire("gen/auteur.ent", "<b>Anne</b>");
  dossier.Ecrire("gen/morceau.ent", "texte\n<q>mal place</q>\n");
  dossier.Ecrire("gen/casse.ent", "texte\n<b>mal ferme</q>\n");
  dossier.Ecrire("gen/nd.dtd",
                 "<!ELEMENT r ((a, b) | (a, c))>\n<!ELEMENT a EMPTY>\n<!ELEMENT b "
                 "EMPTY>\n<!ELEMENT c EMPTY>\n");
  dossier.Ecrire("gen/casse.dtd", "<!ELEMENT doc (titre>\n<!ELEMENT titre (#PCDATA)>\n");
  dossier.Ecrire("gen/douteuse.dtd",
                 "<!ELEMENT doc (titre)>\n<!ATTLIST doc n NMTOKEN \"a b\" i ID \"x\">\n<!ELEMENT "
                 "titre (#PCDATA)>\n");
  dossier.Ecrire("gen/boucle.dtd",
                 "<!ELEMENT doc (#PCDATA)>\n<!ENTITY a \"&b;\">\n<!ENTITY b \"&a;\">\n");
  dossier.Ecrire("gen/change.dtd", "<!ELEMENT doc (titre)>\n<!ELEMENT titre (#PCDATA)>\n");
  // A grammar that an internal subset reshapes through a parameter entity.
  dossier.Ecrire(
      "gen/pe.dtd",
      "<!ENTITY % contenu \"(titre)\">\n<!ELEMENT doc %contenu;>\n<!ELEMENT titre (#PCDATA)>\n");

  const std::string valide = Document(
      "<doc id=\"d\"><titre>T&nbsp;&marque;</titre><p ref=\"d\" classe=\" a \">&gras; et &gras;</p>"
      "<p>&auteur;</p><q/></doc>");
  const std::string invalide = Document("<doc><p ref=\"absent\">&gras;</p><inconnu/></doc>");
  const std::string interne = Document("<doc><titre>T</titre><p>&gras;</p></doc>",
                                       "<!DOCTYPE doc SYSTEM \"commun.dtd\" [\n<!ENTITY gras "
                                       "\"<q>x</q>\">\n<!ATTLIST q autre CDATA \"o\">\n]>");
  const std::string autonome =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<!DOCTYPE doc SYSTEM "
      "\"commun.dtd\">\n"
      "<doc><titre>T</titre><p>x</p></doc>\n";
  struct Genere {
    std::string nom;
    std::string texte;
  };
  const std::vector<Genere> generes = {
      {"valide", valide},
      {"invalide", invalide},
      {"interne", interne},
      {"autonome", autonome},
      {"pe", Document("<doc><titre>T</titre></doc>", "<!DOCTYPE doc SYSTEM \"pe.dtd\">")},
      {"pe-interne",
       Document("<doc><titre>T</titre><titre>U</titre></doc>",
                "<!DOCTYPE doc SYSTEM \"pe.dtd\" [<!ENTITY % contenu \"(titre, titre)\">]>")},
      {"entite-fautive", Document("<doc><titre>T</titre><p>&morceau;</p></doc>")},
      {"entite-mal-formee", Document("<doc><titre>T</titre><p>&casse;</p></doc>")},
      {"racine-non-declaree", Document("<autre/>", "<!DOCTYPE autre SYSTEM \"commun.dtd\">")},
      {"racine-autre", Document("<titre>x</titre>")},
      {"non-bien-forme", Document("<doc><titre>T</titre><p>&gras;</q></doc>")},
      {"non-deterministe", Document("<r><a/><c/></r>", "<!DOCTYPE r SYSTEM \"nd.dtd\">")},
      {"dtd-cassee",
       Document("<doc><titre>T</titre></doc>", "<!DOCTYPE doc SYSTEM \"casse.dtd\">")},
      {"dtd-douteuse",
       Document("<doc><titre>T</titre></doc>", "<!DOCTYPE doc SYSTEM \"douteuse.dtd\">")},
      {"boucle", Document("<doc>&a;</doc>", "<!DOCTYPE doc SYSTEM \"boucle.dtd\">")},
      {"dtd-absente", Document("<doc/>", "<!DOCTYPE doc SYSTEM \"absente.dtd\">")},
      {"change", Document("<doc><titre>T</titre></doc>", "<!DOCTYPE doc SYSTEM \"change.dtd\">")},
  };
  std::vector<std::string> noms;
  // Each twice, the second after other documents, so that it finds its DTD kept.
  for (const char* suffixe : {"-1.xml", "-2.xml"}) {
    for (const Genere& g : generes)
      noms.push_back(dossier.Ecrire("gen/" + g.nom + suffixe, g.texte));
  }
  // A third valid one, after documents that broke off (the DTD they used is not lent again).
  noms.push_back(dossier.Ecrire("gen/valide-3.xml", valide));
  return noms;
}

class CacheDTDRunTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    // "DTD locales" needs the local DTD folder beside the program: the built one.
    fs::create_directories(fs::path(dossier_.Chemin()) / "prog");
    fs::create_directory_symlink(fs::path(MARBELUNE_BIN_DIR) / "http",
                                 fs::path(dossier_.Chemin()) / "prog" / "http");
    validateur_ = std::make_unique<TValidateur>(frontEnd_, dossier_.Chemin() + "prog/marbelune");
    auto& c = validateur_->Controles();
    c.CheckBoxDTDlocales.coche = true;
    c.CheckBoxSemantiqueClick(true);
    c.CheckBoxRecursif.coche = false;
    c.analyseur = static_cast<int>(GetParam());
  }

  struct Resultat {
    std::string rapport;
    std::string trace;
  };

  Resultat Executer(const std::vector<std::string>& entrees, bool partage) {
    validateur_->PartageDTD = partage;
    validateur_->ListeEntrees.Vider();
    for (const std::string& entree : entrees) validateur_->ListeEntrees.Ajouter(entree);
    validateur_->ValiderListe(validateur_->ListeEntrees);
    return {frontEnd_.Texte(), LireFichier(dossier_.Chemin() + "prog/debug.txt")};
  }

  // Both runs, the second with the cache; their report and trace must be equal.
  void Comparer(
      const std::vector<std::string>& entrees, const std::function<void()>& preparer = [] {}) {
    preparer();
    const Resultat sans = Executer(entrees, false);
    preparer();
    const Resultat avec = Executer(entrees, true);
    EXPECT_EQ(avec.rapport, sans.rapport);
    EXPECT_EQ(avec.trace, sans.trace);
    EXPECT_FALSE(sans.trace.empty());
  }

  DossierTemporaire dossier_;
  FrontEndEnregistreur frontEnd_;
  std::unique_ptr<TValidateur> validateur_;
};

// Valid and invalid pages of every XHTML family, the document fixtures (encodings,
// broken and missing DTDs, entities, amplification) and generated cases, each met at least
// twice in one run.
TEST_P(CacheDTDRunTest, LesRapportsEtLaTraceSontCeuxDUnRunSansCache) {
  std::vector<std::string> entrees;
  std::vector<std::string> secondes;
  for (const auto& entree : fs::directory_iterator(kFixtures / "familles")) {
    const std::string texte = LireFichier(entree.path());
    const std::string nom = entree.path().stem().string();
    entrees.push_back(dossier_.Ecrire("familles/" + nom + ".xhtml", texte));
    secondes.push_back(dossier_.Ecrire("familles/" + nom + "-bis.xhtml", texte));
  }
  fs::copy(kFixtures / "xml", fs::path(dossier_.Chemin()) / "xml", fs::copy_options::recursive);
  for (const auto& entree : fs::directory_iterator(kFixtures / "xml")) {
    if (entree.path().extension() != ".xml" && entree.path().extension() != ".xhtml") continue;
    entrees.push_back(dossier_.Chemin() + "xml/" + entree.path().filename().string());
    secondes.push_back(dossier_.Ecrire("xml/bis-" + entree.path().filename().string(),
                                       LireFichier(entree.path())));
  }
  entrees.insert(entrees.end(), secondes.begin(), secondes.end());
  const std::vector<std::string> generes = EcrireDocumentsGeneres(dossier_);
  entrees.insert(entrees.end(), generes.begin(), generes.end());
  // Bursts of one document, so that the later ones surely use the DTD kept for an earlier
  // one: a page whose namespace comes from the DTD's fixed default (the semantic checks
  // tell when it is missing), a content model libxml2 reports as it builds it.
  const std::string sansEspace =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
      "Strict//EN\"\n"
      "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n<html xml:lang=\"fr-FR\" "
      "lang=\"fr-FR\">\n"
      "<head><title>T</title></head>\n<body><p>&eacute;t&eacute;&nbsp;<img src=\"i.png\" "
      "alt=\"\"/></p></body>\n</html>\n";
  for (const char* suffixe : {"-a", "-b", "-c"}) {
    entrees.push_back(
        dossier_.Ecrire(std::string("rafale/sans-espace") + suffixe + ".xhtml", sansEspace));
  }
  for (const char* suffixe : {"-a", "-b", "-c"}) {
    entrees.push_back(
        dossier_.Ecrire(std::string("gen/non-deterministe") + suffixe + ".xml",
                        LireFichier(dossier_.Chemin() + "gen/non-deterministe-1.xml")));
  }

  Comparer(entrees);
  // The generated cases found what they are for.
  const std::string rapport = frontEnd_.Texte();
  for (const char* attendu :
       {"/interne-1.xml", "/interne-2.xml", "/invalide-2.xml", "/entite-fautive-2.xml",
        "/entite-mal-formee-2.xml", "/dtd-cassee-2.xml", "/boucle-2.xml", "/non-bien-forme-2.xml",
        "/racine-autre-2.xml"}) {
    EXPECT_NE(rapport.find(attendu), std::string::npos) << attendu;
  }
  for (const char* valide : {"/valide-1.xml", "/valide-2.xml", "/valide-3.xml", "/change-2.xml",
                             "/pe-2.xml", "/pe-interne-1.xml", "/pe-interne-2.xml"}) {
    EXPECT_EQ(rapport.find(valide), std::string::npos) << valide << "\n" << rapport;
  }
}

// A DTD edited between two runs, and one edited while a run goes on (after the first
// document that uses it): the documents after the change meet the new grammar.
TEST_P(CacheDTDRunTest, UneDTDQuiChangeEstRelue) {
  EcrireDocumentsGeneres(dossier_);
  const std::string dtd = dossier_.Chemin() + "gen/change.dtd";
  const std::string module = dossier_.Chemin() + "gen/module.mod";
  const std::vector<std::string> entrees = {
      dossier_.Chemin() + "gen/change-1.xml", dossier_.Chemin() + "gen/valide-1.xml",
      dossier_.Chemin() + "gen/change-2.xml", dossier_.Chemin() + "gen/valide-2.xml"};
  const std::string ancienne = LireFichier(dtd);
  const std::string nouvelle = "<!ELEMENT doc (titre, titre)>\n<!ELEMENT titre (#PCDATA)>\n";
  const std::string ancienModule = LireFichier(module);

  // Between runs.
  Comparer(entrees, [&] { Modifier(dtd, ancienne); });
  EXPECT_EQ(frontEnd_.Texte().find("/change-1.xml"), std::string::npos);
  Comparer(entrees, [&] { Modifier(dtd, nouvelle); });
  EXPECT_NE(frontEnd_.Texte().find("/change-2.xml"), std::string::npos);

  // During a run: the DTD, and a module read through a parameter entity.
  bool fait = false;
  frontEnd_.surEvenement = [&] {
    if (!fait && validateur_->FichierCourant == entrees[1]) {
      fait = true;
      Modifier(dtd, ancienne);
      Modifier(module, "<!ATTLIST q langue CDATA \"fr\">\n");
    }
  };
  Comparer(entrees, [&] {
    fait = false;
    Modifier(dtd, nouvelle);
    Modifier(module, ancienModule);
  });
  const std::string rapport = frontEnd_.Texte();
  EXPECT_NE(rapport.find("/change-1.xml"), std::string::npos) << rapport;
  EXPECT_EQ(rapport.find("/change-2.xml"), std::string::npos) << rapport;
  EXPECT_EQ(rapport.find("/valide-1.xml"), std::string::npos) << rapport;
  EXPECT_NE(rapport.find("/valide-2.xml"), std::string::npos) << rapport;
  frontEnd_.surEvenement = nullptr;
}

// A DTD served over HTTP is fetched once for the run; a page from the web that names a DTD
// read for a local document still reads no local file.
TEST_P(CacheDTDRunTest, UneDTDDuWebEstLueUneFoisEtGardeSesRegles) {
  ServeurTest serveur;
  const std::string module = dossier_.Ecrire("local/module.mod", "<!ELEMENT to (#PCDATA)>\n");
  serveur.serveur.Get("/dtd/note.dtd", [](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content(LireFichier(kFixtures / "xml" / "note.dtd"), "application/xml-dtd");
  });
  serveur.serveur.Get(
      "/dtd/mixte.dtd", [module](const httplib::Request&, httplib::Response& reponse) {
        reponse.set_content(
            "<!ELEMENT note (to)>\n<!ENTITY % local SYSTEM \"file://" + module + "\">\n%local;\n",
            "application/xml-dtd");
      });
  serveur.serveur.Get("/page.xml", [&serveur](const httplib::Request&, httplib::Response& reponse) {
    reponse.set_content("<?xml version=\"1.0\"?>\n<!DOCTYPE note SYSTEM \"" +
                            serveur.Adresse("/dtd/mixte.dtd") + "\">\n<note><to>x</to></note>\n",
                        "application/xml");
  });
  serveur.Demarrer();

  std::vector<std::string> entrees;
  const std::string note = "<note><to>Tove</to><from>Jani</from><body>Bonjour</body></note>";
  for (const char* nom : {"a.xml", "b.xml", "c.xml"}) {
    entrees.push_back(dossier_.Ecrire(
        nom,
        Document(note, "<!DOCTYPE note SYSTEM \"" + serveur.Adresse("/dtd/note.dtd") + "\">")));
  }
  entrees.push_back(dossier_.Ecrire(
      "d.xml", Document("<note><to/><to/></note>",
                        "<!DOCTYPE note SYSTEM \"" + serveur.Adresse("/dtd/note.dtd") + "\">")));
  // Twice: the first may only tell the cache to keep the next one.
  for (const char* nom : {"local.xml", "local-bis.xml"}) {
    entrees.push_back(dossier_.Ecrire(
        nom, Document("<note><to>x</to></note>",
                      "<!DOCTYPE note SYSTEM \"" + serveur.Adresse("/dtd/mixte.dtd") + "\">")));
  }
  entrees.push_back(serveur.Adresse("/page.xml"));

  // The DTDs come from the server, not from local copies.
  validateur_->Controles().CheckBoxDTDlocales.coche = false;
  validateur_->Controles().CheckBoxSemantiqueClick(false);
  const Resultat sans = Executer(entrees, false);
  EXPECT_EQ(serveur.Requetes("GET /dtd/note.dtd"), 4);
  const Resultat avec = Executer(entrees, true);
  EXPECT_EQ(serveur.Requetes("GET /dtd/note.dtd"), 5);
  EXPECT_EQ(avec.rapport, sans.rapport);
  EXPECT_EQ(avec.trace, sans.trace);
  EXPECT_NE(avec.rapport.find("/d.xml"), std::string::npos);
  EXPECT_EQ(avec.rapport.find("/a.xml"), std::string::npos) << avec.rapport;
  EXPECT_EQ(avec.rapport.find("/local.xml"), std::string::npos) << avec.rapport;
  EXPECT_NE(avec.rapport.find("reads no local file"), std::string::npos) << avec.rapport;
  // Its HTTP client closes its connection before the server stops, which would wait for it.
  validateur_.reset();
}

INSTANTIATE_TEST_SUITE_P(Analyseurs, CacheDTDRunTest,
                         ::testing::Range<std::size_t>(0, XmlParsers().size()),
                         NomDAnalyseur<std::size_t>);

// The tree a document builds from a kept DTD: element and attribute names, in order, with
// the defaults and fixed values the DTD adds and the content of its entities.
std::string Arbre(const XmlNode& noeud) {
  std::string texte = noeud.Name();
  if (noeud.Type() != XmlNodeType::Element) return texte;
  for (const auto& [nom, valeur] : noeud.Attributes()) texte += " " + nom + "=\"" + valeur + "\"";
  texte += "(";
  for (const XmlNode& enfant : noeud.Children()) texte += Arbre(enfant) + ",";
  return texte + ")";
}

class CacheDTDDocumentTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  std::unique_ptr<XmlDocument> Creer(std::shared_ptr<CacheDTD> cache) {
    XmlEnvironment environnement;
    environnement.http = &client_;
    environnement.cacheDTD = std::move(cache);
    return XmlParsers()[GetParam()].create(environnement);
  }

  // The tree, or the report of the failed load.
  std::string Charger(XmlDocument& document, const std::string& chemin) {
    try {
      document.LoadFromFile(chemin);
      return Arbre(document.DocumentElement());
    } catch (const ErreurMarbelune& erreur) {
      return std::string("echec: ") + erreur.what();
    }
  }

  DossierTemporaire dossier_;
  CurlClient client_{[] { return true; }};
};

// Documents loaded one after the other with one cache, the first lending its DTD to the
// next ones (all kept open at once), build what documents without the cache build, and
// fail with the same report, line and quoted source.
TEST_P(CacheDTDDocumentTest, LesDocumentsConstruisentLeMemeArbre) {
  const std::vector<std::string> documents = EcrireDocumentsGeneres(dossier_);
  auto cache = std::make_shared<CacheDTD>();
  std::vector<std::unique_ptr<XmlDocument>> ouverts;
  std::vector<std::string> suite = documents;
  // Valid ones in a row too: all but the first use the DTD it kept.
  for (const char* valide :
       {"gen/valide-1.xml", "gen/valide-2.xml", "gen/valide-3.xml", "gen/valide-1.xml"}) {
    suite.push_back(dossier_.Chemin() + valide);
  }
  for (int tour = 0; tour < 2; ++tour) {
    for (const std::string& chemin : suite) {
      SCOPED_TRACE(chemin);
      auto sans = Creer(nullptr);
      auto avec = Creer(cache);
      const std::string attendu = Charger(*sans, chemin);
      EXPECT_EQ(Charger(*avec, chemin), attendu);
      ouverts.push_back(std::move(avec));
    }
  }
  auto sans = Creer(nullptr);
  const std::string arbre = Charger(*sans, dossier_.Chemin() + "gen/valide-1.xml");
  EXPECT_NE(arbre.find("xmlns=\"urn:exemple\""), std::string::npos) << arbre;
  EXPECT_NE(arbre.find("version=\"1.0\""), std::string::npos) << arbre;
  EXPECT_NE(arbre.find("classe=\"normal\""), std::string::npos) << arbre;
  EXPECT_NE(arbre.find("q langue=\"fr\""), std::string::npos) << arbre;
  EXPECT_NE(arbre.find("p classe=\"normal\"(b("), std::string::npos) << arbre;
  // An error inside an entity the DTD declares quotes the entity's own line.
  const std::string echec = Charger(*sans, dossier_.Chemin() + "gen/entite-mal-formee-2.xml");
  EXPECT_NE(echec.find("Line: 2"), std::string::npos) << echec;
  EXPECT_NE(echec.find("<b>mal ferme</q>"), std::string::npos) << echec;
  // The test's own hold on the cache dropped: the documents still open keep what they
  // point to.
  cache.reset();
  for (const auto& document : ouverts) {
    if (document->Active()) {
      EXPECT_FALSE(Arbre(document->DocumentElement()).empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Analyseurs, CacheDTDDocumentTest,
                         ::testing::Range<std::size_t>(0, XmlParsers().size()),
                         NomDAnalyseur<std::size_t>);

}  // namespace
}  // namespace marbelune
