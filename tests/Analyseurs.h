// The registered XML parsers as test parameters, so that parser-dependent suites run
// with each one; test names keep the letters and digits of the parser's description.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <type_traits>
#include <vector>

#include "xml/XmlParserRegistry.h"

inline std::string NomDeTestDAnalyseur(const std::string& description) {
  std::string nom;
  for (char c : description) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) nom += c;
  }
  return nom;
}

// For suites whose parameter is the parser's position or its description.
template <typename Parametre>
std::string NomDAnalyseur(const ::testing::TestParamInfo<Parametre>& parametre) {
  if constexpr (std::is_same_v<Parametre, std::string>) {
    return NomDeTestDAnalyseur(parametre.param);
  } else {
    return NomDeTestDAnalyseur(
        marbelune::XmlParsers()[static_cast<std::size_t>(parametre.param)].description);
  }
}

inline std::vector<std::string> NomsDesAnalyseurs() {
  std::vector<std::string> noms;
  for (const auto& analyseur : marbelune::XmlParsers()) noms.push_back(analyseur.description);
  return noms;
}
