// Tests of the drive part of a local path and of the root of a local folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "summaries/PartieLecteur.h"

using namespace marbelune;

namespace {

struct Cas {
  std::string chemin;
  std::string partie;
  std::string racine;  // RacineLocale of the same text taken as a folder
};

TEST(PartieLecteur, Table) {
  const std::vector<Cas> cas = {
      {"C:\\site\\doc\\", "C:", "C:\\"},
      {"c:/site/doc/", "c:", "c:/"},
      {"C:", "C:", "C:/"},
      {"C:page.html", "C:", "C:/"},
      {"\\\\serveur\\partage\\doc\\", "\\\\serveur\\partage", "\\\\serveur\\partage\\"},
      {"\\\\serveur\\partage", "\\\\serveur\\partage", "\\\\serveur\\partage\\"},
      {"\\\\serveur\\", "\\\\serveur", "\\\\serveur\\"},
      {"\\\\serveur/partage/doc/", "\\\\serveur/partage", "\\\\serveur/partage/"},
      {"\\\\", "\\\\", "\\\\\\"},
      {"/site/doc/", "", "/"},
      {"/", "", "/"},
      {"//serveur/partage/", "", "/"},
      {"\\site\\doc\\", "", "\\"},
      {"site/doc/", "", "/"},
      {"", "", "/"},
      // A colon after anything but a letter is no drive.
      {"1:\\doc\\", "", "\\"},
      {"é:/doc/", "", "/"},
      {"http://hote/doc/", "", "/"},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin);
    EXPECT_EQ(PartieLecteur(c.chemin), c.partie);
    EXPECT_EQ(RacineLocale(c.chemin), c.racine);
  }
}

TEST(PartieLecteur, CheminTresLong) {
  const std::string chemin = "\\\\" + std::string(100000, 's') + "\\" + std::string(100000, 'p');
  EXPECT_EQ(PartieLecteur(chemin), chemin);
  EXPECT_EQ(PartieLecteur(std::string(100000, '/')), "");
}

}  // namespace
