// Character counts on the UTF-8 text that the parser hands over: the checks judge
// lengths in characters, so that an accented letter counts as one, not as two bytes.
#pragma once

#include <cstddef>
#include <string>

namespace marbelune {

inline bool OctetDeSuite(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Number of characters: every byte that does not continue a multi-byte sequence.
inline std::size_t NombreCaracteres(const std::string& texte) {
  std::size_t n = 0;
  for (char c : texte) {
    if (!OctetDeSuite(c)) ++n;
  }
  return n;
}

// The first `n` characters of `texte` (all of it when shorter), never cutting a character.
inline std::string PremiersCaracteres(const std::string& texte, std::size_t n) {
  std::size_t fin = 0;
  std::size_t vus = 0;
  while (fin < texte.size()) {
    if (!OctetDeSuite(texte[fin])) {
      if (vus == n) break;
      ++vus;
    }
    ++fin;
  }
  return texte.substr(0, fin);
}

}  // namespace marbelune
