// The local DTD folder beside the built programs: a sample of every XHTML family
// validates from it alone (every http://host/path read from http/host/path, no
// network, no catalog), and an invalid sample of every family is rejected.
#include <gtest/gtest.h>
#include <libxml/catalog.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string DossierHttp = std::string(MARBELUNE_BIN_DIR) + "/http/";
const std::string DossierFamilles = std::string(MARBELUNE_FIXTURES) + "/familles/";
const std::string PrefixeWeb = "http://";

// What the loader was asked during one parse.
struct Journal {
  std::vector<std::string> Lues;
  std::vector<std::string> Refusees;
};

// The file that stands for a web address in the folder, or "" when the address
// is not a plain http://host/path (no "..", no query, no fragment).
std::string CheminLocal(const std::string& adresse) {
  if (adresse.compare(0, PrefixeWeb.size(), PrefixeWeb) != 0) return "";
  const std::string reste = adresse.substr(PrefixeWeb.size());
  if (reste.empty() || reste.find_first_of("?#\\") != std::string::npos) return "";
  std::istringstream segments(reste);
  for (std::string segment; std::getline(segments, segment, '/');) {
    if (segment.empty() || segment == "." || segment == "..") return "";
  }
  return DossierHttp + reste;
}

// Reads http://host/path from the folder and refuses everything else. The
// entity keeps its web address as its name, so the addresses it refers to by
// relative names are web addresses too and come back here.
xmlParserInputPtr ChargeurLocal(const char* URL, const char* /*ID*/, xmlParserCtxtPtr ctxt) {
  auto* journal = ctxt != nullptr ? static_cast<Journal*>(ctxt->_private) : nullptr;
  const std::string adresse = URL != nullptr ? URL : "";
  const std::string chemin = CheminLocal(adresse);
  std::error_code erreur;
  if (chemin.empty() || !fs::is_regular_file(chemin, erreur)) {
    if (journal != nullptr) journal->Refusees.push_back(adresse);
    return nullptr;
  }
  xmlParserInputBufferPtr tampon =
      xmlParserInputBufferCreateFilename(chemin.c_str(), XML_CHAR_ENCODING_NONE);
  if (tampon == nullptr) {
    if (journal != nullptr) journal->Refusees.push_back(adresse);
    return nullptr;
  }
  xmlParserInputPtr entree = xmlNewIOInputStream(ctxt, tampon, XML_CHAR_ENCODING_NONE);
  if (entree == nullptr) {
    xmlFreeParserInputBuffer(tampon);
    return nullptr;
  }
  entree->filename =
      reinterpret_cast<const char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(URL)));
  if (journal != nullptr) journal->Lues.push_back(adresse);
  return entree;
}

struct Resultat {
  bool BienForme = false;
  bool Valide = false;
  int ErreursDeValidite = 0;
  std::vector<std::string> Messages;
  Journal Chargements;
};

std::string Lire(const std::string& chemin) {
  std::ifstream fichier(chemin, std::ios::binary);
  std::ostringstream contenu;
  contenu << fichier.rdbuf();
  return contenu.str();
}

// Parses a text from memory the way "xmllint --valid --nonet" does, with only
// the folder behind the entity loader. The text itself never goes through the
// loader, so the loader sees nothing but the DTD and what it pulls in.
Resultat Valider(const std::string& texte, const std::string& adresse) {
  Resultat resultat;
  std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(xmlNewParserCtxt(),
                                                                    &xmlFreeParserCtxt);
  if (!ctxt) {
    resultat.Messages.push_back("contexte d'analyse impossible");
    return resultat;
  }
  ctxt->_private = &resultat.Chargements;

  struct Erreurs {
    xmlStructuredErrorFunc Ancienne;
    void* AncienContexte;
    ~Erreurs() { xmlSetStructuredErrorFunc(AncienContexte, Ancienne); }
  } restauration{xmlStructuredError, xmlStructuredErrorContext};
  xmlStructuredErrorFunc noter = [](void* donnees, auto erreur) {
    auto* r = static_cast<Resultat*>(donnees);
    if (erreur == nullptr) return;
    if (erreur->domain == XML_FROM_VALID && erreur->level >= XML_ERR_ERROR) ++r->ErreursDeValidite;
    r->Messages.push_back(std::to_string(erreur->line) + ": " +
                          (erreur->message ? erreur->message : ""));
  };
  xmlSetStructuredErrorFunc(&resultat, noter);

  std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
      xmlCtxtReadMemory(ctxt.get(), texte.data(), static_cast<int>(texte.size()), adresse.c_str(),
                        nullptr, XML_PARSE_DTDVALID | XML_PARSE_NONET),
      &xmlFreeDoc);
  resultat.BienForme = doc != nullptr && ctxt->wellFormed != 0;
  resultat.Valide = resultat.BienForme && ctxt->valid != 0;
  return resultat;
}

std::string Resume(const Resultat& r) {
  std::string texte;
  for (const auto& m : r.Messages) texte += "\n  " + m;
  for (const auto& a : r.Chargements.Refusees) texte += "\n  refusée : " + a;
  return texte;
}

// Every parse in this file sees the folder and nothing else; the previous loader
// and catalog setting come back afterwards for the other tests of the program.
class Hermetique : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xmlInitParser(); }
  void SetUp() override {
    ancienChargeur_ = xmlGetExternalEntityLoader();
    ancienCatalogue_ = xmlCatalogGetDefaults();
    xmlSetExternalEntityLoader(ChargeurLocal);
    xmlCatalogSetDefaults(XML_CATA_ALLOW_NONE);
  }
  void TearDown() override {
    xmlCatalogSetDefaults(ancienCatalogue_);
    xmlSetExternalEntityLoader(ancienChargeur_);
  }

 private:
  xmlExternalEntityLoader ancienChargeur_ = nullptr;
  xmlCatalogAllow ancienCatalogue_ = XML_CATA_ALLOW_NONE;
};

struct Famille {
  std::string Nom;  // fixtures <Nom>-valide.xhtml and <Nom>-invalide.xhtml
  // The system identifiers that the family's Recommendations give; the fixtures
  // carry the first one.
  std::vector<std::string> Identifiants;
  bool Facultative = false;  // laid out only when the package has it
};

void PrintTo(const Famille& famille, std::ostream* sortie) {
  *sortie << famille.Nom;
}

const std::vector<Famille> Familles = {
    {"xhtml1-strict",
     {"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd",
      "http://www.w3.org/MarkUp/DTD/xhtml1-strict.dtd"}},
    {"xhtml1-transitional",
     {"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd",
      "http://www.w3.org/MarkUp/DTD/xhtml1-transitional.dtd"}},
    {"xhtml1-frameset",
     {"http://www.w3.org/TR/xhtml1/DTD/xhtml1-frameset.dtd",
      "http://www.w3.org/MarkUp/DTD/xhtml1-frameset.dtd"}},
    {"xhtml11",
     {"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd", "http://www.w3.org/MarkUp/DTD/xhtml11.dtd",
      "http://www.w3.org/TR/xhtml11/xhtml11.dtd"}},
    {"xhtml-basic10",
     {"http://www.w3.org/TR/xhtml-basic/xhtml-basic10.dtd",
      "http://www.w3.org/TR/2000/REC-xhtml-basic-20001219/xhtml-basic10.dtd",
      "http://www.w3.org/MarkUp/DTD/xhtml-basic10.dtd"}},
    {"xhtml-basic11",
     {"http://www.w3.org/TR/xhtml-basic/xhtml-basic11.dtd",
      "http://www.w3.org/MarkUp/DTD/xhtml-basic11.dtd"}},
    {"xhtml-rdfa10",
     {"http://www.w3.org/MarkUp/DTD/xhtml-rdfa-1.dtd",
      "http://www.w3.org/TR/rdfa-syntax/DTD/xhtml-rdfa-1.dtd"}},
    {"xhtml-rdfa11",
     {"http://www.w3.org/MarkUp/DTD/xhtml-rdfa-2.dtd",
      "http://www.w3.org/TR/xhtml-rdfa/DTD/xhtml-rdfa-2.dtd"},
     true},
};

class DossierDTDTest : public Hermetique, public ::testing::WithParamInterface<Famille> {
 protected:
  void SetUp() override {
    Hermetique::SetUp();
    const Famille& famille = GetParam();
    if (famille.Facultative && !fs::exists(CheminLocal(famille.Identifiants.front()))) {
      GTEST_SKIP() << famille.Nom << " : le paquet w3c-sgml-lib ne fournit pas cette DTD";
    }
  }
};

TEST_P(DossierDTDTest, ExempleValideSansReseauPourChaqueIdentifiant) {
  const Famille& famille = GetParam();
  const std::string chemin = DossierFamilles + famille.Nom + "-valide.xhtml";
  const std::string original = Lire(chemin);
  const std::string guillemets = "\"" + famille.Identifiants.front() + "\"";
  const std::size_t position = original.find(guillemets);
  ASSERT_NE(position, std::string::npos) << chemin << " ne porte pas " << guillemets;

  for (const std::string& identifiant : famille.Identifiants) {
    SCOPED_TRACE(identifiant);
    std::string texte = original;
    texte.replace(position, guillemets.size(), "\"" + identifiant + "\"");
    const Resultat r = Valider(texte, chemin);
    EXPECT_TRUE(r.Valide) << Resume(r);
    EXPECT_TRUE(r.Messages.empty()) << Resume(r);
    EXPECT_TRUE(r.Chargements.Refusees.empty()) << Resume(r);
    ASSERT_FALSE(r.Chargements.Lues.empty());
    EXPECT_EQ(r.Chargements.Lues.front(), identifiant);
  }
}

TEST_P(DossierDTDTest, ExempleInvalideRejete) {
  const Famille& famille = GetParam();
  const std::string chemin = DossierFamilles + famille.Nom + "-invalide.xhtml";
  const Resultat r = Valider(Lire(chemin), chemin);
  EXPECT_TRUE(r.BienForme) << Resume(r);
  EXPECT_FALSE(r.Valide);
  // Rejected by the DTD itself, not for want of a file.
  EXPECT_GT(r.ErreursDeValidite, 0) << Resume(r);
  EXPECT_TRUE(r.Chargements.Refusees.empty()) << Resume(r);
  ASSERT_FALSE(r.Chargements.Lues.empty());
  EXPECT_EQ(r.Chargements.Lues.front(), famille.Identifiants.front());
}

INSTANTIATE_TEST_SUITE_P(Familles, DossierDTDTest, ::testing::ValuesIn(Familles),
                         [](const ::testing::TestParamInfo<Famille>& parametre) {
                           std::string nom = parametre.param.Nom;
                           for (char& c : nom) {
                             if (c == '-') c = '_';
                           }
                           return nom;
                         });

// The entity sets of XHTML 1.0 lie beside its DTDs, as the Recommendation has it.
TEST(DossierDTD, JeuxDEntitesAupresDesDTDDeXHTML1) {
  for (const char* nom : {"xhtml-lat1.ent", "xhtml-symbol.ent", "xhtml-special.ent"}) {
    const std::string chemin = CheminLocal(std::string("http://www.w3.org/TR/xhtml1/DTD/") + nom);
    EXPECT_TRUE(fs::is_regular_file(chemin)) << chemin;
    EXPECT_GT(fs::file_size(chemin), 1000U) << chemin;
  }
}

// The loader of these tests has teeth: what the folder lacks is refused, and
// the document then fails, so the valid samples above owe nothing to the network.
TEST_F(Hermetique, CeQueLeDossierNAPasEstRefuse) {
  const std::string texte =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/absente.dtd\">\n"
      "<html "
      "xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title></head><body></body></html>\n";
  const Resultat r = Valider(texte, DossierFamilles + "absente.xhtml");
  EXPECT_FALSE(r.Valide);
  ASSERT_EQ(r.Chargements.Refusees.size(), 1U) << Resume(r);
  EXPECT_EQ(r.Chargements.Refusees.front(), "http://www.w3.org/TR/xhtml1/DTD/absente.dtd");
  EXPECT_TRUE(r.Chargements.Lues.empty());

  const std::string sortie =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE html SYSTEM "
      "\"http://www.w3.org/TR/xhtml1/DTD/../../../../etc/passwd\">\n"
      "<html/>\n";
  const Resultat r2 = Valider(sortie, DossierFamilles + "sortie.xhtml");
  EXPECT_FALSE(r2.Valide);
  EXPECT_TRUE(r2.Chargements.Lues.empty()) << Resume(r2);
}

}  // namespace
