// Tests of the libcurl HTTP client against a loopback server: request headers, status,
// bodies, redirects, failures, cancellation, size limits and connection reuse.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ServeurBrut.h"
#include "ServeurTest.h"
#include "app/Projet.h"
#include "http/CurlClient.h"
#include "validation/Erreur.h"

namespace marbelune {
namespace {

// Chunk size, 1 MiB, used by the streaming handlers below.
constexpr std::size_t kBloc = 1024 * 1024;

// The message of the ErreurMarbelune that `appel` raises; a failure when it raises none.
template <typename Appel>
std::string MessageDErreur(Appel&& appel) {
  try {
    appel();
  } catch (const ErreurMarbelune& erreur) {
    return erreur.what();
  }
  ADD_FAILURE() << "aucune erreur levée";
  return {};
}

bool CommencePar(const std::string& texte, const std::string& prefixe) {
  // Compares at most the prefix's length from the start, so a text shorter than the prefix never
  // matches.
  return texte.compare(0, prefixe.size(), prefixe) == 0;
}

class CurlClientTest : public ::testing::Test {
 protected:
  CurlClientTest() {
    httplib::Server& s = serveur_.serveur;
    // Headers and body leave in separate writes: without this, each answer waits for a
    // delayed acknowledgement.
    s.set_tcp_nodelay(true);
    // Handlers run on the server's threads, so the recorded headers and method are guarded by
    // `mutex_`.
    s.Get("/entetes", [this](const httplib::Request& requete, httplib::Response& reponse) {
      std::lock_guard<std::mutex> verrou(mutex_);
      entetesRecus_ = requete.headers;
      methodeRecue_ = requete.method;
      reponse.set_content("ok", "text/plain");
    });
    s.Get("/ok", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content("<p>ok</p>", "application/xhtml+xml; charset=ISO-8859-1");
    });
    s.Get("/absent", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.status = 404;
      reponse.set_content("<p>absent</p>", "text/html");
    });
    s.Get("/panne", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.status = 500;
      reponse.set_content("panne", "text/plain");
    });
    // A 204 sets no body and no content type, so the client's type is expected to be empty.
    s.Get("/vide",
          [](const httplib::Request&, httplib::Response& reponse) { reponse.status = 204; });
    s.Get("/casse", [](const httplib::Request&, httplib::Response& reponse) {
      // A header name and value in mixed case, set directly, to check that the client returns the
      // content type exactly as sent.
      reponse.set_header("content-type", "Text/XML;Charset=utf-8");
      reponse.body = "<a/>";
    });
    s.Get("/octets", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content(CorpsBinaire(), "application/octet-stream");
    });
    // /saut/N answers a redirect to /saut/N-1 (relative reference), /saut/0 the document.
    s.Get(R"(/saut/(\d+))", [this](const httplib::Request& requete, httplib::Response& reponse) {
      ++requetesSauts_;
      // Worked example: `/saut/5` answers `kCodes[0]` = 301 with Location `/saut/4`, which answers
      // `kCodes[4]` = 308, and so on down to `/saut/0`. `requetesSauts_` counts every hop, the
      // last one included.
      const int reste = std::stoi(requete.matches[1]);
      if (reste == 0) {
        reponse.set_content("arrivée", "text/plain");
        return;
      }
      static constexpr int kCodes[] = {301, 302, 303, 307, 308};
      reponse.status = kCodes[reste % 5];
      reponse.set_header("Location", "/saut/" + std::to_string(reste - 1));
      reponse.set_content("saut " + std::to_string(reste), "text/plain");
    });
    s.Get("/boucle", [this](const httplib::Request&, httplib::Response& reponse) {
      ++requetesSauts_;
      reponse.status = 302;
      // An absolute Location pointing at itself, so the chain never ends on its own.
      reponse.set_header("Location", serveur_.Adresse("/boucle"));
      reponse.set_content("boucle", "text/plain");
    });
    s.Get("/depart/sous/page", [this](const httplib::Request&, httplib::Response& reponse) {
      ++requetesSauts_;
      std::lock_guard<std::mutex> verrou(mutex_);
      reponse.status = 302;
      // The Location is whatever the test last set with `ChoisirLocation`, read under the mutex.
      reponse.set_header("Location", location_);
    });
    s.Get("/depart/autre/relais", [this](const httplib::Request&, httplib::Response& reponse) {
      ++requetesSauts_;
      reponse.status = 307;
      // A relative reference, resolved against `/depart/autre/relais`, gives `/depart/autre/fin`.
      reponse.set_header("Location", "fin");
    });
    s.Get("/muet", [this](const httplib::Request&, httplib::Response& reponse) {
      // Holds the answer until `liberer_` is set or 10 seconds pass, so an abandoned request
      // cannot keep a server thread busy forever.
      const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!liberer_ && std::chrono::steady_clock::now() < limite) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      reponse.set_content("trop tard", "text/plain");
    });
    s.Get("/lent", [](const httplib::Request&, httplib::Response& reponse) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      reponse.set_content("lent", "text/plain");
    });
    // /flot/N sends N bytes in chunks without announcing a length; no N: endless.
    s.Get(R"(/flot(/(\d+))?)", [](const httplib::Request& requete, httplib::Response& reponse) {
      // `matches[2]` is empty when no number follows `/flot`, which selects the endless stream.
      // `deja` is the number of bytes sent so far, so the last chunk is cut to exactly `total`.
      const bool sansFin = requete.matches[2].str().empty();
      const std::size_t total = sansFin ? 0 : std::stoull(requete.matches[2]);
      reponse.set_chunked_content_provider(
          "application/octet-stream", [sansFin, total](std::size_t deja, httplib::DataSink& puits) {
            static const std::string bloc(kBloc, 'x');
            if (!sansFin && deja >= total) {
              puits.done();
              return true;
            }
            const std::size_t taille = sansFin ? bloc.size() : std::min(bloc.size(), total - deja);
            return puits.write(bloc.data(), taille);
          });
    });
    s.Get("/annonce", [](const httplib::Request&, httplib::Response& reponse) {
      // Announces one byte more than `kTailleMaxDocument` in its length header, so the client can
      // refuse the body before it arrives.
      reponse.set_content_provider(kTailleMaxDocument + 1, "application/octet-stream",
                                   [](std::size_t, std::size_t longueur, httplib::DataSink& puits) {
                                     static const std::string bloc(kBloc, 'x');
                                     return puits.write(bloc.data(),
                                                        std::min(bloc.size(), longueur));
                                   });
    });
    s.Get(R"(/entetes-nombreux/(\d+))",
          [](const httplib::Request& requete, httplib::Response& reponse) {
            const int nombre = std::stoi(requete.matches[1]);
            // Each header value is 8000 bytes, so the header block grows by about 8 kB per
            // requested header.
            const std::string valeur(8000, 'v');
            for (int i = 0; i < nombre; ++i)
              reponse.set_header("X-Remplissage-" + std::to_string(i), valeur);
            reponse.set_content("fin", "text/plain");
          });
    s.Get("/connexion", [this](const httplib::Request& requete, httplib::Response& reponse) {
      std::lock_guard<std::mutex> verrou(mutex_);
      // The client's source port identifies its connection; one port across several requests means
      // the connection was reused.
      portsClients_.insert(requete.remote_port);
      reponse.set_content("connexion", "text/plain");
    });
    // Any other path: the path itself, so that a test sees where a redirect led.
    s.Get(R"(/.*)", [](const httplib::Request& requete, httplib::Response& reponse) {
      std::string texte = requete.path;
      // Appends each query parameter as `?name=value`, so a test can see the query a redirect
      // carried.
      for (const auto& [nom, valeur] : requete.params) texte += "?" + nom + "=" + valeur;
      reponse.set_content(texte, "text/plain");
    });
    serveur_.Demarrer();
  }

  ~CurlClientTest() override {
    // Releases any `/muet` handler still waiting before the server is stopped.
    liberer_ = true;
    serveur_.Arreter();
  }

  static std::string CorpsBinaire() {
    // The array holds embedded NULs, so the string is built with an explicit length. `sizeof - 1`
    // drops only the literal's terminating NUL.
    static const char kOctets[] = "<a>\0\xff\xfe\x80\xc3(\r\n\r\x00\x1a</a>";
    return std::string(kOctets, sizeof kOctets - 1);
  }

  // Returns "<absent>" when the header was not received. The optional count lets a test check that
  // a header was sent exactly once.
  std::string EnTeteRecu(const std::string& nom, std::size_t* nombre = nullptr) {
    std::lock_guard<std::mutex> verrou(mutex_);
    if (nombre != nullptr) *nombre = entetesRecus_.count(nom);
    const auto trouve = entetesRecus_.find(nom);
    return trouve == entetesRecus_.end() ? std::string("<absent>") : trouve->second;
  }

  void ChoisirLocation(const std::string& valeur) {
    std::lock_guard<std::mutex> verrou(mutex_);
    location_ = valeur;
  }

  std::mutex mutex_;
  httplib::Headers entetesRecus_;
  std::string methodeRecue_;
  std::string location_;
  std::set<int> portsClients_;
  std::atomic<int> requetesSauts_{0};
  std::atomic<bool> liberer_{false};
  ServeurTest serveur_;  // last: stopped before the state its handlers use goes away
};

TEST_F(CurlClientTest, EnvoieLesCinqEnTetesFixesEnGetEtEnHead) {
  // The User-Agent embeds the version and `kAdresseSite`.
  const std::string agent =
      std::string("Mozilla/5.0 (compatible; Marbelune 1.6; ") + kAdresseSite + ")";
  const std::vector<std::pair<std::string, std::string>> attendus = {
      {"Accept",
       "application/xhtml+xml,text/xml;q=0.9,application/xml;q=0.8,text/html;q=0.7,*/*;q=0.5"},
      {"Accept-Charset", "UTF-8,UTF-16,ISO-8859-1;q=0.9,*;q=0.8"},
      {"Accept-Language", "fr,en;q=0.9,de;q=0.8,it;q=0.7,es;q=0.6,da;q=0.5"},
      {"Content-Type", "text/html"},
      {"User-Agent", agent},
  };
  CurlClient client;
  // Both methods must send the same five headers, each exactly once. The recorded request is
  // cleared before each call so that the previous one cannot satisfy the checks.
  for (const bool tete : {false, true}) {
    SCOPED_TRACE(tete ? "HEAD" : "GET");
    {
      std::lock_guard<std::mutex> verrou(mutex_);
      entetesRecus_.clear();
      methodeRecue_.clear();
    }
    if (tete) {
      client.Head(serveur_.Adresse("/entetes"));
    } else {
      EXPECT_EQ(client.Get(serveur_.Adresse("/entetes")), "ok");
    }
    for (const auto& [nom, valeur] : attendus) {
      std::size_t nombre = 0;
      EXPECT_EQ(EnTeteRecu(nom, &nombre), valeur) << nom;
      EXPECT_EQ(nombre, 1U) << nom;
    }
    // No cookie, no compression: the body must come back as the server's bytes.
    EXPECT_EQ(EnTeteRecu("Cookie"), "<absent>");
    EXPECT_EQ(EnTeteRecu("Accept-Encoding"), "<absent>");
    std::lock_guard<std::mutex> verrou(mutex_);
    EXPECT_EQ(methodeRecue_, tete ? "HEAD" : "GET");
  }
}

TEST_F(CurlClientTest, DonneStatutLigneEtTypeDeLaDerniereReponse) {
  // `echec` marks the statuses that raise `kMessageErreurHttp` followed by the status line. Code,
  // line and type must still reflect that response.
  struct Cas {
    std::string chemin;
    bool tete;
    int code;
    std::string ligne;
    std::string type;
    bool echec;
  };
  const std::vector<Cas> cas = {
      {"/ok", false, 200, "HTTP/1.1 200 OK", "application/xhtml+xml; charset=ISO-8859-1", false},
      {"/absent", false, 404, "HTTP/1.1 404 Not Found", "text/html", true},
      {"/ok", true, 200, "HTTP/1.1 200 OK", "application/xhtml+xml; charset=ISO-8859-1", false},
      {"/absent", true, 404, "HTTP/1.1 404 Not Found", "text/html", true},
      {"/panne", false, 500, "HTTP/1.1 500 Internal Server Error", "text/plain", true},
      {"/vide", false, 204, "HTTP/1.1 204 No Content", "", false},
      {"/casse", false, 200, "HTTP/1.1 200 OK", "Text/XML;Charset=utf-8", false},
  };
  // One client for all: each call must replace what the previous one left.
  CurlClient client;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin + (c.tete ? " HEAD" : " GET"));
    const auto appel = [&] {
      if (c.tete) {
        client.Head(serveur_.Adresse(c.chemin));
      } else {
        client.Get(serveur_.Adresse(c.chemin));
      }
    };
    if (c.echec) {
      EXPECT_EQ(MessageDErreur(appel), kMessageErreurHttp + c.ligne);
    } else {
      EXPECT_NO_THROW(appel());
    }
    EXPECT_EQ(client.ResponseCode(), c.code);
    EXPECT_EQ(client.ResponseText(), c.ligne);
    EXPECT_EQ(client.ContentType(), c.type);
  }
}

TEST_F(CurlClientTest, RendLeCorpsOctetPourOctet) {
  CurlClient client;
  const std::string corps = client.Get(serveur_.Adresse("/octets"));
  // The size is compared on its own so that a body cut at its first NUL is reported clearly.
  EXPECT_EQ(corps.size(), CorpsBinaire().size());
  EXPECT_EQ(corps, CorpsBinaire());
}

// At most five requests are made in total. When the fifth answer is still a redirect, its code and
// body become the result instead of an error.
TEST_F(CurlClientTest, SuitLesRedirectionsJusquaCinqRequetes) {
  struct Cas {
    std::string chemin;
    bool tete;
    int requetes;
    int code;
    std::string corps;
  };
  const std::vector<Cas> cas = {
      {"/saut/0", false, 1, 200, "arrivée"},
      {"/saut/1", false, 2, 200, "arrivée"},
      {"/saut/4", false, 5, 200, "arrivée"},
      {"/saut/4", true, 5, 200, ""},
      // The answer to the fifth request is a redirect: it ends the call as it is.
      {"/saut/5", false, 5, 302, "saut 1"},
      {"/saut/9", false, 5, 301, "saut 5"},
      {"/boucle", false, 5, 302, "boucle"},
      {"/boucle", true, 5, 302, ""},
  };
  CurlClient client;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin + (c.tete ? " HEAD" : " GET"));
    // Reset for each case, since only the redirect routes increment the counter.
    requetesSauts_ = 0;
    std::string corps;
    if (c.tete) {
      ASSERT_NO_THROW(client.Head(serveur_.Adresse(c.chemin)));
    } else {
      ASSERT_NO_THROW(corps = client.Get(serveur_.Adresse(c.chemin)));
    }
    EXPECT_EQ(requetesSauts_, c.requetes);
    EXPECT_EQ(client.ResponseCode(), c.code);
    EXPECT_EQ(corps, c.corps);
  }
}

TEST_F(CurlClientTest, ResoutLesRedirectionsRelatives) {
  // Used to build a scheme-relative Location and one with an upper-case scheme, both pointing back
  // at this server.
  const std::string hote = "127.0.0.1:" + std::to_string(serveur_.Port());
  struct Cas {
    std::string location;
    std::string arrivee;
    int redirections;
  };
  const std::vector<Cas> cas = {
      {"voisine", "/depart/sous/voisine", 1},
      {"../autre?x=1", "/depart/autre?x=1", 1},
      {"/racine", "/racine", 1},
      {"//" + hote + "/sans-schema", "/sans-schema", 1},
      {"HTTP://" + hote + "/majuscules", "/majuscules", 1},
      {"fichier avec blanc", "/depart/sous/fichier avec blanc", 1},
      // The relay's own relative "fin" resolves against the relay, not the first address.
      {"../autre/relais", "/depart/autre/fin", 2},
  };
  CurlClient client;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.location);
    ChoisirLocation(c.location);
    requetesSauts_ = 0;
    EXPECT_EQ(client.Get(serveur_.Adresse("/depart/sous/page")), c.arrivee);
    // Counts only the requests to `/depart/...` routes; the final target is served by the
    // catch-all.
    EXPECT_EQ(requetesSauts_, c.redirections);
    // The status line is the one of the last response, not of the first redirect.
    EXPECT_EQ(client.ResponseText(), "HTTP/1.1 200 OK");
  }
}

TEST_F(CurlClientTest, NeSuitQueLesRedirectionsHttp) {
  const std::string hote = "127.0.0.1:" + std::to_string(serveur_.Port());
  // Non-http schemes give `kMessageRedirectionRefusee`, while Locations with no usable http host
  // give `kMessageRedirectionInvalide`. In both cases the message is the prefix followed by the
  // Location exactly as sent.
  const std::vector<std::pair<std::string, std::string>> cas = {
      {"file:///etc/passwd", kMessageRedirectionRefusee},
      {"https://" + hote + "/chiffre", kMessageRedirectionRefusee},
      {"ftp://" + hote + "/fichier", kMessageRedirectionRefusee},
      {"gopher://" + hote + "/trou", kMessageRedirectionRefusee},
      {"mailto:webmaster@example.org", kMessageRedirectionInvalide},
      {"http://", kMessageRedirectionInvalide},
  };
  CurlClient client;
  for (const auto& [cible, debutMessage] : cas) {
    SCOPED_TRACE(cible);
    ChoisirLocation(cible);
    requetesSauts_ = 0;
    const std::string message =
        MessageDErreur([&] { client.Get(serveur_.Adresse("/depart/sous/page")); });
    EXPECT_EQ(message, debutMessage + cible);
    // The redirect is refused before any further request, and the 302 stays as the last response.
    EXPECT_EQ(requetesSauts_, 1);
    EXPECT_EQ(client.ResponseCode(), 302);
    EXPECT_EQ(client.ResponseText(), "HTTP/1.1 302 Found");
  }
}

TEST_F(CurlClientTest, RefuseUneAdresseDeDepartQuiNEstPasHttp) {
  const std::vector<std::string> adresses = {
      "file:///etc/passwd",
      "https://127.0.0.1:" + std::to_string(serveur_.Port()) + "/ok",
      "ftp://127.0.0.1:" + std::to_string(serveur_.Port()) + "/ok",
  };
  CurlClient client;
  for (const std::string& adresse : adresses) {
    SCOPED_TRACE(adresse);
    // Refused before any response arrives: the code is -1 and the status line is empty.
    const std::string message = MessageDErreur([&] { client.Get(adresse); });
    EXPECT_TRUE(CommencePar(message, kMessageEchecRequete)) << message;
    EXPECT_EQ(client.ResponseCode(), -1);
    EXPECT_EQ(client.ResponseText(), "");
  }
}

TEST_F(CurlClientTest, EchoueSurUnPortSansServeurSansGarderLaReponsePrecedente) {
  // Starting and then stopping a server yields a port where nothing listens.
  ServeurTest ferme;
  ferme.Demarrer();
  const std::string adresse = ferme.Adresse("/rien");
  ferme.Arreter();

  CurlClient client;
  // A successful first request leaves a 200 behind, which the failing calls must clear.
  ASSERT_NO_THROW(client.Get(serveur_.Adresse("/ok")));
  ASSERT_EQ(client.ResponseCode(), 200);
  for (const bool tete : {false, true}) {
    const std::string message = MessageDErreur([&] {
      if (tete) {
        client.Head(adresse);
      } else {
        client.Get(adresse);
      }
    });
    EXPECT_TRUE(CommencePar(message, kMessageEchecRequete)) << message;
    // The message must carry some detail after the common prefix.
    EXPECT_GT(message.size(), std::string(kMessageEchecRequete).size());
    EXPECT_EQ(client.ResponseCode(), -1);
    EXPECT_EQ(client.ResponseText(), "");
    EXPECT_EQ(client.ContentType(), "");
  }
}

TEST_F(CurlClientTest, AbandonneQuandLAttenteRepondFaux) {
  int appels = 0;
  // The wait callback returns false on its third call. The request is abandoned right then, with
  // no further call to the callback.
  CurlClient client([&] { return ++appels < 3; });
  const std::string message = MessageDErreur([&] { client.Get(serveur_.Adresse("/muet")); });
  EXPECT_EQ(message, kMessageAbandon);
  EXPECT_EQ(appels, 3);
  EXPECT_EQ(client.ResponseCode(), -1);
  EXPECT_EQ(client.ResponseText(), "");
  // The abandoned connection is not reused for the next request.
  liberer_ = true;
  EXPECT_EQ(client.Get(serveur_.Adresse("/ok")), "<p>ok</p>");
}

TEST_F(CurlClientTest, DonneLaMainAuFrontalPendantLAttente) {
  int appels = 0;
  CurlClient client([&] {
    ++appels;
    return true;
  });
  EXPECT_EQ(client.Get(serveur_.Adresse("/lent")), "lent");
  // A 200 ms wait with a turn about every 50 ms; once a second would give none.
  EXPECT_GE(appels, 2);
}

TEST_F(CurlClientTest, RefuseUneRequeteLanceeDepuisLAttente) {
  // The callback captures `soi` by reference, so it is set after construction, before the request
  // that triggers the callback.
  CurlClient* soi = nullptr;
  std::string messageInterne;
  CurlClient client([&] {
    if (messageInterne.empty())
      messageInterne = MessageDErreur([&] { soi->Get(serveur_.Adresse("/ok")); });
    return true;
  });
  soi = &client;
  EXPECT_EQ(client.Get(serveur_.Adresse("/lent")), "lent");
  EXPECT_EQ(messageInterne, kMessageRequeteEnCours);
  EXPECT_EQ(client.ResponseText(), "HTTP/1.1 200 OK");
}

TEST_F(CurlClientTest, ArreteUnCorpsTropVolumineux) {
  struct Cas {
    std::string chemin;
    bool echec;
  };
  const std::vector<Cas> cas = {
      {"/flot/" + std::to_string(kTailleMaxDocument), false},
      // Exactly the limit passes, an endless stream is cut, an announced excess refused at once.
      {"/flot", true},
      {"/annonce", true},
  };
  CurlClient client;
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.chemin);
    if (c.echec) {
      EXPECT_EQ(MessageDErreur([&] { client.Get(serveur_.Adresse(c.chemin)); }),
                kMessageDocumentTropVolumineux);
    } else {
      EXPECT_EQ(client.Get(serveur_.Adresse(c.chemin)).size(), kTailleMaxDocument);
    }
    // Even refused bodies leave the 200 status and the content type, since both arrive before the
    // body.
    EXPECT_EQ(client.ResponseCode(), 200);
    EXPECT_EQ(client.ContentType(), "application/octet-stream");
  }
  // A HEAD has no body to limit, and the client is still usable after the failures.
  EXPECT_NO_THROW(client.Head(serveur_.Adresse("/annonce")));
  EXPECT_EQ(client.Get(serveur_.Adresse("/ok")), "<p>ok</p>");
}

TEST_F(CurlClientTest, ArreteDesEnTetesTropVolumineux) {
  CurlClient client;
  // Lines of about 8 kB: 28 stay under the limit, 34 go over it.
  EXPECT_EQ(client.Get(serveur_.Adresse("/entetes-nombreux/28")), "fin");
  EXPECT_EQ(MessageDErreur([&] { client.Get(serveur_.Adresse("/entetes-nombreux/34")); }),
            kMessageEnTetesTropVolumineux);
  EXPECT_EQ(MessageDErreur([&] { client.Head(serveur_.Adresse("/entetes-nombreux/34")); }),
            kMessageEnTetesTropVolumineux);
  // The status line was read before the headers overflowed, so the code stays 200.
  EXPECT_EQ(client.ResponseCode(), 200);
}

TEST_F(CurlClientTest, IgnoreLesVariablesDeProxy) {
  // A proxy where nothing listens: the request succeeds only if it goes straight out.
  ServeurTest ferme;
  ferme.Demarrer();
  const std::string proxy = ferme.Adresse("");
  ferme.Arreter();
  const char* kNoms[] = {"http_proxy", "HTTP_PROXY", "all_proxy",
                         "ALL_PROXY",  "no_proxy",   "NO_PROXY"};
  std::vector<std::pair<std::string, std::string>> anciennes;
  // Saves and clears all six variables so the process environment can be restored at the end.
  for (const char* nom : kNoms) {
    if (const char* valeur = std::getenv(nom)) anciennes.emplace_back(nom, valeur);
    ::unsetenv(nom);
  }
  ::setenv("http_proxy", proxy.c_str(), 1);
  ::setenv("ALL_PROXY", proxy.c_str(), 1);
  CurlClient client;
  std::string corps;
  EXPECT_NO_THROW(corps = client.Get(serveur_.Adresse("/ok")));
  EXPECT_EQ(corps, "<p>ok</p>");
  ::unsetenv("http_proxy");
  ::unsetenv("ALL_PROXY");
  // Only variables that existed before the test are set back; the rest stay cleared.
  for (const auto& [nom, valeur] : anciennes) ::setenv(nom.c_str(), valeur.c_str(), 1);
}

TEST_F(CurlClientTest, ReutiliseLaConnexion) {
  // GET, HEAD, GET on the same client, which must all travel over one connection.
  CurlClient client;
  EXPECT_EQ(client.Get(serveur_.Adresse("/connexion")), "connexion");
  client.Head(serveur_.Adresse("/connexion"));
  EXPECT_EQ(client.Get(serveur_.Adresse("/connexion")), "connexion");
  std::lock_guard<std::mutex> verrou(mutex_);
  // One client port seen by the server: one connection for the three requests.
  EXPECT_EQ(portsClients_.size(), 1U);
}

// Peers that break HTTP in every way a client must survive: each request ends with
// a failure that says why, in bounded memory, and a slow one can be cancelled.
struct CasPairHostile {
  // Case name, used in the failure trace.
  std::string nom;
  // Handler run by `ServeurBrut` for each accepted socket.
  std::function<void(int, ServeurBrut&)> reponse;
  std::string message;  // the failure's message, or its beginning when `debutSeulement`
  bool debutSeulement = false;
  bool lent = false;  // still running after the first wait: cancellation is tried too
};

std::vector<CasPairHostile> PairsHostiles() {
  using std::chrono::milliseconds;
  // Holds the socket open until the client has left or `Pause` returns false, so the client must
  // end the exchange itself.
  const auto attendreLaFin = [](int socket, ServeurBrut& serveur) {
    while (!ServeurBrut::ClientParti(socket) && serveur.Pause(milliseconds(10))) {
    }
  };
  // Sends `entete`, then one byte every `pas` until the client leaves.
  const auto goutteAGoutte = [](std::string entete, milliseconds pas) {
    return [entete, pas](int socket, ServeurBrut& serveur) {
      if (!serveur.Ecrire(socket, entete)) return;
      while (serveur.Pause(pas) && serveur.Ecrire(socket, "x")) {
      }
    };
  };
  // Sends the bytes, then keeps the socket open, so the failure comes from the bytes themselves
  // and not from a closed connection.
  const auto envoyer = [attendreLaFin](std::string octets) {
    return [octets, attendreLaFin](int socket, ServeurBrut& serveur) {
      serveur.Ecrire(socket, octets);
      attendreLaFin(socket, serveur);
    };
  };
  // A status line and a content type without the empty line that ends the headers; each case
  // appends the rest.
  const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
  return {
      {"accepte et se tait", attendreLaFin, kMessageDelaiDepasse, false, true},
      {"un octet par seconde",
       goutteAGoutte(ok + "Content-Length: 100000\r\n\r\n", milliseconds(1000)),
       kMessageDelaiDepasse, false, true},
      // 200 bytes a second passes the minimal rate; the whole request's limit stops it.
      {"lent mais sans fin",
       goutteAGoutte(ok + "Transfer-Encoding: chunked\r\n\r\n1000000\r\n", milliseconds(5)),
       kMessageDelaiDepasse, false, true},
      {"en-têtes goutte à goutte", goutteAGoutte("HTTP/1.1 200 OK\r\nX-Lent: ", milliseconds(1000)),
       kMessageDelaiDepasse, false, true},
      {"ligne de statut sans HTTP", envoyer("BONJOUR TOUT LE MONDE\r\n\r\n"), kMessageEchecRequete,
       true},
      {"octets quelconques", envoyer(std::string("\x00\xff\x13\x37\r\n\r\n\x80", 9)),
       kMessageEchecRequete, true},
      {"statut non numérique", envoyer("HTTP/1.1 abc OK\r\n\r\n"), kMessageEchecRequete, true},
      {"2 Go annoncés", envoyer(ok + "Content-Length: 2147483648\r\n\r\nxxxx"),
       kMessageDocumentTropVolumineux},
      {"longueur annoncée absurde",
       envoyer(ok + "Content-Length: 99999999999999999999999\r\n\r\nxx"),
       kMessageDocumentTropVolumineux},
      {"corps tronqué puis fermeture",
       [ok](int socket, ServeurBrut& serveur) {
         // Sends 5 of the 100 announced body bytes and returns right away.
         serveur.Ecrire(socket, ok + "Content-Length: 100\r\n\r\ncourt");
       },
       kMessageEchecRequete, true},
      {"une ligne d'en-tête de 1 Mo",
       envoyer(ok + "X-Grand: " + std::string(1 << 20, 'g') + "\r\n\r\n"), kMessageEchecRequete,
       true},
      {"en-têtes sans fin",
       [](int socket, ServeurBrut& serveur) {
         // Sends 1 kB header lines until a write fails, with no empty line ending the headers.
         if (!serveur.Ecrire(socket, "HTTP/1.1 200 OK\r\n")) return;
         const std::string ligne = "X-Encore: " + std::string(1000, 'e') + "\r\n";
         while (serveur.Ecrire(socket, ligne)) {
         }
       },
       kMessageEnTetesTropVolumineux},
  };
}

TEST(CurlClientPairsHostilesTest, ChaqueRequeteFinitParUnEchecExplicite) {
  // Short limits, 1 second for slowness and 3 seconds for the whole request, so the slow peers
  // fail quickly.
  DelaisHttp delais;
  delais.lenteurSecondes = 1;
  delais.totalSecondes = 3;
  // Declared first, so that each client has closed its connection when it stops.
  ServeurTest sain;
  sain.serveur.Get("/", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("ok", "text/plain");
  });
  sain.Demarrer();
  for (const CasPairHostile& c : PairsHostiles()) {
    SCOPED_TRACE(c.nom);
    const auto debut = std::chrono::steady_clock::now();
    // A fresh peer and a fresh client for each case, so no case inherits a connection from
    // another.
    ServeurBrut serveur(c.reponse);
    CurlClient client({}, delais);
    const std::string message = MessageDErreur([&] { client.Get(serveur.Adresse("/page")); });
    if (c.debutSeulement) {
      EXPECT_TRUE(CommencePar(message, c.message)) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    // The client is still usable afterwards.
    EXPECT_EQ(client.Get(sain.Adresse("/")), "ok");
    // Each case, the final healthy request included, must finish within 20 seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
  }
}

TEST(CurlClientPairsHostilesTest, LesPairsLentsSontAnnulables) {
  for (const CasPairHostile& c : PairsHostiles()) {
    // Only the peers marked slow are used, since the fast ones fail before any wait.
    if (!c.lent) continue;
    SCOPED_TRACE(c.nom);
    ServeurBrut serveur(c.reponse);
    int attentes = 0;
    // Long limits: only the cancellation can end these requests within the test.
    CurlClient client([&] { return ++attentes < 4; });
    const auto debut = std::chrono::steady_clock::now();
    EXPECT_EQ(MessageDErreur([&] { client.Get(serveur.Adresse("/page")); }), kMessageAbandon);
    EXPECT_EQ(attentes, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(20));
  }
}

}  // namespace
}  // namespace marbelune
