// Byte-level URI helpers both XML adapters share: percent escaping and unescaping, and the
// path a file: URI names.
#include "xml/AdresseXml.h"
#include "xml/TexteAscii.h"

#include <algorithm>
#include <cstring>

namespace marbelune {
namespace {

constexpr std::string_view kHoteLocal = "localhost";
// Length of "file:", the scheme every file: URI begins with.
constexpr std::size_t kLongueurSchemaFichier = 5;

// The unreserved characters of URI syntax; with "/" added, these are all EchapperChemin keeps as
// they are.
bool NonReserve(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Returns -1 for any byte that is not a hex digit, which is what EchappementValide tests.
int ValeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The caller keeps i below the size; "i + 2 < size" ensures both digits exist, so "%4" at the end
// is no escape.
bool EchappementValide(std::string_view texte, std::size_t i) {
  return texte[i] == '%' && i + 2 < texte.size() && ValeurHex(texte[i + 1]) >= 0 &&
         ValeurHex(texte[i + 2]) >= 0;
}

// Upper-case digits, high nibble first: a space (0x20) gives "%20".
void AjouterEchappe(std::string& sortie, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  sortie += '%';
  sortie += kHex[c >> 4];
  sortie += kHex[c & 0x0F];
}

}  // namespace

std::string EchapperChemin(std::string_view chemin) {
  std::string sortie;
  for (unsigned char c : chemin) {
    if (NonReserve(c) || c == '/') {
      sortie += static_cast<char>(c);
    } else {
      AjouterEchappe(sortie, c);
    }
  }
  return sortie;
}

std::string EchapperNonSurs(std::string_view adresse, bool pourcentsIsoles) {
  std::string sortie;
  for (std::size_t i = 0; i < adresse.size(); ++i) {
    const auto c = static_cast<unsigned char>(adresse[i]);
    // With the flag, "%zz" becomes "%25zz" while "%41" stays as it is.
    const bool pourcentIsole = pourcentsIsoles && c == '%' && !EchappementValide(adresse, i);
    // Bytes up to 0x20 cover controls and the space; 0x7F and above cover DEL and every non-ASCII
    // byte.
    if (c <= 0x20 || c >= 0x7F || pourcentIsole || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      AjouterEchappe(sortie, c);
    } else {
      sortie += static_cast<char>(c);
    }
  }
  return sortie;
}

std::string DecoderPourcent(std::string_view texte) {
  std::string sortie;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (EchappementValide(texte, i)) {
      sortie += static_cast<char>(ValeurHex(texte[i + 1]) * 16 + ValeurHex(texte[i + 2]));
      // Skips both digits with the loop's own step, so decoded bytes are never read again: "%2541"
      // gives "%41", not "A".
      i += 2;
    } else {
      sortie += texte[i];
    }
  }
  return sortie;
}

std::string_view SansFragment(std::string_view adresse) {
  return adresse.substr(0, adresse.find_first_of("?#"));
}

std::optional<std::string> CheminDeUriFichier(std::string_view uri) {
  // The first five bytes are skipped unread, so the caller passes a URI that begins with "file:";
  // std::min keeps a shorter one from throwing.
  std::string_view reste = SansFragment(uri.substr(std::min(uri.size(), kLongueurSchemaFichier)));
  if (reste.substr(0, 2) == "//") {
    const std::size_t finHote = reste.find('/', 2);
    const std::string_view hote =
        reste.substr(2, finHote == std::string_view::npos ? std::string_view::npos : finHote - 2);
    if (!hote.empty() && !EgalSansCasseAscii(hote, kHoteLocal)) return std::nullopt;
    reste = finHote == std::string_view::npos ? std::string_view() : reste.substr(finHote);
  }
  return DecoderPourcent(reste);
}

}  // namespace marbelune
