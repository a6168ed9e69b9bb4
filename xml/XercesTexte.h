// Text between Xerces-C and the rest of the program: its once-per-process start, UTF-8
// to and from its UTF-16 strings, and one line of an entity's bytes decoded for a report.
#pragma once

#include <string>
#include <string_view>
#include <xercesc/util/XercesDefs.hpp>

namespace marbelune::xerces {

// Starts Xerces-C once for the process; it is never stopped, so documents may live
// until the program ends.
void DemarrerXerces();

// Xerces strings to UTF-8; a null pointer gives an empty text.
std::string VersUtf8(const XMLCh* texte);
std::string VersUtf8(const XMLCh* texte, XMLSize_t longueur);
// UTF-8 to a Xerces string; bytes that are not UTF-8 become U+FFFD.
std::u16string DepuisUtf8(std::string_view texte);

// The encoding named by the XML or text declaration at the head of ASCII-compatible bytes;
// empty when there is none.
std::string EncodageDeclare(std::string_view octets);
// Whether Xerces reads these bytes as UTF-8: no UTF-16 form, and UTF-8 declared or none.
bool LusEnUtf8(std::string_view octets);
// Whether the declaration names UTF-16 over bytes that are not in a UTF-16 form, which
// Xerces would read as UTF-8 without a word.
bool Utf16AnnonceATort(std::string_view octets);
// Whether the bytes begin with a UTF-16 byte-order mark.
bool MarqueUtf16(std::string_view octets);
// The line (from 1, counted as Xerces counts) of the first byte that does not begin a valid
// UTF-8 sequence; 0 when the bytes are valid UTF-8.
long LigneOctetInvalide(std::string_view octets);

// Line `numero` (from 1) of an entity's bytes, decoded to UTF-8 without its line end.
// Lines end at CR LF, CR or LF, as Xerces counts them. The encoding is taken from the
// byte-order mark, else the XML or text declaration, else UTF-8.
std::string LigneSource(std::string_view octets, long numero);

}  // namespace marbelune::xerces
