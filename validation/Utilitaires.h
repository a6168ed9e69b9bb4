// Address and text utilities: taking apart and rebuilding paths, web addresses,
// query strings and header values. 8-bit text; "/" and backslash are both
// separators; ASCII-only case folding; every input has a defined result.
#pragma once

#include <cstdint>
#include <string>

namespace marbelune {

std::string NormaliserChemin(const std::string& texte);
std::string TrierRequete(const std::string& texte);
std::string RacineAdresse(const std::string& texte);
std::string ExtraireCharset(const std::string& texte);
std::string ExtraireDossier(const std::string& texte);
std::string ExtraireNom(const std::string& texte);
std::int64_t HexVersEntier(const std::string& texte);
std::string DecoderURL(const std::string& texte);
bool EstNombre(const std::string& texte, int n);

// Carries one string; `TrierRequete` attaches one to each name it keeps.
class TStringObject {
 public:
  explicit TStringObject(std::string valeur) : Valeur(std::move(valeur)) {}
  std::string Valeur;
};

// ASCII case helpers used everywhere the product compares "without regard to case".
std::string MajusculesAscii(std::string texte);
std::string MinusculesAscii(std::string texte);
bool EgalSansCasse(const std::string& a, const std::string& b);
bool CommenceParSansCasse(const std::string& texte, const std::string& prefixe);
bool CommencePar(const std::string& texte, const std::string& prefixe);

struct InferieurSansCasse {
  using is_transparent = void;
  bool operator()(const std::string& a, const std::string& b) const;
};

}  // namespace marbelune
