// Fuzz target for the address and text utilities: each one on the input, with the
// properties that their definitions promise for every text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/BancFuzz.h"
#include "validation/Utilitaires.h"

using namespace marbelune;

namespace {

constexpr std::size_t kLongueurMax = 32767;

bool EstSeparateur(char c) { return c == '/' || c == '\\'; }

// The text cut at every separator, each piece kept even when empty.
std::vector<std::string> Morceaux(const std::string& texte) {
  std::vector<std::string> morceaux(1);
  for (const char c : texte) {
    if (EstSeparateur(c)) {
      morceaux.emplace_back();
    } else {
      morceaux.back() += c;
    }
  }
  return morceaux;
}

void VerifierNormaliserChemin(const std::string& t) {
  const std::string r = NormaliserChemin(t);
  const std::size_t premier = t.find_first_of("/\\");
  const char s = premier == std::string::npos ? '/' : t[premier];

  // Separators are only ever dropped or unified, segments only ever dropped.
  VERIFIER(r.size() <= t.size());
  // The first segment (from the first character to the next separator) is never touched.
  const std::size_t finPremier = t.empty() ? 0 : t.find_first_of("/\\", 1);
  VERIFIER(r.starts_with(t.substr(0, finPremier)));
  // Either the text comes back as it is, or every separator is the first one.
  if (r != t) {
    VERIFIER(std::all_of(r.begin(), r.end(), [s](char c) { return !EstSeparateur(c) || c == s; }));
  }
  // Nothing to resolve (no "." or ".." segment, one kind of separator, never two in a
  // row): the text is its own normal form.
  const std::vector<std::string> morceaux = Morceaux(t);
  const bool rienAResoudre =
      std::none_of(morceaux.begin(), morceaux.end(),
                   [](const std::string& m) { return m == "." || m == ".."; }) &&
      std::all_of(t.begin(), t.end(), [s](char c) { return !EstSeparateur(c) || c == s; }) &&
      t.find(std::string(2, s)) == std::string::npos;
  if (rienAResoudre) VERIFIER(r == t);
}

// The pairs that the query keeps, as its definition reads them.
std::vector<std::pair<std::string, std::string>> PairesGardees(const std::string& texte) {
  std::vector<std::pair<std::string, std::string>> paires;
  std::string nom;
  std::string valeur;
  bool dansValeur = false;
  auto garder = [&] {
    if (!nom.empty()) paires.emplace_back(nom, valeur);
    nom.clear();
    valeur.clear();
    dansValeur = false;
  };
  for (const char c : texte) {
    if (c == '=') {
      dansValeur = true;
    } else if (c == '&') {
      garder();
    } else {
      (dansValeur ? valeur : nom) += c;
    }
  }
  garder();
  return paires;
}

void VerifierTrierRequete(const std::string& t) {
  const std::string r = TrierRequete(t);
  std::vector<std::pair<std::string, std::string>> attendues = PairesGardees(t);
  std::string joint;
  for (const auto& [nom, valeur] : attendues) joint += (joint.empty() ? "" : "&") + nom + "=" + valeur;
  // The result is the kept pairs in some order, each written name=value.
  std::vector<std::pair<std::string, std::string>> obtenues = PairesGardees(r);
  VERIFIER(r.size() == joint.size());
  VERIFIER(std::count(r.begin(), r.end(), '=') == static_cast<std::ptrdiff_t>(attendues.size()));
  std::sort(attendues.begin(), attendues.end());
  std::sort(obtenues.begin(), obtenues.end());
  VERIFIER(obtenues == attendues);
  // The same pairs always give the same text: an ordered query stays as it is.
  VERIFIER(TrierRequete(r) == r);
}

void VerifierRacineAdresse(const std::string& t) {
  const std::string r = RacineAdresse(t);
  const std::size_t p = t.find("//");
  if (p == std::string::npos) return;  // left to the implementation
  VERIFIER(!r.empty() && EstSeparateur(r.back()));
  const std::size_t fin = t.find_first_of("/\\", p + 2);
  VERIFIER(r == (fin == std::string::npos ? t + "/" : t.substr(0, fin + 1)));
}

void VerifierExtraireCharset(const std::string& t) {
  const std::string r = ExtraireCharset(t);
  VERIFIER(r.size() <= kLongueurMax);
  VERIFIER(r.find_first_of(" \t;") == std::string::npos);
  VERIFIER(std::none_of(r.begin(), r.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
  std::string compact;
  for (const char c : t) {
    if (c != ' ' && c != '\t') compact += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  const std::size_t p = compact.find("CHARSET=");
  if (p == std::string::npos) {
    VERIFIER(r.empty());
  } else {
    VERIFIER(compact.compare(p + 8, r.size(), r) == 0);
  }
}

void VerifierDossierEtNom(const std::string& t) {
  const std::string dossier = ExtraireDossier(t);
  const std::string nom = ExtraireNom(t);
  VERIFIER(nom.find_first_of("/\\:") == std::string::npos);
  const std::size_t p = t.find_last_of("/\\:");
  if (p == std::string::npos) {
    VERIFIER(dossier.empty() && nom == t);
    return;
  }
  VERIFIER(dossier == t.substr(0, p + 1));
  VERIFIER(nom == t.substr(p + 1, kLongueurMax));
}

// The value of a hexadecimal text as its definition reads it; 0 for a bad digit.
std::int64_t ValeurHexa(std::string t) {
  if (!t.empty() && (t.back() == 'H' || t.back() == 'h')) t.pop_back();
  std::uint64_t valeur = 0;
  for (const char c : t) {
    int chiffre = -1;
    if (c >= '0' && c <= '9') chiffre = c - '0';
    if (c >= 'A' && c <= 'F') chiffre = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') chiffre = c - 'a' + 10;
    if (chiffre < 0) return 0;
    valeur = (valeur << 4) | static_cast<std::uint64_t>(chiffre);
  }
  return static_cast<std::int64_t>(valeur);
}

void VerifierDecoderURL(const std::string& t) {
  const std::string r = DecoderURL(t);
  std::string attendu;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == '+') {
      attendu += ' ';
    } else if (t[i] != '%') {
      attendu += t[i];
    } else if (t.size() - i < 3) {
      attendu += '\0';
      break;
    } else {
      attendu += static_cast<char>(ValeurHexa(t.substr(i + 1, 2)) & 0xFF);
      i += 2;
    }
  }
  VERIFIER(r == attendu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string texte(reinterpret_cast<const char*>(donnees), taille);

  VerifierNormaliserChemin(texte);
  VerifierTrierRequete(texte);
  VerifierRacineAdresse(texte);
  VerifierExtraireCharset(texte);
  VerifierDossierEtNom(texte);
  VERIFIER(HexVersEntier(texte) == ValeurHexa(texte));
  VerifierDecoderURL(texte);

  // EstNombre: the first byte is the maximum length, the rest the text.
  const int n = taille == 0 ? 0 : donnees[0];
  const std::string chiffres = taille == 0 ? std::string() : texte.substr(1);
  const bool attendu = n > 0 && !chiffres.empty() && chiffres.size() <= static_cast<std::size_t>(n) &&
                       std::all_of(chiffres.begin(), chiffres.end(), [](char c) { return c >= '0' && c <= '9'; });
  VERIFIER(EstNombre(chiffres, n) == attendu);
  return 0;
}
