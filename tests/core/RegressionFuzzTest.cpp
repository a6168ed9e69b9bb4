// Inputs the fuzzers once crashed the validator with: each must now end with a report.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Analyseurs.h"
#include "http/CurlClient.h"
#include "validation/Erreur.h"
#include "xml/XmlDocument.h"

namespace {

using marbelune::XmlParsers;

class RegressionFuzzTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(RegressionFuzzTest, EntreesQuiFaisaientTomberLAnalyseur) {
  const std::vector<std::string> entrees = {
      // A declaration that fails before any reader is left to give a position.
      "<?xml version=\"1.\"?>",
      // A declared encoding name of stray bytes, once handed to the converter as it was.
      std::string("<?xmlencoding\"U\xFF") + std::string(15, '\xF1') +
          "\xFF\xFF\xF1\xF1\xF1\xFF\xFF\xCE\"",
  };
  marbelune::CurlClient http;
  marbelune::XmlEnvironment environnement;
  environnement.http = &http;
  for (const std::string& entree : entrees) {
    std::unique_ptr<marbelune::XmlDocument> document = XmlParsers()[GetParam()].create(environnement);
    try {
      document->LoadFromXML(entree, "/tmp/fuzz.xml");
      ADD_FAILURE() << "accepted: " << entree;
    } catch (const marbelune::ErreurMarbelune& erreur) {
      EXPECT_NE(std::string(erreur.what()).find("\r\nLine: "), std::string::npos) << erreur.what();
    }
    EXPECT_FALSE(document->Active());
  }
}

INSTANTIATE_TEST_SUITE_P(Analyseurs, RegressionFuzzTest,
                         ::testing::Range<std::size_t>(0, XmlParsers().size()),
                         NomDAnalyseur<std::size_t>);

}  // namespace
