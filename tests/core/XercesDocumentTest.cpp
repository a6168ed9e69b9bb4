// What is particular to the Xerces-C adapter: its guards against hostile documents
// (entity bombs, deep nesting, entities that are folders, FIFOs or devices), the source
// text taken from the entity that failed, the system catalog, the attributes kept in
// the order they were written, and its own address and line helpers.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "http/HttpClient.h"
#include "validation/Erreur.h"
#include "xml/XercesAdresses.h"
#include "xml/XercesDocument.h"
#include "xml/XercesTexte.h"

namespace marbelune {
namespace {

namespace fs = std::filesystem;

const std::string kFixtures = std::string(MARBELUNE_FIXTURES) + "/xerces/";
const std::string kFixturesXml = std::string(MARBELUNE_FIXTURES) + "/xml/";
constexpr char kPanne[] = "réseau interdit pendant ce test";
constexpr char kXhtml[] = "http://www.w3.org/1999/xhtml";

// Records and refuses every request: these tests never reach a network.
class ClientInterdit : public HttpClient {
 public:
  std::string Get(const std::string& adresse) override {
    demandes.push_back(adresse);
    throw ErreurMarbelune(kPanne);
  }
  void Head(const std::string& adresse) override {
    demandes.push_back(adresse);
    throw ErreurMarbelune(kPanne);
  }
  int ResponseCode() const override { return -1; }
  std::string ResponseText() const override { return ""; }
  std::string ContentType() const override { return ""; }

  std::vector<std::string> demandes;
};

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::string modele = (fs::temp_directory_path() / "marbelune-xerces-XXXXXX").string();
    chemin_ = mkdtemp(modele.data()) != nullptr ? modele : "";
  }
  ~DossierTemporaire() {
    std::error_code erreur;
    if (!chemin_.empty()) fs::remove_all(chemin_, erreur);
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  std::string operator/(const std::string& nom) const { return chemin_ + "/" + nom; }

 private:
  std::string chemin_;
};

struct Rapport {
  std::string raison;
  std::string ligne;
  std::string source;
};

// The three lines of the report that loading raises; a failure when it raises none.
template <typename Appel>
Rapport RapportDe(Appel&& appel) {
  try {
    appel();
  } catch (const ErreurMarbelune& erreur) {
    const std::string message = erreur.what();
    const std::size_t premiere = message.find("\r\n");
    const std::size_t seconde =
        premiere == std::string::npos ? premiere : message.find("\r\n", premiere + 2);
    if (seconde == std::string::npos || message.find("\r\n", seconde + 2) != std::string::npos) {
      ADD_FAILURE() << "pas trois lignes : " << message;
      return {message, "", ""};
    }
    return {message.substr(0, premiere), message.substr(premiere + 2, seconde - premiere - 2),
            message.substr(seconde + 2)};
  }
  ADD_FAILURE() << "aucune erreur levée";
  return {};
}

std::string Repeter(const std::string& motif, int fois) {
  std::string texte;
  for (int i = 0; i < fois; ++i) texte += motif;
  return texte;
}

// `profondeur` elements nested in one another, on the second line after a declaration.
std::string Imbrication(int profondeur) {
  return "<?xml version=\"1.0\"?>\n" + Repeter("<a>", profondeur) + Repeter("</a>", profondeur) +
         "\n";
}

class XercesDocumentTest : public ::testing::Test {
 protected:
  std::unique_ptr<XmlDocument> Creer(XmlEnvironment environnement = {}) {
    if (environnement.http == nullptr) environnement.http = &interdit_;
    return CreerDocumentXerces(environnement);
  }

  ClientInterdit interdit_;
};

struct CasBombe {
  std::string nom;
  std::string texte;
  std::string garde;  // words of the reason that name the guard that stopped it
  std::string ligne;
  std::string source;
};

// Each bomb is stopped by the guard meant for it, with the report of a failed load,
// instead of exhausting memory.
TEST_F(XercesDocumentTest, LesBombesDEntitesSontArretees) {
  const std::string longue = "<!ENTITY a \"" + std::string(50000, 'x') + "\">";
  const std::string entete =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n"
      "<!ATTLIST r v CDATA #IMPLIED>\n" +
      longue + "\n]>\n";
  const std::vector<CasBombe> cas = {
      {"expansions en cascade", "", "entity expansions", "Line: 14", "<lolz>&lol9;</lolz>"},
      {"explosion quadratique dans le texte", entete + "<r>" + Repeter("&a;", 50000) + "</r>\n",
       "expand to more than", "Line: 7", "<r>" + Repeter("&a;", 12) + "&"},
      {"explosion quadratique dans un attribut",
       entete + "<r v=\"" + Repeter("&a;", 50000) + "\"/>\n", "more memory than", "Line: 7",
       "<r v=\"" + Repeter("&a;", 11) + "&"},
  };
  for (const CasBombe& c : cas) {
    SCOPED_TRACE(c.nom);
    auto document = Creer();
    const Rapport rapport = RapportDe([&] {
      if (c.texte.empty()) {
        document->LoadFromFile(kFixtures + "milliard-de-rires.xml");
      } else {
        document->LoadFromXML(c.texte, "");
      }
    });
    EXPECT_NE(rapport.raison.find(c.garde), std::string::npos) << rapport.raison;
    EXPECT_EQ(rapport.ligne, c.ligne);
    EXPECT_EQ(rapport.source, c.source);
    EXPECT_FALSE(document->Active());
  }
}

// A document may use as many references as it has room for: only the expansions that
// entities make of other entities are counted against the limit.
TEST_F(XercesDocumentTest, LesReferencesEcritesNeComptentPasContreLaLimite) {
  const std::string texte = "<!DOCTYPE r [<!ELEMENT r (#PCDATA)><!ENTITY e \"\xC3\xA9\">]>\n<r>" +
                            Repeter("&e;", 150000) + "</r>\n";
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromXML(texte, ""));
  EXPECT_EQ(document->DocumentElement().Children().size(), 1u);
}

struct CasImbrication {
  std::string nom;
  std::string texte;
  bool accepte;
};

// The root and 256 levels below it, as libxml2 allows; deeper ends with a finding.
TEST_F(XercesDocumentTest, LImbricationEstBornee) {
  const std::string videsPuisProfond =
      "<r>" + Repeter("<e/>", 300) + Repeter("<a>", 256) + Repeter("</a>", 256) + "</r>";
  const std::vector<CasImbrication> cas = {
      {"257 niveaux", Imbrication(257), true},
      {"258 niveaux", Imbrication(258), false},
      {"10 000 niveaux", Imbrication(10000), false},
      {"des elements vides avant 257 niveaux", videsPuisProfond, true},
      {"258 niveaux finis par un element vide", Repeter("<a>", 257) + "<a/>" + Repeter("</a>", 257),
       false},
  };
  for (const CasImbrication& c : cas) {
    SCOPED_TRACE(c.nom);
    auto document = Creer();
    if (c.accepte) {
      EXPECT_NO_THROW(document->LoadFromXML(c.texte, ""));
      EXPECT_TRUE(document->Active());
    } else {
      const Rapport rapport = RapportDe([&] { document->LoadFromXML(c.texte, ""); });
      EXPECT_NE(rapport.raison.find("256 levels"), std::string::npos) << rapport.raison;
      EXPECT_EQ(rapport.source, Repeter("<a>", 13) + "<");
      EXPECT_FALSE(document->Active());
    }
  }
  auto document = Creer();
  EXPECT_EQ(RapportDe([&] { document->LoadFromXML(Imbrication(10000), ""); }).ligne, "Line: 2");
}

// An entity that names a folder, a FIFO without writer or a device is refused at once,
// where it is referred to, with the cause after Xerces's own message.
TEST_F(XercesDocumentTest, UneEntiteExterneQuiNEstPasUnFichierEstRefusee) {
  DossierTemporaire dossier;
  ASSERT_EQ(mkfifo((dossier / "tube.ent").c_str(), 0600), 0);
  fs::create_directory(dossier / "dossier.ent");
  struct Cas {
    std::string cible;
    std::string cause;
  };
  const std::vector<Cas> cas = {{"dossier.ent", "is a folder"},
                                {"tube.ent", "is not a regular file"},
                                {"/dev/zero", "is not a regular file"}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.cible);
    const std::string generale =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!ENTITY e SYSTEM \"" +
        c.cible + "\">\n]>\n<r>&e;</r>\n";
    auto document = Creer();
    Rapport rapport = RapportDe([&] { document->LoadFromXML(generale, dossier / "doc.xml"); });
    EXPECT_NE(rapport.raison.find(c.cause), std::string::npos) << rapport.raison;
    EXPECT_EQ(rapport.ligne, "Line: 6");
    EXPECT_EQ(rapport.source, "<r>&e;</r>");

    const std::string parametre = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY % p SYSTEM \"" +
                                  c.cible + "\">\n%p;\n]>\n<r/>\n";
    rapport = RapportDe([&] { document->LoadFromXML(parametre, dossier / "doc.xml"); });
    EXPECT_NE(rapport.raison.find(c.cause), std::string::npos) << rapport.raison;
    EXPECT_EQ(rapport.ligne, "Line: 4");
    EXPECT_EQ(rapport.source, "%p;");
  }
  EXPECT_TRUE(interdit_.demandes.empty());
}

struct CasSource {
  std::string fichier;
  std::string ligne;
  std::string source;
};

// The line and its text come from the entity where the error is, decoded from that
// entity's own encoding, not from the document.
TEST_F(XercesDocumentTest, LeTexteSourceVientDeLEntiteFautive) {
  const std::vector<CasSource> cas = {
      {"dtd-module/document.xml", "Line: 3", "<!ELEMENT élément (#PCDATA>"},
      {"chapitres/livre.xml", "Line: 2", "<titre>Deuxième</titres>"},
  };
  for (const CasSource& c : cas) {
    SCOPED_TRACE(c.fichier);
    auto document = Creer();
    const Rapport rapport = RapportDe([&] { document->LoadFromFile(kFixtures + c.fichier); });
    EXPECT_EQ(rapport.ligne, c.ligne);
    EXPECT_EQ(rapport.source, c.source);
  }
}

// No network here: the system catalog maps the XHTML 1.0 Strict identifiers to the
// installed DTD, whose entity sets and attribute defaults then apply.
TEST_F(XercesDocumentTest, LeCatalogueFournitLaDTDXHTMLSansReseau) {
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromFile(kFixturesXml + "xhtml1-strict.xhtml"));
  EXPECT_EQ(document->DocumentElement().Name(), "html");

  // Without its own xmlns, the root gets the one the DTD fixes.
  const std::string sansEspace =
      "<?xml version=\"1.0\"?>\n"
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
      "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n"
      "<html><head><title>Caf&eacute;</title></head><body><p>&nbsp;</p></body></html>\n";
  ASSERT_NO_THROW(document->LoadFromXML(sansEspace, kFixturesXml + "page.xhtml"));
  XmlNode racine = document->DocumentElement();
  EXPECT_EQ(racine.Attribute("xmlns"), kXhtml);
  EXPECT_EQ(racine.Attributes(),
            (std::vector<std::pair<std::string, std::string>>{{"xmlns", kXhtml}}));
  EXPECT_TRUE(interdit_.demandes.empty());
}

// Xerces keeps an element's attributes sorted by name; they come back as written, namespace
// declarations among them, then the defaults of the DTD.
TEST_F(XercesDocumentTest, LesAttributsGardentLOrdreEcrit) {
  const std::string texte =
      "<!DOCTYPE r [\n<!ELEMENT r (e)*>\n<!ELEMENT e EMPTY>\n"
      "<!ATTLIST r z CDATA #IMPLIED a CDATA #IMPLIED xmlns:p CDATA #IMPLIED p:m CDATA #IMPLIED "
      "d CDATA \"defaut\">\n"
      "<!ATTLIST e y CDATA #IMPLIED b CDATA #IMPLIED>\n"
      "<!ENTITY e \"<e y='1' b='2'/>\">\n]>\n"
      "<r z=\"1\" xmlns:p=\"urn:p\" a=\"2\" p:m=\"3\">&e;<e b=\"3\" y=\"4\"/></r>\n";
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromXML(texte, ""));
  using Paires = std::vector<std::pair<std::string, std::string>>;
  XmlNode racine = document->DocumentElement();
  EXPECT_EQ(racine.Attributes(),
            (Paires{{"z", "1"}, {"xmlns:p", "urn:p"}, {"a", "2"}, {"p:m", "3"}, {"d", "defaut"}}));
  std::vector<Paires> enfants;
  for (const XmlNode& enfant : racine.Children()) enfants.push_back(enfant.Attributes());
  // The element that the entity stands for keeps its order too, and gains nothing.
  EXPECT_EQ(enfants, (std::vector<Paires>{{{"y", "1"}, {"b", "2"}}, {{"b", "3"}, {"y", "4"}}}));
}

// The DTD may give every element a default namespace declaration, as XHTML 1.1 does; one
// that repeats the binding the parent already has declares nothing and is not shown.
TEST_F(XercesDocumentTest, LesDeclarationsParDefautRedondantesSontOmises) {
  const std::string texte =
      "<!DOCTYPE r [\n<!ELEMENT r (e)*>\n<!ELEMENT e EMPTY>\n"
      "<!ATTLIST r xmlns CDATA #FIXED \"urn:r\" xmlns:q CDATA #FIXED \"urn:q\">\n"
      "<!ATTLIST e xmlns CDATA #FIXED \"urn:r\" xmlns:q CDATA #FIXED \"urn:autre\" v CDATA "
      "\"1\">\n]>\n"
      "<r><e/></r>\n";
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromXML(texte, ""));
  using Paires = std::vector<std::pair<std::string, std::string>>;
  XmlNode racine = document->DocumentElement();
  EXPECT_EQ(racine.Attributes(), (Paires{{"xmlns", "urn:r"}, {"xmlns:q", "urn:q"}}));
  XmlNode element = racine.FirstChild("e");
  ASSERT_FALSE(element.IsNull());
  EXPECT_EQ(element.Attributes(), (Paires{{"xmlns:q", "urn:autre"}, {"v", "1"}}));
  EXPECT_FALSE(element.HasAttribute("xmlns"));
  EXPECT_EQ(element.Attribute("xmlns"), "");
  EXPECT_EQ(element.Attribute("xmlns:q"), "urn:autre");
}

// What a reference stands for takes its place: text joins the text around it, and an
// element from an external entity comes without any attribute added.
TEST_F(XercesDocumentTest, LesEntitesPrennentLaPlaceDeLaReference) {
  DossierTemporaire dossier;
  {
    std::ofstream(dossier / "ext.ent") << "<e>externe</e>";
    std::ofstream(dossier / "decl.dtd")
        << "<!ELEMENT r (#PCDATA|e)*>\n<!ELEMENT e (#PCDATA)>\n"
           "<!ENTITY ext SYSTEM \"ext.ent\">\n<!ENTITY t \"milieu\">\n";
  }
  auto document = Creer();
  ASSERT_NO_THROW(document->LoadFromXML(
      "<!DOCTYPE r SYSTEM \"decl.dtd\">\n<r>avant &t; apres&ext;fin</r>\n", dossier / "doc.xml"));
  std::vector<std::pair<XmlNodeType, std::string>> enfants;
  XmlNode element;
  for (const XmlNode& enfant : document->DocumentElement().Children()) {
    enfants.emplace_back(enfant.Type(), enfant.Name());
    if (enfant.Type() == XmlNodeType::Element) element = enfant;
  }
  EXPECT_EQ(enfants,
            (std::vector<std::pair<XmlNodeType, std::string>>{{XmlNodeType::Text, "#text"},
                                                              {XmlNodeType::Element, "e"},
                                                              {XmlNodeType::Text, "#text"}}));
  ASSERT_FALSE(element.IsNull());
  EXPECT_TRUE(element.Attributes().empty());
  EXPECT_FALSE(element.HasAttribute("xml:base"));
}

struct CasEncodage {
  std::string nom;
  std::string octets;
  std::string ligne;  // empty: the document is accepted
  std::string source;
};

// Where Xerces alone would differ from libxml2 on a document's encoding: a bad byte is
// shown on its own line, not where Xerces's reader stood when it decoded the block; a
// UTF-16 declaration over bytes that are not UTF-16 is refused; a UTF-16 byte-order mark
// wins over a declaration that names another encoding.
TEST_F(XercesDocumentTest, EncodagesFautifs) {
  auto utf16 = [](const std::u16string& texte) {
    std::string octets("\xFF\xFE");
    for (char16_t c : texte) {
      octets += static_cast<char>(c & 0xFF);
      octets += static_cast<char>(c >> 8);
    }
    return octets;
  };
  const std::vector<CasEncodage> cas = {
      {"latin-1 sous une declaration utf-8",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xE9</a>\n", "Line: 2",
       "<a>caf\xEF\xBF\xBD</a>"},
      {"octet fautif loin du debut",
       "<?xml version=\"1.0\"?>\n<a>\n" + Repeter("ligne en ASCII\n", 3000) + "caf\xE9\n</a>\n",
       "Line: 3003", "caf\xEF\xBF\xBD"},
      {"utf-16 annonce sur des octets ASCII", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a/>\n",
       "Line: 1", "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
      {"marque utf-16 et declaration utf-8",
       utf16(u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\u00E9</a>\n"), "", ""},
  };
  for (const CasEncodage& c : cas) {
    SCOPED_TRACE(c.nom);
    auto document = Creer();
    if (c.ligne.empty()) {
      EXPECT_NO_THROW(document->LoadFromXML(c.octets, ""));
      EXPECT_TRUE(document->Active());
    } else {
      const Rapport rapport = RapportDe([&] { document->LoadFromXML(c.octets, ""); });
      EXPECT_EQ(rapport.ligne, c.ligne) << rapport.raison;
      EXPECT_EQ(rapport.source, c.source);
    }
  }
}

// Only files and http:// through our client: any other scheme, or a file on another
// host, is refused before anything is opened.
TEST_F(XercesDocumentTest, LesAutresAdressesSontRefusees) {
  struct Cas {
    std::string adresse;
    std::string cause;
  };
  const std::vector<Cas> cas = {{"https://127.0.0.1:9/r.dtd", "scheme refused: https"},
                                {"jar:file:///tmp/x.jar!/r.dtd", "scheme refused: jar"},
                                {"file://ailleurs/r.dtd", "another host"}};
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.adresse);
    auto document = Creer();
    const Rapport rapport = RapportDe(
        [&] { document->LoadFromXML("<!DOCTYPE r SYSTEM \"" + c.adresse + "\">\n<r/>", ""); });
    EXPECT_NE(rapport.raison.find(c.cause), std::string::npos) << rapport.raison;
    EXPECT_EQ(rapport.ligne, "Line: 1");
  }
  EXPECT_TRUE(interdit_.demandes.empty());
}

TEST(XercesLigneSourceTest, DecodeLaLigneCommeXercesLaCompte) {
  struct Cas {
    std::string nom;
    std::string octets;
    long ligne;
    std::string attendu;
  };
  const std::string utf16le(
      "\xFF\xFE"
      "a\0\r\0\xE9\0t\0\xE9\0\r\0\n\0z\0",
      18);
  const std::string utf16be("\0<\0?\0\n\xD8\x3D\xDE\x00", 10);
  const std::vector<Cas> cas = {
      {"utf-8", "un\ndeux\ntrois", 2, "deux"},
      {"CR seul", "a\rb\nc", 2, "b"},
      {"CR LF compte une fois", "a\r\nb\r\nc", 3, "c"},
      {"au-dela de la fin", "un\ndeux", 3, ""},
      {"ligne 0", "un", 0, ""},
      {"marque utf-8", "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9\nx", 1, "été"},
      {"utf-16le avec marque et CR seul", utf16le, 2, "été"},
      {"utf-16be sans marque, hors du plan de base", utf16be, 2, "\xF0\x9F\x98\x80"},
      {"latin-1 declare", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\xE9t\xE9", 2, "été"},
      {"windows-1252 declare", "<?xml version='1.0' encoding='windows-1252'?>\n\x80 \x9C", 2,
       "€ œ"},
      {"utf-8 invalide", "a\n\xE9t\xC3", 2, "\xEF\xBF\xBDt\xEF\xBF\xBD"},
      {"encodage inconnu", "<?xml version=\"1.0\" encoding=\"x-inconnu\"?>\nabc", 2, "abc"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    EXPECT_EQ(xerces::LigneSource(c.octets, c.ligne), c.attendu);
  }
}

TEST(XercesAdressesTest, CheminsEtReferences) {
  // Spaces, "+", "%" and UTF-8 go through a file URI and back unchanged.
  const std::string chemin = "/tmp/dossier avec espace/é+%41.xml";
  const std::string uri = xerces::UriDeChemin(chemin);
  EXPECT_EQ(uri, "file:///tmp/dossier%20avec%20espace/%C3%A9%2B%2541.xml");
  EXPECT_EQ(xerces::CheminDeUri(uri), chemin);
  EXPECT_EQ(xerces::CheminDeUri(xerces::ConstruireAdresse("note.dtd", uri)),
            "/tmp/dossier avec espace/note.dtd");
  EXPECT_EQ(xerces::CheminDeUri(xerces::ConstruireAdresse("a b/100%.dtd", uri)),
            "/tmp/dossier avec espace/a b/100%.dtd");
  EXPECT_EQ(xerces::CheminDeUri("file://localhost/x%20y"), "/x y");
  EXPECT_FALSE(xerces::CheminDeUri("file://ailleurs/x"));

  EXPECT_EQ(xerces::ConstruireAdresse("../dtd/x.dtd", "http://h/pages/p.xml"),
            "http://h/dtd/x.dtd");
  EXPECT_EQ(xerces::ConstruireAdresse("http://autre/x.dtd", "http://h/p.xml"),
            "http://autre/x.dtd");
  EXPECT_EQ(xerces::Schema("HTTP://h/"), "http");
  EXPECT_EQ(xerces::Schema("/chemin:x"), "");

  EXPECT_EQ(xerces::CheminCopieLocale("http://www.w3.org/TR/x%20y.dtd#f", "/prog/http"),
            "/prog/http/www.w3.org/TR/x y.dtd");
  EXPECT_FALSE(xerces::CheminCopieLocale("http://h/../../etc/passwd", "/prog/http/"));
  EXPECT_FALSE(xerces::CheminCopieLocale("http://h/x.dtd", ""));
  EXPECT_EQ(xerces::AdresseDeCopieLocale("/prog/http/www.w3.org/TR/x.dtd", "/prog/http/"),
            "http://www.w3.org/TR/x.dtd");
}

}  // namespace
}  // namespace marbelune
