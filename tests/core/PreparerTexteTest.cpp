// PreparerTexte: one table of texts, server charsets, expected lines and expected
// remarks, covering the DOCTYPE rewrite, the comment spans, the encoding
// replacement and the inserted declaration, with and without a remarks list.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "validation/PreparerTexte.h"

namespace {

using Lignes = std::vector<std::string>;

const std::string Dossier = "/opt/marbelune/bin/http/";
// The UTF-8 byte-order mark as its three bytes.
const std::string Bom = "\xEF\xBB\xBF";
const std::string Strict =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
const std::string StrictLocal =
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
    "\"/opt/marbelune/bin/http/www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">";
// Lets cases put the system identifier and the closing ">" on the lines that follow.
const std::string DebutDoctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"";
const std::string Racine = "<html xmlns=\"http://www.w3.org/1999/xhtml\">";
const std::string DeclUtf8 = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
const std::string DeclIso = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
// Differs from DeclUtf8 only by the case of UTF-8; lines are compared exactly, so an inserted
// declaration is told apart from a kept one.
const std::string DeclInsereeUtf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
// Placed first in the remarks list, so each case checks that remarks are appended after it and
// that it is left in place.
const std::string Existant = "constat déjà là";

// The declared encoding appears as the text spells it, "utf-8" in these cases, and the server
// charset appears exactly as given, quotes included.
std::string Conflit(const std::string& declare, const std::string& serveur) {
  return "<?xml encoding=\"" + declare + "\" : conflit avec le codage charset=\"" + serveur +
         "\" déclaré par le serveur";
}

Lignes Repeter(std::size_t n, const std::string& ligne) {
  return Lignes(n, ligne);
}

Lignes Joindre(std::initializer_list<Lignes> parties) {
  Lignes resultat;
  for (const auto& partie : parties) resultat.insert(resultat.end(), partie.begin(), partie.end());
  return resultat;
}

// Charset "" stands for a local file with no server charset. With AvecListe false, PreparerTexte
// receives nullptr instead of a list.
struct Cas {
  std::string Nom;
  Lignes Texte;
  std::string Charset;
  Lignes Attendues;
  Lignes Remarques;
  bool AvecListe = true;
};

// Makes gtest print only the case name, not its lines, one of which is a megabyte long.
void PrintTo(const Cas& cas, std::ostream* sortie) {
  *sortie << cas.Nom;
}

// A one-megabyte filler that checks a very long line is handled; MemesLignes abridges it in
// failure messages.
const std::string Enorme(1'000'000, 'x');

std::vector<Cas> TousLesCas() {
  // With a server charset, a declaration carrying a double-quoted encoding is replaced by one with
  // that charset, and a remark is added when the names differ beyond case. Otherwise a declaration
  // is inserted at the top, after any byte-order mark, and the old line is kept.
  return {
      // Local file: only the DTD rewrite; declaration and byte-order mark untouched.
      {"FichierLocalSeulLeDoctype",
       {Bom + DeclUtf8, Strict, Racine},
       "",
       {Bom + DeclUtf8, StrictLocal, Racine},
       {}},
      {"DoctypeSurUneLigne", {Strict, Racine}, "", {StrictLocal, Racine}, {}},
      {"SeulePremiereAdresseRemplacee", {Strict + Racine}, "", {StrictLocal + Racine}, {}},
      {"IdentifiantSystemeEnDeuxiemeLigne",
       {DebutDoctype, "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">", Racine},
       "",
       {DebutDoctype, "  \"" + Dossier + "www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">", Racine},
       {}},
      {"ChevronSeulSurUneLigneSuivante",
       {DebutDoctype, "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"", ">", Racine},
       "",
       {DebutDoctype, "  \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"", ">", Racine},
       {}},
      {"DoctypeSansAdresseWeb",
       {"<!DOCTYPE note SYSTEM \"note.dtd\">"},
       "",
       {"<!DOCTYPE note SYSTEM \"note.dtd\">"},
       {}},
      {"SousEnsembleInterneSurLaLigne",
       {"<!DOCTYPE note SYSTEM \"http://example.org/note.dtd\" [",
        "<!ENTITY e SYSTEM \"http://example.org/e.ent\">", "]>", "<note>&e;</note>"},
       "",
       {"<!DOCTYPE note SYSTEM \"http://example.org/note.dtd\" [",
        "<!ENTITY e SYSTEM \"http://example.org/e.ent\">", "]>", "<note>&e;</note>"},
       {}},
      {"SousEnsembleInterneAvantLeChevron",
       {"<!DOCTYPE note SYSTEM \"http://example.org/note.dtd\"", "[<!ENTITY e \"x\">]>",
        "<note xmlns=\"http://example.org/ns\"/>"},
       "",
       {"<!DOCTYPE note SYSTEM \"http://example.org/note.dtd\"", "[<!ENTITY e \"x\">]>",
        "<note xmlns=\"http://example.org/ns\"/>"},
       {}},
      // Lines 0 to 64 are examined, line 65 is not.
      {"DoctypeEnLigne64",
       Joindre({Repeter(64, ""), {Strict}}),
       "",
       Joindre({Repeter(64, ""), {StrictLocal}}),
       {}},
      {"DoctypeEnLigne65",
       Joindre({Repeter(65, ""), {Strict}}),
       "",
       Joindre({Repeter(65, ""), {Strict}}),
       {}},
      {"DoctypeEnMinuscules",
       {"<!doctype html SYSTEM \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"},
       "",
       {"<!doctype html SYSTEM \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"},
       {}},
      {"DoctypeDansUnCommentaire",
       {"<!--", Strict, "-->", Racine},
       "",
       {"<!--", Strict, "-->", Racine},
       {}},
      {"CommentaireSurUneLigneAvantLeDoctype",
       {"<!-- note -->", Strict},
       "",
       {"<!-- note -->", StrictLocal},
       {}},
      {"DoctypeSurLaLigneDUnCommentaire",
       {"<!-- note --> " + Strict},
       "",
       {"<!-- note --> " + Strict},
       {}},
      {"DoctypeApresUnCommentaireSurPlusieursLignes",
       {"<!--", "texte", "-->", Strict},
       "",
       {"<!--", "texte", "-->", StrictLocal},
       {}},
      {"DoctypeSurLaLigneFermantLeCommentaire",
       {"<!--", "texte", "--> " + Strict},
       "",
       {"<!--", "texte", "--> " + Strict},
       {}},
      // Server charset and declared encoding.
      {"ConflitEncodage",
       {DeclUtf8, Strict},
       "ISO-8859-1",
       {DeclIso, StrictLocal},
       {Conflit("utf-8", "ISO-8859-1")}},
      {"ConflitEncodageSansListe",
       {DeclUtf8, Strict},
       "ISO-8859-1",
       {DeclIso, StrictLocal},
       {},
       false},
      {"MemeEncodageAutreCasse",
       {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>", Racine},
       "ISO-8859-1",
       {DeclIso, Racine},
       {}},
      {"DeclarationReecriteEnMinuscules",
       {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"YES\"?>"},
       "UTF-8",
       {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"},
       {}},
      {"DeclarationEtDoctypeSurUneLigne",
       {DeclUtf8 + Strict + "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"FR\">"},
       "ISO-8859-1",
       {DeclIso + "<!doctype html public \"-//w3c//dtd xhtml 1.0 strict//en\" "
                  "\"http://www.w3.org/tr/xhtml1/dtd/xhtml1-strict.dtd\">"
                  "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"fr\">"},
       {Conflit("utf-8", "ISO-8859-1")}},
      {"DeclarationSansEncodage",
       {"<?xml version=\"1.0\" standalone=\"YES\"?>", Strict},
       "UTF-8",
       {DeclInsereeUtf8, "<?xml version=\"1.0\" standalone=\"YES\"?>", StrictLocal},
       {}},
      {"DeclarationSansEncodageEtDoctypeSurUneLigne",
       {"<?xml version=\"1.0\"?>" + Strict},
       "UTF-8",
       {DeclInsereeUtf8, "<?xml version=\"1.0\"?>" + Strict},
       {}},
      {"DeclarationEtDoctypeSurUneLigneFichierLocal",
       {"<?xml version=\"1.0\"?>" + Strict},
       "",
       {"<?xml version=\"1.0\"?>" + StrictLocal},
       {}},
      {"EncodageEntreApostrophes",
       {"<?xml version='1.0' encoding='UTF-8'?>", Racine},
       "UTF-8",
       {DeclInsereeUtf8, "<?xml version='1.0' encoding='UTF-8'?>", Racine},
       {}},
      {"EncodageSansGuillemetFermant",
       {"<?xml version=\"1.0\" encoding=\"UTF-8", "?>", Racine},
       "ISO-8859-1",
       {DeclIso, "<?xml version=\"1.0\" encoding=\"UTF-8", "?>", Racine},
       {}},
      {"DeclarationEnMajusculesNonReconnue",
       {"<?XML version=\"1.0\" encoding=\"utf-8\"?>"},
       "UTF-8",
       {DeclInsereeUtf8, "<?XML version=\"1.0\" encoding=\"utf-8\"?>"},
       {}},
      {"FeuilleDeStyleNonPrisePourDeclaration",
       {"<?xml-stylesheet href=\"Style.CSS\" type=\"text/css\"?>", Strict},
       "UTF-8",
       {DeclInsereeUtf8, "<?xml-stylesheet href=\"Style.CSS\" type=\"text/css\"?>", StrictLocal},
       {}},
      {"DeclarationDansUnCommentaire",
       {"<!--", DeclUtf8, "-->", Racine},
       "ISO-8859-1",
       {DeclIso, "<!--", DeclUtf8, "-->", Racine},
       {}},
      {"DeclarationApresLeDoctype",
       {Strict, DeclUtf8},
       "UTF-8",
       {DeclInsereeUtf8, StrictLocal, DeclUtf8},
       {}},
      // Byte-order mark.
      {"MarqueOrdreOctetsDeplacee",
       {Bom + "<html>"},
       "UTF-8",
       {Bom + DeclInsereeUtf8, "<html>"},
       {}},
      {"MarqueOrdreOctetsEtDeclarationSansEncodage",
       {Bom + "<?xml version=\"1.0\"?>", "<a/>"},
       "UTF-8",
       {Bom + DeclInsereeUtf8, "<?xml version=\"1.0\"?>", "<a/>"},
       {}},
      {"MarqueOrdreOctetsEtEncodageDeclare",
       {Bom + DeclUtf8, "<a/>"},
       "UTF-8",
       {Bom + DeclInsereeUtf8, "<a/>"},
       {}},
      // Empty text.
      {"TexteVideAvecCharset", {}, "UTF-8", {DeclInsereeUtf8}, {}},
      {"TexteVideSansCharset", {}, "", {}, {}},
      // Bad inputs.
      {"UneLigneEnorme",
       {Strict + Enorme + "http://example.org/"},
       "",
       {StrictLocal + Enorme + "http://example.org/"},
       {}},
      {"Les65PremieresLignesSontUnCommentaire",
       Joindre({{"<!--"}, Repeter(63, "texte"), {"-->", DeclUtf8, Strict}}),
       "ISO-8859-1",
       Joindre({{DeclIso, "<!--"}, Repeter(63, "texte"), {"-->", DeclUtf8, Strict}}),
       {}},
      {"AdresseEnMajuscules",
       {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
        "\"HTTP://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">"},
       "",
       {StrictLocal},
       {}},
      {"AdresseEnCasseMelee",
       {"<!DOCTYPE html SYSTEM \"hTTp://Example.org/a.dtd\">"},
       "",
       {"<!DOCTYPE html SYSTEM \"" + Dossier + "Example.org/a.dtd\">"},
       {}},
      {"CharsetEntreGuillemetsAvecDeclaration",
       {DeclUtf8, Strict},
       "\"UTF-8\"",
       {"<?xml version=\"1.0\" encoding=\"\"UTF-8\"\"?>", StrictLocal},
       {Conflit("utf-8", "\"UTF-8\"")}},
      {"CharsetEntreGuillemetsSansDeclaration",
       {Racine},
       "\"UTF-8\"",
       {"<?xml version=\"1.0\" encoding=\"\"UTF-8\"\"?>", Racine},
       {}},
  };
}

// Shows the first difference without printing a megabyte line in full.
::testing::AssertionResult MemesLignes(const Lignes& obtenues, const Lignes& attendues) {
  // Cuts lines longer than 200 bytes and appends their size, so a failure on the Enorme line stays
  // readable.
  auto abrege = [](const std::string& ligne) {
    return ligne.size() <= 200
               ? ligne
               : ligne.substr(0, 200) + "... (" + std::to_string(ligne.size()) + " octets)";
  };
  // Compares the common prefix first, so the first differing line is reported even when the counts
  // also differ.
  const std::size_t n = std::min(obtenues.size(), attendues.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (obtenues[i] != attendues[i]) {
      return ::testing::AssertionFailure()
             << "ligne " << i << "\n  obtenue : " << abrege(obtenues[i])
             << "\n  attendue : " << abrege(attendues[i]);
    }
  }
  // Reaching this point means the first n lines match. Index n is the first extra or missing line,
  // and it is in range for the longer vector.
  if (obtenues.size() != attendues.size()) {
    return ::testing::AssertionFailure()
           << obtenues.size() << " lignes au lieu de " << attendues.size()
           << (obtenues.size() > n ? ", en trop : " + abrege(obtenues[n])
                                   : ", manque : " + abrege(attendues[n]));
  }
  return ::testing::AssertionSuccess();
}

class PreparerTexteTest : public ::testing::TestWithParam<Cas> {};

TEST_P(PreparerTexteTest, ReecritLesPremieresLignes) {
  const Cas& cas = GetParam();
  // Guards the table itself: remarks expected with no list would never be compared.
  ASSERT_TRUE(cas.AvecListe || cas.Remarques.empty()) << "cas mal formé : remarques sans liste";

  Lignes lignes = cas.Texte;
  // The list already holds a finding: remarks are appended, nothing else is touched.
  std::vector<std::string> constats{Existant};
  // With nullptr, constats is never passed, so the expected remarks reduce to {Existant}, which
  // checks that the call ran without a list.
  marbelune::PreparerTexte(lignes, cas.Charset, cas.AvecListe ? &constats : nullptr, Dossier);

  EXPECT_TRUE(MemesLignes(lignes, cas.Attendues));
  // The expected list is the existing finding followed by the case's remarks in order.
  Lignes remarquesAttendues{Existant};
  remarquesAttendues.insert(remarquesAttendues.end(), cas.Remarques.begin(), cas.Remarques.end());
  EXPECT_EQ(constats, remarquesAttendues);
}

// gtest requires unique names made of letters, digits and underscores; each Nom is written that
// way.
INSTANTIATE_TEST_SUITE_P(Table, PreparerTexteTest, ::testing::ValuesIn(TousLesCas()),
                         [](const ::testing::TestParamInfo<Cas>& parametre) {
                           return parametre.param.Nom;
                         });

}  // namespace
