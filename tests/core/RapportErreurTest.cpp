// The report of a failed load: reason, "Line: N", at most 40 characters of source.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml/XmlDocument.h"

namespace {

TEST(RapportErreurChargement, FormeEtQuaranteCaracteres) {
  const std::string e = "\xC3\xA9";   // é
  const std::string fffd = "\xEF\xBF\xBD";
  struct Cas {
    std::string source;
    std::string attendu;
  };
  const std::vector<Cas> cas = {
      {"", ""},
      {"<a></b>", "<a></b>"},
      {std::string(50, 'x'), std::string(40, 'x')},
      // 40 characters, not 40 bytes, and never half a character.
      {[&] { std::string s; for (int i = 0; i < 45; ++i) s += e; return s; }(),
       [&] { std::string s; for (int i = 0; i < 40; ++i) s += e; return s; }()},
      // Stray bytes of a binary or mis-declared text become U+FFFD, one each.
      {"caf\xE9 \xFF\xFE", "caf" + fffd + " " + fffd + fffd},
      {"ab\xC3", "ab" + fffd},
      {"\xED\xA0\x80", fffd + fffd + fffd},  // an encoded surrogate is not UTF-8
  };
  for (const Cas& c : cas) {
    EXPECT_EQ(marbelune::RapportErreurChargement("Raison", 12, c.source),
              "Raison\r\nLine: 12\r\n" + c.attendu);
  }
}

}  // namespace
