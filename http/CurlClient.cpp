// The validator's HTTP client on libcurl: one easy handle inside one multi handle for the
// client's whole life, so that connections are reused and the wait can be interleaved.
#include "http/CurlClient.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <new>
#include <string_view>

#include "app/Projet.h"
#include "validation/Erreur.h"

namespace marbelune {

namespace {

// Fixed headers sent with every request; the list built from them stays owned by the state because
// libcurl does not copy it.
constexpr const char* kEnTetesRequete[] = {
    "Accept: application/xhtml+xml,text/xml;q=0.9,application/xml;q=0.8,text/html;q=0.7,*/*;q=0.5",
    "Accept-Charset: UTF-8,UTF-16,ISO-8859-1;q=0.9,*;q=0.8",
    "Accept-Language: fr,en;q=0.9,de;q=0.8,it;q=0.7,es;q=0.6,da;q=0.5",
    "Content-Type: text/html",
};
constexpr char kDebutAgent[] = "Mozilla/5.0 (compatible; Marbelune 1.6; ";
constexpr char kFinAgent[] = ")";
constexpr char kMessageInitialisation[] = "Initialisation de libcurl impossible";
constexpr char kProtocoleSuivi[] = "http";
// Read buffer size of 512 KiB, passed to CURLOPT_BUFFERSIZE.
constexpr long kTailleLecture = 512L * 1024;

struct LibererEasy {
  void operator()(CURL* poignee) const { curl_easy_cleanup(poignee); }
};
struct LibererMulti {
  void operator()(CURLM* poignee) const { curl_multi_cleanup(poignee); }
};
struct LibererListe {
  void operator()(curl_slist* liste) const { curl_slist_free_all(liste); }
};
struct LibererUrl {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct LibererTexteCurl {
  void operator()(char* texte) const { curl_free(texte); }
};
using TexteCurl = std::unique_ptr<char, LibererTexteCurl>;

// Every call reads the stored result, so after one failed global init every later client
// constructor throws too.
void InitialiserCurl() {
  // Once per process, before any handle; a static initialiser is thread-safe.
  static const CURLcode resultat = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (resultat != CURLE_OK) throw ErreurMarbelune(kMessageInitialisation);
}

// Turns any refused option into ErreurMarbelune, so a constructor or request never goes on with a
// half-configured handle.
template <typename Valeur>
void Regler(CURL* poignee, CURLoption option, Valeur valeur) {
  const CURLcode resultat = curl_easy_setopt(poignee, option, valeur);
  if (resultat != CURLE_OK) {
    throw ErreurMarbelune(std::string(kMessageInitialisation) + " : " +
                          curl_easy_strerror(resultat));
  }
}

char MinusculeAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// ASCII-only, case-insensitive prefix test; for example "http/1.1 200" starts with "HTTP/".
bool CommenceParSansCasseAscii(std::string_view texte, std::string_view prefixe) {
  if (texte.size() < prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i) {
    if (MinusculeAscii(texte[i]) != MinusculeAscii(prefixe[i])) return false;
  }
  return true;
}

// Only spaces and tabs are trimmed; line ends were removed by the caller.
std::string_view SansBlancs(std::string_view texte) {
  while (!texte.empty() && (texte.front() == ' ' || texte.front() == '\t')) texte.remove_prefix(1);
  while (!texte.empty() && (texte.back() == ' ' || texte.back() == '\t')) texte.remove_suffix(1);
  return texte;
}

// The value of header line `ligne` when it is the header `nom`; false otherwise.
bool ValeurEnTete(std::string_view ligne, std::string_view nom, std::string& valeur) {
  // The colon must follow the name directly: with "Location" (8 characters), "Location: /a" has
  // ':' at index 8 and gives "/a", while "Location : /a" is not matched.
  if (ligne.size() <= nom.size() || ligne[nom.size()] != ':') return false;
  if (!CommenceParSansCasseAscii(ligne, nom)) return false;
  valeur = SansBlancs(ligne.substr(nom.size() + 1));
  return true;
}

// "HTTP/1.1 404 Not Found" gives 404; a line without a number after the version gives -1.
int CodeDeStatut(const std::string& ligne) {
  const std::size_t espace = ligne.find(' ');
  if (espace == std::string::npos) return -1;
  const char* debut = ligne.data() + espace + 1;
  const char* fin = ligne.data() + ligne.size();
  int code = -1;
  const auto [position, erreur] = std::from_chars(debut, fin, code);
  if (erreur != std::errc() || position == debut) return -1;
  return code;
}

// Only these codes are followed; 300 and 304 are returned as final answers.
bool EstRedirection(int code) {
  return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Sets `drapeau` for the life of the object, so that a re-entrant call is refused.
class Occupation {
 public:
  // Construction sets the flag and destruction clears it, so the flag also drops when the call
  // ends by an exception.
  explicit Occupation(bool& drapeau) : drapeau_(drapeau) { drapeau_ = true; }
  ~Occupation() { drapeau_ = false; }
  Occupation(const Occupation&) = delete;
  Occupation& operator=(const Occupation&) = delete;

 private:
  bool& drapeau_;
};

}  // namespace

struct CurlClient::Etat {
  AttenteHttp attente;
  std::unique_ptr<CURLM, LibererMulti> multi;
  std::unique_ptr<CURL, LibererEasy> easy;  // after `multi`: released first
  std::unique_ptr<curl_slist, LibererListe> enTetes;
  std::string agent;
  char tamponErreur[CURL_ERROR_SIZE] = {};
  // True while Appeler runs; checked at its start to refuse a nested call.
  bool enCours = false;

  // The last answer of the current call.
  std::string ligneStatut;
  std::string typeContenu;
  // The answer of the current request.
  std::string corps;
  std::string location;
  // Bytes of header lines received during the current request, interim and final answers together;
  // reset by Executer.
  std::size_t tailleEnTetes = 0;
  // Set by the first body chunk, after which header lines are trailers.
  bool corpsCommence = false;
  bool corpsTropGros = false;
  bool enTetesTropGros = false;

  static std::size_t RecevoirEnTete(char* donnees, std::size_t taille, std::size_t nombre,
                                    void* contexte);
  static std::size_t RecevoirCorps(char* donnees, std::size_t taille, std::size_t nombre,
                                   void* contexte);

  std::string Appeler(const std::string& adresse, bool tete);
  CURLcode Executer(const std::string& adresse, bool tete);
  void Attendre();
  std::string MessageEchec(CURLcode resultat) const;
  std::string Resoudre(const std::string& base, const std::string& cible) const;
};

// Returning a count other than `longueur` makes libcurl abort the transfer with a write error;
// MessageEchec then reads the flags set here.
std::size_t CurlClient::Etat::RecevoirEnTete(char* donnees, std::size_t taille, std::size_t nombre,
                                             void* contexte) {
  auto* etat = static_cast<Etat*>(contexte);
  const std::size_t longueur = taille * nombre;
  etat->tailleEnTetes += longueur;
  // Counted before parsing, so an answer with many small lines is stopped as surely as one with a
  // single huge line.
  if (etat->tailleEnTetes > kTailleMaxEnTetes) {
    etat->enTetesTropGros = true;
    return 0;
  }
  // Trailers of a chunked body come through here too; they describe no answer.
  if (etat->corpsCommence) return longueur;
  std::string_view ligne(donnees, longueur);
  while (!ligne.empty() && (ligne.back() == '\n' || ligne.back() == '\r')) ligne.remove_suffix(1);
  try {
    if (CommenceParSansCasseAscii(ligne, "HTTP/")) {
      // A new answer (an interim 1xx, a redirect or the final one) replaces the previous.
      etat->ligneStatut = ligne;
      etat->typeContenu.clear();
      etat->location.clear();
    } else if (!ValeurEnTete(ligne, "Content-Type", etat->typeContenu)) {
      ValeurEnTete(ligne, "Location", etat->location);
    }
  } catch (const std::bad_alloc&) {
    return 0;  // no exception may cross libcurl
  }
  return longueur;
}

std::size_t CurlClient::Etat::RecevoirCorps(char* donnees, std::size_t taille, std::size_t nombre,
                                            void* contexte) {
  auto* etat = static_cast<Etat*>(contexte);
  const std::size_t longueur = taille * nombre;
  if (!etat->corpsCommence) {
    etat->corpsCommence = true;
    // One allocation when the length is announced: growing a large body costs copies.
    curl_off_t annonce = -1;
    // The announced length is trusted only when it is positive and within kTailleMaxDocument; an
    // unknown or larger one leaves the string to grow.
    if (curl_easy_getinfo(etat->easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &annonce) ==
            CURLE_OK &&
        annonce > 0 && static_cast<std::size_t>(annonce) <= kTailleMaxDocument) {
      try {
        etat->corps.reserve(static_cast<std::size_t>(annonce));
      } catch (const std::bad_alloc&) {
        etat->corpsTropGros = true;
        return 0;
      }
    }
  }
  // Checked before appending, so `corps` never exceeds kTailleMaxDocument even when no length was
  // announced.
  if (etat->corps.size() + longueur > kTailleMaxDocument) {
    etat->corpsTropGros = true;
    return 0;
  }
  try {
    etat->corps.append(donnees, longueur);
  } catch (const std::bad_alloc&) {
    etat->corpsTropGros = true;
    return 0;
  }
  return longueur;
}

CurlClient::CurlClient(AttenteHttp attente, DelaisHttp delais) : etat_(std::make_unique<Etat>()) {
  InitialiserCurl();
  Etat& e = *etat_;
  e.attente = std::move(attente);
  e.multi.reset(curl_multi_init());
  e.easy.reset(curl_easy_init());
  if (!e.multi || !e.easy) throw ErreurMarbelune(kMessageInitialisation);
  for (const char* enTete : kEnTetesRequete) {
    // The first append returns the new head, which is then owned; later appends return that same
    // head, so a failure leaves the owned list intact.
    curl_slist* liste = curl_slist_append(e.enTetes.get(), enTete);
    if (liste == nullptr) throw std::bad_alloc();
    if (!e.enTetes) e.enTetes.reset(liste);
  }
  // Kept in the state so its text stays alive as long as the handle.
  e.agent = std::string(kDebutAgent) + kAdresseSite + kFinAgent;

  CURL* poignee = e.easy.get();
  Regler(poignee, CURLOPT_HTTPHEADER, e.enTetes.get());
  Regler(poignee, CURLOPT_USERAGENT, e.agent.c_str());
  // Both the first request and any redirect libcurl could see are limited to http; https or file
  // addresses fail.
  Regler(poignee, CURLOPT_PROTOCOLS_STR, kProtocoleSuivi);
  Regler(poignee, CURLOPT_REDIR_PROTOCOLS_STR, kProtocoleSuivi);
  // Redirects are followed here, one request at a time, to count them exactly.
  Regler(poignee, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy also overrides the proxy environment variables.
  Regler(poignee, CURLOPT_PROXY, "");
  // Connection, low-speed and total limits all end in CURLE_OPERATION_TIMEDOUT, mapped to
  // kMessageDelaiDepasse.
  Regler(poignee, CURLOPT_CONNECTTIMEOUT, delais.connexionSecondes);
  Regler(poignee, CURLOPT_LOW_SPEED_LIMIT, delais.debitMinimal);
  Regler(poignee, CURLOPT_LOW_SPEED_TIME, delais.lenteurSecondes);
  Regler(poignee, CURLOPT_TIMEOUT, delais.totalSecondes);
  Regler(poignee, CURLOPT_NOSIGNAL, 1L);
  // Larger reads: fewer turns of the waiting loop for a large document.
  Regler(poignee, CURLOPT_BUFFERSIZE, kTailleLecture);
  // libcurl writes its detailed reason here on failure; Executer empties it before each request so
  // an old reason is never reported.
  Regler(poignee, CURLOPT_ERRORBUFFER, e.tamponErreur);
  Regler(poignee, CURLOPT_HEADERFUNCTION, &Etat::RecevoirEnTete);
  // The pointer stays valid for the client's life because the state is held by unique_ptr and
  // never moved.
  Regler(poignee, CURLOPT_HEADERDATA, etat_.get());
  Regler(poignee, CURLOPT_WRITEFUNCTION, &Etat::RecevoirCorps);
  Regler(poignee, CURLOPT_WRITEDATA, etat_.get());
}

CurlClient::~CurlClient() = default;

std::string CurlClient::Get(const std::string& adresse) {
  return etat_->Appeler(adresse, false);
}

void CurlClient::Head(const std::string& adresse) {
  etat_->Appeler(adresse, true);
}

int CurlClient::ResponseCode() const {
  // Gives -1 before any call and when a call failed before any status line arrived, since Appeler
  // clears the line first.
  return CodeDeStatut(etat_->ligneStatut);
}

std::string CurlClient::ResponseText() const {
  return etat_->ligneStatut;
}

std::string CurlClient::ContentType() const {
  return etat_->typeContenu;
}

std::string CurlClient::Etat::Appeler(const std::string& adresse, bool tete) {
  // The waiting callback runs the front end's events, which must not start another request.
  if (enCours) throw ErreurMarbelune(kMessageRequeteEnCours);
  Occupation occupation(enCours);
  // A failed call must not keep up to kTailleMaxDocument of memory until the next one.
  struct Liberer {
    std::string& corps;
    // Swapping with an empty string frees the capacity, which clear() would keep.
    ~Liberer() { std::string().swap(corps); }
  } liberer{corps};
  // Cleared per call, not per request, so after a failed call the status of its last answer stays
  // readable.
  ligneStatut.clear();
  typeContenu.clear();
  std::string courante = adresse;
  // With kRequetesMaxParAppel at 5, requests 1 to 4 may follow a redirect; the fifth answer is
  // returned or raised as it is, even if it is a redirect.
  for (int requetes = 1;; ++requetes) {
    const CURLcode resultat = Executer(courante, tete);
    if (resultat != CURLE_OK) throw ErreurMarbelune(MessageEchec(resultat));
    const int code = CodeDeStatut(ligneStatut);
    if (EstRedirection(code) && !location.empty() && requetes < kRequetesMaxParAppel) {
      char* effective = nullptr;
      // The effective address is the base for a relative Location; if it cannot be read, the
      // address just requested is used.
      curl_easy_getinfo(easy.get(), CURLINFO_EFFECTIVE_URL, &effective);
      courante = Resoudre(effective != nullptr ? std::string(effective) : courante, location);
      continue;
    }
    // A redirect not followed (no Location, or the limit reached) has a code below 400 and returns
    // its body.
    if (code >= 400) throw ErreurMarbelune(kMessageErreurHttp + ligneStatut);
    return std::move(corps);
  }
}

CURLcode CurlClient::Etat::Executer(const std::string& adresse, bool tete) {
  // Frees the body of a previous redirect answer before the next request.
  std::string().swap(corps);
  location.clear();
  tailleEnTetes = 0;
  corpsCommence = false;
  corpsTropGros = false;
  enTetesTropGros = false;
  tamponErreur[0] = '\0';

  CURL* poignee = easy.get();
  Regler(poignee, CURLOPT_URL, adresse.c_str());
  // The same handle serves both methods, so each one resets the options the other sets.
  if (tete) {
    Regler(poignee, CURLOPT_NOBODY, 1L);
    // Resets to libcurl's default any size limit left by an earlier GET.
    Regler(poignee, CURLOPT_MAXFILESIZE_LARGE, curl_off_t{0});
  } else {
    // Clears the no-body option an earlier HEAD left on the handle.
    Regler(poignee, CURLOPT_HTTPGET, 1L);
    Regler(poignee, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kTailleMaxDocument));
  }

  const CURLMcode ajout = curl_multi_add_handle(multi.get(), poignee);
  if (ajout != CURLM_OK) {
    throw ErreurMarbelune(std::string(kMessageEchecRequete) + curl_multi_strerror(ajout));
  }
  // Detaching an unfinished transfer closes its connection: an abandoned or failed
  // request never leaves a half-read answer for the next one.
  struct Detacher {
    CURLM* multi;
    CURL* easy;
    ~Detacher() { curl_multi_remove_handle(multi, easy); }
  } detacher{multi.get(), poignee};

  // Exceptions from the wait pass through; the Detacher still removes the handle.
  Attendre();

  CURLcode resultat = CURLE_OK;
  int restants = 0;
  // Every queued message is drained, so none is left for the next request; only this handle's
  // result is kept.
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &restants)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == poignee) {
      resultat = message->data.result;
    }
  }
  return resultat;
}

// Drives the transfer to its end, giving the front end its turn every interval.
void CurlClient::Etat::Attendre() {
  using Horloge = std::chrono::steady_clock;
  const auto intervalle = std::chrono::milliseconds(kIntervalleAttenteMs);
  auto prochaineAttente = Horloge::now() + intervalle;
  for (;;) {
    int actifs = 0;
    CURLMcode code = curl_multi_perform(multi.get(), &actifs);
    if (code != CURLM_OK) {
      throw ErreurMarbelune(std::string(kMessageEchecRequete) + curl_multi_strerror(code));
    }
    if (actifs == 0) return;
    // Waits at most one interval for activity, so the clock check below runs at least about every
    // 50 ms even on a silent connection.
    code = curl_multi_poll(multi.get(), nullptr, 0, kIntervalleAttenteMs, nullptr);
    if (code != CURLM_OK) {
      throw ErreurMarbelune(std::string(kMessageEchecRequete) + curl_multi_strerror(code));
    }
    // Timed by the clock, not by loop turns: a fast transfer turns the loop many times per
    // interval and would otherwise call the front end at each turn.
    if (attente && Horloge::now() >= prochaineAttente) {
      if (!attente()) throw ErreurMarbelune(kMessageAbandon);
      prochaineAttente = Horloge::now() + intervalle;
    }
  }
}

std::string CurlClient::Etat::MessageEchec(CURLcode resultat) const {
  // The flags come first because a callback that stops the transfer produces a generic write
  // error, which would hide the real cause.
  if (corpsTropGros || resultat == CURLE_FILESIZE_EXCEEDED) return kMessageDocumentTropVolumineux;
  if (enTetesTropGros) return kMessageEnTetesTropVolumineux;
  if (resultat == CURLE_OPERATION_TIMEDOUT) return kMessageDelaiDepasse;
  // libcurl's detailed text when present, otherwise the generic text of the code.
  const std::string raison = tamponErreur[0] != '\0' ? tamponErreur : curl_easy_strerror(resultat);
  return kMessageEchecRequete + raison;
}

// The absolute address of a redirect target; only http targets are accepted.
std::string CurlClient::Etat::Resoudre(const std::string& base, const std::string& cible) const {
  std::unique_ptr<CURLU, LibererUrl> url(curl_url());
  if (!url) throw std::bad_alloc();
  if (curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, cible.c_str(),
                   CURLU_NON_SUPPORT_SCHEME | CURLU_URLENCODE) != CURLUE_OK) {
    throw ErreurMarbelune(kMessageRedirectionInvalide + cible);
  }
  char* texte = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &texte, 0) != CURLUE_OK) {
    throw ErreurMarbelune(kMessageRedirectionInvalide + cible);
  }
  const TexteCurl adresse(texte);
  char* schema = nullptr;
  if (curl_url_get(url.get(), CURLUPART_SCHEME, &schema, 0) != CURLUE_OK) {
    throw ErreurMarbelune(kMessageRedirectionInvalide + cible);
  }
  const TexteCurl schemaLu(schema);
  const std::string_view nomSchema(schemaLu.get());
  // Equal length plus a case-insensitive prefix means equality ignoring case: "HTTP" passes,
  // "https" (5 characters) is refused.
  if (nomSchema.size() != std::string_view(kProtocoleSuivi).size() ||
      !CommenceParSansCasseAscii(nomSchema, kProtocoleSuivi)) {
    throw ErreurMarbelune(kMessageRedirectionRefusee + std::string(adresse.get()));
  }
  return adresse.get();
}

}  // namespace marbelune
