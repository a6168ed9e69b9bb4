// The written form of one language value (xml:lang, hreflang): length and letter
// case of the primary code and of the country sub-code, as French advice.
#include <string>

#include "app/Validateur.h"
#include "checks/CaracteresUtf8.h"

namespace marbelune {

namespace {

const std::string kConseilCodePrincipal =
    "La langue devrait être notée en minuscules selon la norme ISO-639-2 si possible en "
    "alpha-2, comme fr, ou fr-FR";
const std::string kConseilPaysManquant =
    "La langue devrait si possible selon la RFC-1766 contenir un sous-code pays à la norme "
    "ISO-3166 si possible en alpha-2, comme fr-FR";
const std::string kConseilSousCodePays =
    "Le sous-code pays de la langue devrait être noté en majuscules selon la norme ISO-3166 si "
    "possible en alpha-2, comme fr-FR";
const std::string kSautDeLigne = "\r\n";

// Only the ASCII letters count: accented letters and digits are neither.
bool ContientMajusculeAscii(const std::string& texte) {
  for (char c : texte) {
    if (c >= 'A' && c <= 'Z') return true;
  }
  return false;
}

bool ContientMinusculeAscii(const std::string& texte) {
  for (char c : texte) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

void Ajouter(std::string& message, const std::string& conseil) {
  if (!message.empty()) message += kSautDeLigne;
  message += conseil;
}

}  // namespace

void TValidateur::VerifierLangue(const std::string& Code, bool AvecPays, std::string& Message) {
  Message.clear();
  const std::size_t tiret = Code.find('-');
  const std::string principal = tiret == std::string::npos ? Code : Code.substr(0, tiret);
  // Lengths count characters; an accented letter is one character like any other.
  if (NombreCaracteres(principal) > 2 || ContientMajusculeAscii(principal)) {
    Ajouter(Message, kConseilCodePrincipal);
  }
  if (!AvecPays) return;
  if (tiret == std::string::npos) {
    Ajouter(Message, kConseilPaysManquant);
    return;
  }
  // Nothing past the third character after the hyphen is looked at.
  const std::string sousCode = PremiersCaracteres(Code.substr(tiret + 1), 3);
  if (NombreCaracteres(sousCode) == 3 || ContientMinusculeAscii(sousCode)) {
    Ajouter(Message, kConseilSousCodePays);
  }
}

}  // namespace marbelune
