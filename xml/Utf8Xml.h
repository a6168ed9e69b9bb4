// UTF-8 encoding of one code point, for the text both XML adapters decode by hand from UTF-16.
#pragma once

#include <string>

namespace marbelune {

// Appends `point` (at most U+10FFFF) to `sortie` as UTF-8.
void AjouterUtf8(std::string& sortie, char32_t point);

}  // namespace marbelune
