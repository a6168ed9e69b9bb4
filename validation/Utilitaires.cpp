// Address and text utilities: paths, web addresses, query strings, header values
// and the ASCII case helpers the whole product compares with.
#include "validation/Utilitaires.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace marbelune {

namespace {

// Longest part of a text that ExtraireCharset and ExtraireNom give back.
constexpr std::size_t kLongueurMax = 32767;

constexpr char kSlash = '/';
constexpr char kBackslash = '\\';

bool EstSeparateur(char c) {
  return c == kSlash || c == kBackslash;
}

char MinusculeAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char MajusculeAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

unsigned char Octet(char c) {
  return static_cast<unsigned char>(c);
}

// Three-way comparison of the texts with ASCII letters folded to small letters,
// so that punctuation sorts before letters as in the usual locales.
int ComparerSansCasse(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = Octet(MinusculeAscii(a[i]));
    const unsigned char y = Octet(MinusculeAscii(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The order of names in a sorted query. It behaves like a locale's collation
// whatever locale the host runs under (the C locale would put "B" before "a"):
// letters first without regard to case, then a small letter before its
// capital, so distinct names never tie and the result is always the same.
bool AvantDansRequete(const std::string& a, const std::string& b) {
  const int sansCasse = ComparerSansCasse(a, b);
  if (sansCasse != 0) return sansCasse < 0;
  // Same length, same letters: the first difference is one of case.
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return a[i] >= 'a' && a[i] <= 'z';
  }
  return false;
}

int ValeurHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string NormaliserChemin(const std::string& texte) {
  const std::size_t premier = texte.find_first_of("/\\");
  const char s = premier == std::string::npos ? kSlash : texte[premier];

  // The first character always opens the first segment, even a separator, so a
  // network path keeps both of its leading separators.
  std::vector<std::string> segments;
  std::string courant;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (i > 0 && EstSeparateur(texte[i])) {
      segments.push_back(std::move(courant));
      courant.clear();
    } else {
      courant += texte[i];
    }
  }
  if (!courant.empty()) segments.push_back(std::move(courant));

  if (segments.size() < 2) return texte;

  std::string resultat;
  int aSauter = 0;
  for (std::size_t i = segments.size() - 1; i >= 1; --i) {
    const std::string& segment = segments[i];
    if (segment == ".") continue;
    if (segment == "..") {
      ++aSauter;
      continue;
    }
    if (aSauter > 0) {
      --aSauter;
      continue;
    }
    resultat = resultat.empty() ? segment : segment + s + resultat;
  }
  resultat = segments.front() + s + resultat;
  if (EstSeparateur(texte.back())) resultat += s;
  return resultat;
}

std::string TrierRequete(const std::string& texte) {
  std::vector<std::pair<std::string, std::unique_ptr<TStringObject>>> paires;
  std::string nom;
  std::string valeur;
  bool dansValeur = false;
  auto garder = [&]() {
    if (!nom.empty()) paires.emplace_back(nom, std::make_unique<TStringObject>(valeur));
    nom.clear();
    valeur.clear();
    dansValeur = false;
  };
  for (const char c : texte) {
    if (c == '=') {
      dansValeur = true;  // a further "=" inside a value is dropped as well
    } else if (c == '&') {
      garder();
    } else if (dansValeur) {
      valeur += c;
    } else {
      nom += c;
    }
  }
  garder();

  std::stable_sort(paires.begin(), paires.end(),
                   [](const auto& a, const auto& b) { return AvantDansRequete(a.first, b.first); });

  std::string resultat;
  for (const auto& [n, objet] : paires) {
    if (!resultat.empty()) resultat += '&';
    resultat += n;
    resultat += '=';
    resultat += objet->Valeur;
  }
  return resultat;
}

std::string RacineAdresse(const std::string& texte) {
  const std::size_t p = texte.find("//");
  if (p == std::string::npos) {
    // Not a web address: the text is taken as its own root, ended by a separator.
    if (!texte.empty() && EstSeparateur(texte.back())) return texte;
    return texte + kSlash;
  }
  const std::size_t fin = texte.find_first_of("/\\", p + 2);
  if (fin == std::string::npos) return texte + kSlash;
  return texte.substr(0, fin + 1);
}

std::string ExtraireCharset(const std::string& texte) {
  static const std::string kCharset = "CHARSET=";
  std::string compact;
  compact.reserve(texte.size());
  for (const char c : texte) {
    if (c != ' ' && c != '\t') compact += MajusculeAscii(c);
  }
  const std::size_t p = compact.find(kCharset);
  if (p == std::string::npos) return {};
  std::string resultat = compact.substr(p + kCharset.size(), kLongueurMax);
  const std::size_t pointVirgule = resultat.find(';');
  if (pointVirgule != std::string::npos) resultat.erase(pointVirgule);
  return resultat;
}

std::string ExtraireDossier(const std::string& texte) {
  const std::size_t p = texte.find_last_of("\\/:");
  if (p == std::string::npos) return {};
  return texte.substr(0, p + 1);
}

std::string ExtraireNom(const std::string& texte) {
  const std::size_t p = texte.find_last_of("\\/:");
  if (p == std::string::npos) return texte;
  return texte.substr(p + 1, kLongueurMax);
}

std::int64_t HexVersEntier(const std::string& texte) {
  std::string chiffres = MajusculesAscii(texte);
  if (!chiffres.empty() && chiffres.back() == 'H') chiffres.pop_back();
  // Unsigned arithmetic: digits beyond the sixteenth push the oldest ones out.
  std::uint64_t valeur = 0;
  for (const char c : chiffres) {
    const int chiffre = ValeurHexa(c);
    if (chiffre < 0) return 0;
    valeur = (valeur << 4) | static_cast<std::uint64_t>(chiffre);
  }
  return static_cast<std::int64_t>(valeur);
}

std::string DecoderURL(const std::string& texte) {
  std::string resultat;
  resultat.reserve(texte.size());
  std::size_t i = 0;
  while (i < texte.size()) {
    const char c = texte[i];
    if (c == '%') {
      if (texte.size() - i - 1 < 2) {
        resultat += '\0';
        break;
      }
      const std::int64_t code = HexVersEntier(texte.substr(i + 1, 2));
      resultat += static_cast<char>(static_cast<unsigned char>(code & 0xFF));
      i += 3;
    } else {
      resultat += c == '+' ? ' ' : c;
      ++i;
    }
  }
  return resultat;
}

bool EstNombre(const std::string& texte, int n) {
  if (n <= 0 || texte.empty() || texte.size() > static_cast<std::size_t>(n)) return false;
  return std::all_of(texte.begin(), texte.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string MajusculesAscii(std::string texte) {
  for (char& c : texte) c = MajusculeAscii(c);
  return texte;
}

std::string MinusculesAscii(std::string texte) {
  for (char& c : texte) c = MinusculeAscii(c);
  return texte;
}

bool EgalSansCasse(const std::string& a, const std::string& b) {
  return a.size() == b.size() && ComparerSansCasse(a, b) == 0;
}

bool CommenceParSansCasse(const std::string& texte, const std::string& prefixe) {
  if (texte.size() < prefixe.size()) return false;
  for (std::size_t i = 0; i < prefixe.size(); ++i) {
    if (MinusculeAscii(texte[i]) != MinusculeAscii(prefixe[i])) return false;
  }
  return true;
}

bool CommencePar(const std::string& texte, const std::string& prefixe) {
  return texte.starts_with(prefixe);
}

bool InferieurSansCasse::operator()(const std::string& a, const std::string& b) const {
  return ComparerSansCasse(a, b) < 0;
}

}  // namespace marbelune
