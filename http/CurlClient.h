// The validator's HTTP client (`IdHTTP1`) on libcurl: fixed request headers, redirects
// followed by hand over http only, the front end kept alive and able to cancel while waiting.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "http/HttpClient.h"
#include "validation/Limites.h"

namespace marbelune {

// A GET body beyond kTailleMaxDocument stops the transfer: the client holds bodies in memory.

// The headers of one answer beyond this size stop the transfer. Kept below libcurl's own
// limit (300 KiB in recent builds) so that the failure always carries our message.
inline constexpr std::size_t kTailleMaxEnTetes = 256 * 1024;
// A redirect is followed while fewer requests than this have been made in one call.
inline constexpr int kRequetesMaxParAppel = 5;
// Beyond these, a request fails with kMessageDelaiDepasse: a server that accepts and
// goes silent, or trickles its answer, must not hold a run for ever. The defaults are
// far from what a working server needs (a 64 MiB body at 100 kB/s takes 11 minutes).
struct DelaisHttp {
  long connexionSecondes = 30;
  // Fewer than `debitMinimal` bytes a second on average over this long.
  long lenteurSecondes = 60;
  long debitMinimal = 100;
  // One request, from connection to the last byte.
  long totalSecondes = 15 * 60;
};
// How often the waiting callback runs while a request is in progress.
inline constexpr int kIntervalleAttenteMs = 50;

// The client's own messages; failures of curl add curl's reason after kMessageEchecRequete.
inline constexpr char kMessageEchecRequete[] = "Échec de la requête HTTP : ";
inline constexpr char kMessageErreurHttp[] = "Erreur HTTP : ";
inline constexpr char kMessageAbandon[] = "Requête abandonnée";
inline constexpr char kMessageDocumentTropVolumineux[] = "Document trop volumineux (plus de 64 Mo)";
inline constexpr char kMessageEnTetesTropVolumineux[] =
    "En-têtes de la réponse trop volumineux (plus de 256 Ko)";
inline constexpr char kMessageRedirectionRefusee[] =
    "Redirection refusée, seul le protocole http est suivi : ";
inline constexpr char kMessageRedirectionInvalide[] = "Adresse de redirection invalide : ";
inline constexpr char kMessageDelaiDepasse[] =
    "Délai dépassé : le serveur ne répond pas ou trop lentement";
inline constexpr char kMessageRequeteEnCours[] = "Une requête HTTP est déjà en cours";

class CurlClient : public HttpClient {
 public:
  explicit CurlClient(AttenteHttp attente = {}, DelaisHttp delais = {});
  ~CurlClient() override;
  CurlClient(const CurlClient&) = delete;
  CurlClient& operator=(const CurlClient&) = delete;

  std::string Get(const std::string& adresse) override;
  void Head(const std::string& adresse) override;

  int ResponseCode() const override;
  std::string ResponseText() const override;
  std::string ContentType() const override;

 private:
  struct Etat;
  std::unique_ptr<Etat> etat_;
};

}  // namespace marbelune
