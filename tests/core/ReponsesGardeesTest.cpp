// The web answers kept between a page's examination and its validation: handed over
// once, bounded in bytes.
#include "app/ReponsesGardees.h"

#include <gtest/gtest.h>

#include <string>

namespace marbelune {
namespace {

ReponsesGardees::Reponse Reponse(const std::string& corps) {
  return {corps, "HTTP/1.1 200 OK", 200, "text/html; charset=utf-8"};
}

TEST(ReponsesGardeesTest, UneReponseEstRenduePuisOubliee) {
  ReponsesGardees reponses;
  EXPECT_TRUE(reponses.Garder("http://h/a.html", Reponse("<p>a</p>")));
  EXPECT_FALSE(reponses.Reprendre("http://h/b.html").has_value());
  const auto reprise = reponses.Reprendre("http://h/a.html");
  ASSERT_TRUE(reprise.has_value());
  EXPECT_EQ(reprise->corps, "<p>a</p>");
  EXPECT_EQ(reprise->ligneStatut, "HTTP/1.1 200 OK");
  EXPECT_EQ(reprise->code, 200);
  EXPECT_EQ(reprise->typeContenu, "text/html; charset=utf-8");
  EXPECT_FALSE(reponses.Reprendre("http://h/a.html").has_value());
  EXPECT_EQ(reponses.Octets(), 0U);
}

TEST(ReponsesGardeesTest, LaBorneEnOctetsEstTenue) {
  ReponsesGardees reponses(10);
  EXPECT_TRUE(reponses.Garder("a", Reponse("123456")));
  // The first answer kept for an address stays.
  EXPECT_FALSE(reponses.Garder("a", Reponse("1")));
  EXPECT_FALSE(reponses.Garder("b", Reponse("12345")));  // 11 bytes: refused
  EXPECT_TRUE(reponses.Garder("c", Reponse("1234")));    // exactly 10
  EXPECT_EQ(reponses.Octets(), 10U);
  EXPECT_EQ(reponses.Nombre(), 2U);
  // Handing one over makes room again.
  EXPECT_EQ(reponses.Reprendre("a")->corps, "123456");
  EXPECT_TRUE(reponses.Garder("b", Reponse("12345")));
  reponses.Vider();
  EXPECT_EQ(reponses.Nombre(), 0U);
  EXPECT_EQ(reponses.Octets(), 0U);
  EXPECT_TRUE(reponses.Garder("d", Reponse("1234567890")));
}

}  // namespace
}  // namespace marbelune
