// UTF-8 encoding of one code point, shared by both XML adapters.
#include "xml/Utf8Xml.h"

namespace marbelune {

// Encodes one code point as 1 to 4 bytes, choosing the length from the number of bits the value
// needs.
void AjouterUtf8(std::string& sortie, char32_t point) {
  if (point < 0x80) {
    sortie += static_cast<char>(point);
  } else if (point < 0x800) {
    // Two bytes carry 11 bits. For U+00E9, 0xE9 >> 6 is 3, giving 0xC3, and 0xE9 & 0x3F gives
    // 0xA9.
    sortie += static_cast<char>(0xC0 | (point >> 6));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    sortie += static_cast<char>(0xE0 | (point >> 12));
    sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    // With point at most U+10FFFF, point >> 18 is at most 4, so it fits the lead byte's three
    // payload bits.
    sortie += static_cast<char>(0xF0 | (point >> 18));
    sortie += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    sortie += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    sortie += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace marbelune
