// Tests of the language code check: its edge cases as one table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BancVerifications.h"
#include "app/Validateur.h"

using marbelune::TValidateur;
using namespace banc;

namespace {

struct CasLangue {
  std::string code;
  bool avecPays;
  std::string attendu;
};

const std::string P = kConseilPrincipal;
const std::string M = kConseilPays;
const std::string S = kConseilSousCode;

const std::vector<CasLangue> kCas = {
    {"fr-FR", true, ""},
    {"fr-FR", false, ""},
    {"fr", false, ""},
    {"fr", true, M},
    {"FR", true, P + kCRLF + M},
    {"FR", false, P},
    {"fr-fr", true, S},
    {"fr-fr", false, ""},
    {"Fr-fr", true, P + kCRLF + S},
    {"fra", false, P},
    {"fra", true, P + kCRLF + M},
    {"en-US-x", true, S},
    {"i-klingon", true, S},
    {"i-klingon", false, ""},
    {"fr-", true, ""},
    {"-FR", true, ""},
    {"-FR", false, ""},
    {"", false, ""},
    {"", true, M},
    {"fr-12", true, ""},
    // Only the first hyphen counts, and nothing past the sub-code's third character.
    {"fr-FR-x", true, S},
    {"fr-F", true, ""},
    {"fr-F-", true, ""},
    {"fr-F-x", true, S},
    {"FRA-fra-FRA", true, P + kCRLF + S},
    // Digits and accented letters are neither capitals nor small letters; an accented
    // letter is one character.
    {"12", true, M},
    {"é", false, ""},
    {"éé-ÉÉ", true, ""},
    {"éé", true, M},
    {"ééé", false, P},
    {"fr-ÉÉÉ", true, S},
    {"ελ", false, ""},
    {"ελληνικά", false, P},
    {" fr", false, P},
    {"fr ", true, P + kCRLF + M},
};

TEST(VerifierLangue, TableDesCas) {
  for (const CasLangue& cas : kCas) {
    std::string message = "texte précédent";
    TValidateur::VerifierLangue(cas.code, cas.avecPays, message);
    EXPECT_EQ(message, cas.attendu) << "code \"" << cas.code << "\", avec pays " << cas.avecPays;
  }
}

TEST(VerifierLangue, CodeTresLongSansFin) {
  const std::string code = std::string(100000, 'a') + "-" + std::string(100000, 'b');
  std::string message;
  TValidateur::VerifierLangue(code, true, message);
  EXPECT_EQ(message, P + kCRLF + S);
}

}  // namespace
