// ASCII-only case folding for the adapters' tests on schemes, hosts and encoding names.
#pragma once

#include <cstddef>
#include <string_view>

namespace marbelune {

inline char MinusculeAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool CommenceParSansCasseAscii(std::string_view texte, std::string_view debut) {
  if (texte.size() < debut.size()) return false;
  for (std::size_t i = 0; i < debut.size(); ++i) {
    if (MinusculeAscii(texte[i]) != MinusculeAscii(debut[i])) return false;
  }
  return true;
}

inline bool EgalSansCasseAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CommenceParSansCasseAscii(a, b);
}

}  // namespace marbelune
