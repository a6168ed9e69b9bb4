// Fuzz target for the language code check: the input is the code, judged with and
// without the country sub-code, against the shape its advice must have.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/Validateur.h"
#include "fuzz/BancFuzz.h"

using marbelune::TValidateur;

namespace {

const std::string kCodePrincipal =
    "La langue devrait être notée en minuscules selon la norme ISO-639-2 si possible en "
    "alpha-2, comme fr, ou fr-FR";
const std::string kPaysManquant =
    "La langue devrait si possible selon la RFC-1766 contenir un sous-code pays à la norme "
    "ISO-3166 si possible en alpha-2, comme fr-FR";
const std::string kSousCodePays =
    "Le sous-code pays de la langue devrait être noté en majuscules selon la norme ISO-3166 si "
    "possible en alpha-2, comme fr-FR";
const std::string kSaut = "\r\n";

bool Contient(const std::string& texte, bool (*classe)(char)) {
  return std::any_of(texte.begin(), texte.end(), classe);
}
bool Majuscule(char c) { return c >= 'A' && c <= 'Z'; }
bool Minuscule(char c) { return c >= 'a' && c <= 'z'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string code(reinterpret_cast<const char*>(donnees), taille);
  const std::size_t tiret = code.find('-');
  const std::string principal = code.substr(0, tiret);

  // The message is cleared first, whatever it held.
  std::string sansPays = "reste d'un appel précédent";
  TValidateur::VerifierLangue(code, false, sansPays);
  VERIFIER(sansPays.empty() || sansPays == kCodePrincipal);
  // A capital always calls for the advice; two bytes or fewer without capital never do.
  if (Contient(principal, Majuscule)) VERIFIER(sansPays == kCodePrincipal);
  if (principal.size() <= 2 && !Contient(principal, Majuscule)) VERIFIER(sansPays.empty());

  std::string avecPays = kSaut;
  TValidateur::VerifierLangue(code, true, avecPays);
  // The primary-code advice comes first, the same as without the country.
  VERIFIER(avecPays.starts_with(sansPays));
  std::string suite = avecPays.substr(sansPays.size());
  if (!sansPays.empty() && !suite.empty()) {
    VERIFIER(suite.starts_with(kSaut));
    suite.erase(0, kSaut.size());
  }
  if (tiret == std::string::npos) {
    VERIFIER(suite == kPaysManquant);
  } else {
    VERIFIER(suite.empty() || suite == kSousCodePays);
    const std::string apres = code.substr(tiret + 1);
    if (Contient(apres.substr(0, 3), Minuscule)) VERIFIER(suite == kSousCodePays);
    if (apres.size() <= 2 && !Contient(apres, Minuscule)) VERIFIER(suite.empty());
  }
  return 0;
}
