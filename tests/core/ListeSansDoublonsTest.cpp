// Tests of the ordered list that ignores duplicates without regard to ASCII case.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "app/ListeSansDoublons.h"

using namespace marbelune;

TEST(ListeSansDoublons, IgnoreLesDoublonsSansRegardALaCasse) {
  ListeSansDoublons liste;
  EXPECT_TRUE(liste.Vide());
  EXPECT_TRUE(liste.Ajouter("C:/Site/Page.html"));
  EXPECT_FALSE(liste.Ajouter("c:/site/page.HTML"));
  EXPECT_FALSE(liste.Ajouter("C:/Site/Page.html"));
  EXPECT_TRUE(liste.Ajouter("c:/site/autre.html"));
  // Only ASCII letters are folded: these two differ.
  EXPECT_TRUE(liste.Ajouter("\xE9t\xE9.xml"));
  EXPECT_TRUE(liste.Ajouter("\xC9t\xC9.xml"));
  EXPECT_EQ(liste.Taille(), 4u);
  // The first spelling is the one kept.
  EXPECT_EQ(liste[0], "C:/Site/Page.html");
  EXPECT_TRUE(liste.Contient("C:/SITE/PAGE.HTML"));
  EXPECT_FALSE(liste.Contient("C:/SITE/PAGE.HTM"));
}

TEST(ListeSansDoublons, GardeLOrdreDAjout) {
  ListeSansDoublons liste;
  for (const char* entree : {"z", "a", "Z", "m", "", "A", ""}) liste.Ajouter(entree);
  EXPECT_EQ(liste.Entrees(), (std::deque<std::string>{"z", "a", "m", ""}));
  EXPECT_EQ(liste.Premier(), "z");
}

TEST(ListeSansDoublons, RetirerPremierPermetDeRajouter) {
  ListeSansDoublons liste;
  liste.Ajouter("a.xml");
  liste.Ajouter("b.xml");
  liste.RetirerPremier();
  EXPECT_EQ(liste.Taille(), 1u);
  EXPECT_EQ(liste.Premier(), "b.xml");
  EXPECT_FALSE(liste.Contient("A.XML"));
  EXPECT_FALSE(liste.Ajouter("B.XML"));  // the rest keeps its key
  EXPECT_TRUE(liste.Ajouter("A.xml"));
  EXPECT_EQ(liste.Entrees(), (std::deque<std::string>{"b.xml", "A.xml"}));

  liste.RetirerPremier();
  liste.RetirerPremier();
  EXPECT_TRUE(liste.Vide());
  liste.RetirerPremier();  // nothing to remove: no effect
  EXPECT_TRUE(liste.Vide());
}

TEST(ListeSansDoublons, ViderOublieLesEntreesEtLeursCles) {
  ListeSansDoublons liste;
  liste.Ajouter("x");
  liste.Ajouter("y");
  liste.Vider();
  EXPECT_TRUE(liste.Vide());
  EXPECT_FALSE(liste.Contient("x"));
  EXPECT_TRUE(liste.Ajouter("X"));
  EXPECT_EQ(liste.Taille(), 1u);
}
