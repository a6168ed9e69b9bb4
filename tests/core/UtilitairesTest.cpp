// Tests of the address and text utilities, case tables first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "validation/Utilitaires.h"

using namespace marbelune;

namespace {

// One row of a table: the text given to the function under test and the text it must return.
struct Cas {
  std::string entree;
  std::string attendu;
};

std::string AvecBackslash(std::string texte) {
  std::replace(texte.begin(), texte.end(), '/', '\\');
  return texte;
}

// "a/b/.." gives "a/" while "a/b/../" gives "a//", a ".." with nothing left to remove is dropped
// ("a/../../b" gives "a/b") unless it leads the text ("../x"), and doubled separators such as
// "a//b" or "//srv" are kept.
const std::vector<Cas> kCasNormaliser = {
    {"http://host/a/../b.html", "http://host/b.html"},
    {"c:/site/./x/../page.xml", "c:/site/page.xml"},
    {"a/b/..", "a/"},
    {"a/b/../", "a//"},
    {"../x", "../x"},
    {"a/../../b", "a/b"},
    {"abc/", "abc/"},
    {"a//b", "a//b"},
    {"", ""},
    {"/", "/"},
    {"x", "x"},
    {"./a/./b", "./a/b"},
    {"/home/u/../v/./f.xml", "/home/v/f.xml"},
    {"a/b/c/../../d/", "a/d/"},
    {"//srv/share/a/../b", "//srv/share/b"},
};

}  // namespace

TEST(NormaliserChemin, TableAvecBarreOblique) {
  for (const Cas& cas : kCasNormaliser) {
    EXPECT_EQ(NormaliserChemin(cas.entree), cas.attendu) << "texte : " << cas.entree;
  }
}

// Input and expected text are both rewritten, so "a/b/.." becomes "a\b\.." and must give "a\"; the
// rules must hold whichever separator the text uses.
TEST(NormaliserChemin, MemeTableAvecBackslash) {
  for (const Cas& cas : kCasNormaliser) {
    const std::string entree = AvecBackslash(cas.entree);
    EXPECT_EQ(NormaliserChemin(entree), AvecBackslash(cas.attendu)) << "texte : " << entree;
  }
}

TEST(NormaliserChemin, CheminReseauGardeSesDeuxSeparateurs) {
  EXPECT_EQ(NormaliserChemin("\\\\srv\\share\\a\\..\\b"), "\\\\srv\\share\\b");
}

TEST(NormaliserChemin, SeparateursMelangesPrennentLePremier) {
  const std::vector<Cas> cas = {
      {"c:\\site/x\\..\\page.xml", "c:\\site\\page.xml"},
      {"http://host\\a\\..\\b.html", "http://host/b.html"},
      {"a\\b/c/", "a\\b\\c\\"},
  };
  for (const Cas& c : cas) EXPECT_EQ(NormaliserChemin(c.entree), c.attendu) << c.entree;
}

// Pairs are sorted by name ignoring case, a name alone gets "=", a pair with an empty name or an
// empty pair is dropped, and further "=" signs inside a value are removed ("a=b=c" gives "a=bc");
// escapes stay as written.
TEST(TrierRequete, Table) {
  const std::vector<Cas> cas = {
      {"b=2&a=1", "a=1&b=2"},
      {"a&b", "a=&b="},
      {"=x&c=3", "c=3"},
      {"a=b=c", "a=bc"},
      {"&&", ""},
      {"", ""},
      {"B=1&a=2", "a=2&B=1"},
      {"b=1&B=2&a=3", "a=3&b=1&B=2"},
      {"z=1&", "z=1"},
      {"ab=1&a=2", "a=2&ab=1"},
      {"x=%20&w=a+b", "w=a+b&x=%20"},
  };
  for (const Cas& c : cas) EXPECT_EQ(TrierRequete(c.entree), c.attendu) << c.entree;
}

// Names equal but for case ("alpha", "Alpha") come out in one order whatever their order in the
// input, so one set of pairs always gives one text.
TEST(TrierRequete, LeMemeEnsembleDonneToujoursLeMemeTexte) {
  const std::string attendu = TrierRequete("Zeta=1&alpha=2&Alpha=3&beta=4");
  EXPECT_EQ(attendu, "alpha=2&Alpha=3&beta=4&Zeta=1");
  EXPECT_EQ(TrierRequete("beta=4&Alpha=3&Zeta=1&alpha=2"), attendu);
}

// After "//" the root ends at the first separator past the host, keeping that separator's kind;
// without "//" the whole text is the root, with one separator added only if it does not already
// end in one, so "" gives "/".
TEST(RacineAdresse, Table) {
  const std::vector<Cas> cas = {
      {"http://", "http:///"},
      {"http://host/dir/", "http://host/"},
      {"http://host/a/b/", "http://host/"},
      {"http://host", "http://host/"},
      {"http://host\\dir\\", "http://host\\"},
      // Without "//": the text is its own root, ended by one separator.
      {"dossier", "dossier/"},
      {"dossier/", "dossier/"},
      {"c:\\site\\", "c:\\site\\"},
      {"", "/"},
  };
  for (const Cas& c : cas) EXPECT_EQ(RacineAdresse(c.entree), c.attendu) << c.entree;
}

// The value is found after "charset=" anywhere, so "xcharset=" matches too; spaces and tabs around
// "=" are skipped, the value stops at ";" or a blank, and it is returned in capitals with any
// quotes kept.
TEST(ExtraireCharset, Table) {
  const std::vector<Cas> cas = {
      {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
      {"text/xml;Charset = utf-8 ; x=y", "UTF-8"},
      {"text/html", ""},
      {"", ""},
      {"text/html; charset=\"utf-8\"", "\"UTF-8\""},
      {"text/plain;\tcharset=\tus-ascii", "US-ASCII"},
      {"text/plain; xcharset=koi8-r", "KOI8-R"},
      {"text/html; charset=", ""},
  };
  for (const Cas& c : cas) EXPECT_EQ(ExtraireCharset(c.entree), c.attendu) << c.entree;
}

TEST(ExtraireCharset, ValeurLimiteeA32767Caracteres) {
  const std::string longue(40000, 'a');
  EXPECT_EQ(ExtraireCharset("charset=" + longue), std::string(32767, 'A'));
}

// The folder runs up to and including the last "/" or "\", even one inside a query, so "?x=a/b"
// leaves "b" as the name; "c:" has no separator yet is wholly folder.
TEST(ExtraireDossierEtNom, Table) {
  struct CasDossierNom {
    std::string texte;
    std::string dossier;
    std::string nom;
  };
  const std::vector<CasDossierNom> cas = {
      {"http://host/dir/page.html?x=a/b", "http://host/dir/page.html?x=a/", "b"},
      {"c:", "c:", ""},
      {"page.html", "", "page.html"},
      {"", "", ""},
      {"c:\\site\\page.xml", "c:\\site\\", "page.xml"},
      {"/usr/bin/", "/usr/bin/", ""},
      {"a/b\\c", "a/b\\", "c"},
  };
  for (const CasDossierNom& c : cas) {
    EXPECT_EQ(ExtraireDossier(c.texte), c.dossier) << c.texte;
    EXPECT_EQ(ExtraireNom(c.texte), c.nom) << c.texte;
  }
}

// One final H or h is dropped, then any non-hex character gives 0. Digits shift into 64 bits:
// sixteen F give -1, and with seventeen digits the first is pushed out, so "123456789ABCDEF01"
// gives 0x23456789ABCDEF01.
TEST(HexVersEntier, Table) {
  const std::vector<std::pair<std::string, std::int64_t>> cas = {
      {"1F", 31},
      {"1fh", 31},
      {"1FH", 31},
      {"G1", 0},
      {"", 0},
      {"H", 0},
      {"h", 0},
      {"0", 0},
      {"ff", 255},
      {"7FFFFFFFFFFFFFFF", INT64_MAX},
      {"FFFFFFFFFFFFFFFF", -1},
      {"1FFFFFFFFFFFFFFFF", -1},  // 17 digits: the first one is pushed out
      {"123456789ABCDEF01", 0x23456789ABCDEF01},
      {"1 F", 0},
      {"1HH", 0},  // only one final H is removed
      {"-1", 0},
  };
  for (const auto& [texte, valeur] : cas) EXPECT_EQ(HexVersEntier(texte), valeur) << texte;
}

// "+" becomes a space and each "%" takes the two characters after it as hex, read as the table
// above reads them: "%4h" gives byte 4 because "4h" is hex with its H suffix, "%zz" and "%%4" give
// byte 0, and "100%" with nothing after gives a final 0.
TEST(DecoderURL, Table) {
  const std::vector<Cas> cas = {
      {"a%20b+c", "a b c"},
      {"%zz", std::string(1, '\0')},
      {"100%", std::string("100") + '\0'},
      {"100%4", std::string("100") + '\0'},
      {"%4h", std::string(1, '\x04')},
      {"%4H", std::string(1, '\x04')},
      {"", ""},
      {"plain", "plain"},
      {"%2B%2b", "++"},
      {"%41%42C", "ABC"},
      {"%%41", std::string(1, '\0') + "1"},
      {"caf%E9", "caf\xE9"},
  };
  for (const Cas& c : cas) EXPECT_EQ(DecoderURL(c.entree), c.attendu) << c.entree;
}

TEST(DecoderURL, EchappementsNonAsciiDonnentDesOctetsSeuls) {
  // The UTF-8 escapes of "é" give its two bytes, each on its own, not one character decoded.
  const std::string resultat = DecoderURL("%C3%A9");
  ASSERT_EQ(resultat.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(resultat[0]), 0xC3);
  EXPECT_EQ(static_cast<unsigned char>(resultat[1]), 0xA9);
  EXPECT_EQ(DecoderURL("%FF").size(), 1u);
  EXPECT_EQ(static_cast<unsigned char>(DecoderURL("%FF")[0]), 0xFF);
}

// True only for a non-empty run of ASCII digits no longer than n, so n = 0 always gives false and
// signs or blanks fail.
TEST(EstNombre, Table) {
  struct CasNombre {
    std::string texte;
    int n;
    bool attendu;
  };
  const std::vector<CasNombre> cas = {
      {"5", 7, true},
      {"1234567", 7, true},
      {"", 7, false},
      {"12345678", 7, false},
      {"5 ", 7, false},
      {"-5", 7, false},
      {"5", 0, false},
      {"", 0, false},
      {"0", 1, true},
      {"12", 1, false},
      {"+5", 7, false},
      {"1a", 7, false},
      {std::string(255, '9'), 255, true},
  };
  for (const CasNombre& c : cas) {
    EXPECT_EQ(EstNombre(c.texte, c.n), c.attendu) << "\"" << c.texte << "\", " << c.n;
  }
}

TEST(TStringObject, PorteSaValeur) {
  const TStringObject objet("valeur");
  EXPECT_EQ(objet.Valeur, "valeur");
}

// Only a to z and A to Z change; the Latin-1 bytes E9 and C9 pass through as they are.
TEST(CasseAscii, MajusculesEtMinusculesNeTouchentQueLesLettresAscii) {
  EXPECT_EQ(MajusculesAscii("abz-AZ_09 \xE9"), "ABZ-AZ_09 \xE9");
  EXPECT_EQ(MinusculesAscii("ABZ-az_09 \xC9"), "abz-az_09 \xC9");
  EXPECT_EQ(MajusculesAscii(""), "");
}

TEST(CasseAscii, Comparaisons) {
  EXPECT_TRUE(EgalSansCasse("Http://", "hTTP://"));
  EXPECT_FALSE(EgalSansCasse("abc", "abcd"));
  EXPECT_FALSE(EgalSansCasse("\xE9", "\xC9"));  // non-ASCII letters are not folded
  EXPECT_TRUE(EgalSansCasse("", ""));

  EXPECT_TRUE(CommenceParSansCasse("FILE:///x", "file:///"));
  EXPECT_TRUE(CommenceParSansCasse("abc", ""));
  EXPECT_FALSE(CommenceParSansCasse("fil", "file"));
  EXPECT_FALSE(CommenceParSansCasse("xfile", "file"));

  EXPECT_TRUE(CommencePar("http://host", "http://"));
  EXPECT_FALSE(CommencePar("HTTP://host", "http://"));
  EXPECT_FALSE(CommencePar("http:/", "http://"));
  EXPECT_TRUE(CommencePar("", ""));
}

// Case is ignored and a proper prefix sorts first. In the map below, "page.html" finds the key
// "Page.HTML" and overwrites its value, which leaves two keys, and "autre" sorts first.
TEST(CasseAscii, InferieurSansCasseEstUnOrdreStrict) {
  const InferieurSansCasse inferieur;
  EXPECT_TRUE(inferieur("abc", "ABD"));
  EXPECT_TRUE(inferieur("ABC", "abd"));
  EXPECT_FALSE(inferieur("abc", "ABC"));
  EXPECT_FALSE(inferieur("ABC", "abc"));
  EXPECT_TRUE(inferieur("ab", "ABC"));
  EXPECT_FALSE(inferieur("", ""));
  EXPECT_TRUE(inferieur("", "a"));

  // As the key order of a map, equal texts in other cases are one key.
  std::map<std::string, int, InferieurSansCasse> table;
  table["Page.HTML"] = 1;
  table["page.html"] = 2;
  table["autre"] = 3;
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(table.find("PAGE.html")->second, 2);
  EXPECT_EQ(table.begin()->first, "autre");
}
