// Text between Xerces-C and the rest of the program: start-up, UTF-8 conversions through
// Xerces's own transcoders, and the source line quoted by the report of a failed load.
#include "xml/XercesTexte.h"

#include <mutex>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include "xml/Utf8Xml.h"
#include "xml/TexteAscii.h"

namespace marbelune::xerces {
namespace {

using xercesc::TranscodeFromStr;
using xercesc::TranscodeToStr;
using xercesc::XMLException;

// The name Xerces's transcoders are given for UTF-8 output and input.
constexpr const char* kUtf8 = "UTF-8";
// U+FFFD, the replacement character, as its three UTF-8 bytes.
constexpr const char* kRemplacement = "\xEF\xBF\xBD";

// UTF-16 code units to UTF-8 by hand, for text the transcoder refuses: an unpaired
// surrogate becomes U+FFFD instead of failing the whole conversion.
std::string Utf16VersUtf8(std::u16string_view texte) {
  std::string sortie;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    char32_t point = texte[i];
    // A high surrogate followed by a low one forms one code point: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (point >= 0xD800 && point <= 0xDBFF && i + 1 < texte.size() && texte[i + 1] >= 0xDC00 &&
        texte[i + 1] <= 0xDFFF) {
      point = 0x10000 + ((point - 0xD800) << 10) + (texte[i + 1] - 0xDC00);
      ++i;
    } else if (point >= 0xD800 && point <= 0xDFFF) {
      point = 0xFFFD;
    }
    AjouterUtf8(sortie, point);
  }
  return sortie;
}

// The length of the valid UTF-8 sequence at `i`; 0 when the byte there does not begin one.
std::size_t LongueurUtf8(std::string_view octets, std::size_t i) {
  const auto c = static_cast<unsigned char>(octets[i]);
  // Lead bytes C0 and C1 (only overlong forms), F5 to FF (past U+10FFFF) and the continuation
  // bytes 80 to BF start nothing.
  const std::size_t longueur = c < 0x80                   ? 1
                               : (c >= 0xC2 && c <= 0xDF) ? 2
                               : (c >= 0xE0 && c <= 0xEF) ? 3
                               : (c >= 0xF0 && c <= 0xF4) ? 4
                                                          : 0;
  // A sequence cut off by the end of the bytes is invalid.
  if (longueur == 0 || i + longueur > octets.size()) return 0;
  for (std::size_t k = 1; k < longueur; ++k) {
    if ((static_cast<unsigned char>(octets[i + k]) & 0xC0) != 0x80) return 0;
  }
  if (longueur >= 3) {
    const auto d = static_cast<unsigned char>(octets[i + 1]);
    // Second-byte bounds reject overlong forms (E0, F0), encoded surrogates (ED) and points past
    // U+10FFFF (F4): ED A0 80 gives 0.
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d > 0x8F)) {
      return 0;
    }
  }
  return longueur;
}

// Valid UTF-8 kept; each byte that does not start a valid sequence becomes U+FFFD.
std::string Utf8Assaini(std::string_view octets) {
  std::string sortie;
  std::size_t i = 0;
  while (i < octets.size()) {
    const std::size_t longueur = LongueurUtf8(octets, i);
    if (longueur > 0) {
      sortie.append(octets.substr(i, longueur));
      i += longueur;
    } else {
      sortie += kRemplacement;
      ++i;
    }
  }
  return sortie;
}

// How code units are laid out: one byte each, or two bytes, big- or little-endian.
enum class Forme { Octets, Utf16Grand, Utf16Petit };

// Code unit `i` of the bytes in this form.
char16_t Unite(std::string_view octets, std::size_t i, Forme forme) {
  if (forme == Forme::Octets) return static_cast<unsigned char>(octets[i]);
  const auto a = static_cast<unsigned char>(octets[i]);
  const auto b = static_cast<unsigned char>(octets[i + 1]);
  // Bytes 00 3C give 0x003C big-endian and 0x3C00 little-endian.
  return static_cast<char16_t>(forme == Forme::Utf16Grand ? (a << 8 | b) : (b << 8 | a));
}

// The bytes of line `numero`, its end excluded; empty past the last line.
std::string_view Ligne(std::string_view octets, long numero, Forme forme) {
  // Bytes per code unit; in UTF-16 an odd last byte is never read.
  const std::size_t pas = forme == Forme::Octets ? 1 : 2;
  std::size_t debut = 0;
  std::size_t i = 0;
  // Skips numero - 1 line ends; LF, a lone CR and CRLF each count as one end.
  for (long ligne = 1; ligne < numero; ++ligne) {
    while (i + pas <= octets.size() && Unite(octets, i, forme) != u'\n' &&
           Unite(octets, i, forme) != u'\r') {
      i += pas;
    }
    // The bytes ended before line numero began.
    if (i + pas > octets.size()) return {};
    const bool retour = Unite(octets, i, forme) == u'\r';
    i += pas;
    if (retour && i + pas <= octets.size() && Unite(octets, i, forme) == u'\n') i += pas;
    debut = i;
  }
  while (i + pas <= octets.size() && Unite(octets, i, forme) != u'\n' &&
         Unite(octets, i, forme) != u'\r') {
    i += pas;
  }
  return octets.substr(debut, i - debut);
}

std::string DepuisUtf16(std::string_view octets, Forme forme) {
  std::u16string unites;
  // Pairs of bytes become units; an odd last byte is dropped.
  for (std::size_t i = 0; i + 1 < octets.size(); i += 2) unites += Unite(octets, i, forme);
  return Utf16VersUtf8(unites);
}

// An encoding name as XML writes one: a letter, then letters, digits, ".", "_" or "-".
// Anything else never reaches the transcoder (ICU overflows on long odd names).
bool NomDEncodageValide(const std::string& encodage) {
  // Names longer than this are refused before any transcoder sees them.
  constexpr std::size_t kLongueurMaximale = 40;
  if (encodage.empty() || encodage.size() > kLongueurMaximale) return false;
  const auto lettre = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!lettre(encodage[0])) return false;
  for (char c : encodage) {
    if (!lettre(c) && !(c >= '0' && c <= '9') && c != '.' && c != '_' && c != '-') return false;
  }
  return true;
}

std::string DepuisEncodage(std::string_view octets, const std::string& encodage) {
  // An empty or malformed name, or one starting with UTF-8 or UTF8 in any case, is read as UTF-8
  // with invalid bytes replaced.
  if (!NomDEncodageValide(encodage) || CommenceParSansCasseAscii(encodage, "UTF-8") ||
      CommenceParSansCasseAscii(encodage, "UTF8")) {
    return Utf8Assaini(octets);
  }
  // Reached from LigneSource with no document parsed, so Xerces may not be started yet.
  DemarrerXerces();
  try {
    TranscodeFromStr texte(reinterpret_cast<const XMLByte*>(octets.data()), octets.size(),
                           encodage.c_str());
    return VersUtf8(texte.str(), texte.length());
  } catch (const XMLException&) {
    // An encoding Xerces does not know, or bytes that do not fit it: show what UTF-8 can.
    return Utf8Assaini(octets);
  }
}

bool FormeUtf16(std::string_view octets) {
  using namespace std::string_view_literals;
  const std::string_view debut = octets.substr(0, 4);
  // A byte-order mark in either order, or "<?" written as UTF-16 without a mark.
  return debut.substr(0, 2) == "\xFE\xFF"sv || debut.substr(0, 2) == "\xFF\xFE"sv ||
         debut == "\0<\0?"sv || debut == "<\0?\0"sv;
}

}  // namespace

std::string EncodageDeclare(std::string_view octets) {
  // Only a declaration at the very first byte counts; callers skip a UTF-8 mark before calling.
  if (octets.substr(0, 5) != "<?xml") return "";
  // Without "?>" the search covers all the bytes.
  const std::string_view declaration = octets.substr(0, octets.find("?>"));
  std::size_t position = declaration.find("encoding");
  if (position == std::string_view::npos) return "";
  position = declaration.find_first_of("\"'", position);
  if (position == std::string_view::npos) return "";
  // The closing quote must match the opening one: encoding='latin1' gives "latin1".
  const std::size_t fin = declaration.find(declaration[position], position + 1);
  if (fin == std::string_view::npos) return "";
  return std::string(declaration.substr(position + 1, fin - position - 1));
}

bool LusEnUtf8(std::string_view octets) {
  if (FormeUtf16(octets)) return false;
  // A UTF-8 mark is skipped so that the declaration after it is found.
  const std::string encodage =
      EncodageDeclare(octets.substr(octets.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
  // No declared encoding means UTF-8, XML's default.
  return encodage.empty() || CommenceParSansCasseAscii(encodage, "UTF-8") ||
         CommenceParSansCasseAscii(encodage, "UTF8");
}

bool Utf16AnnonceATort(std::string_view octets) {
  if (FormeUtf16(octets)) return false;
  const std::string encodage =
      EncodageDeclare(octets.substr(octets.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
  // True for bytes that are not UTF-16 in shape yet declare UTF-16.
  return CommenceParSansCasseAscii(encodage, "UTF-16") || CommenceParSansCasseAscii(encodage, "UTF16");
}

bool MarqueUtf16(std::string_view octets) {
  // Only a mark counts here, unlike FormeUtf16, which also recognizes "<?" in UTF-16.
  const std::string_view debut = octets.substr(0, 2);
  return debut == "\xFE\xFF" || debut == "\xFF\xFE";
}

long LigneOctetInvalide(std::string_view octets) {
  long ligne = 1;
  std::size_t i = 0;
  while (i < octets.size()) {
    const std::size_t longueur = LongueurUtf8(octets, i);
    // The first invalid sequence; its line is the line of its first byte.
    if (longueur == 0) return ligne;
    // A CR before LF does not count, so CRLF adds one line: "a\r\nb\xFF" gives 2.
    if (octets[i] == '\n' ||
        (octets[i] == '\r' && (i + 1 >= octets.size() || octets[i + 1] != '\n')))
      ++ligne;
    i += longueur;
  }
  // 0 means every byte belongs to a valid UTF-8 sequence.
  return 0;
}

void DemarrerXerces() {
  static std::once_flag fait;
  // call_once makes concurrent first calls wait for a single Initialize.
  std::call_once(fait, [] { xercesc::XMLPlatformUtils::Initialize(); });
}

std::string VersUtf8(const XMLCh* texte) {
  // A null text gives an empty string, as an empty one does below.
  if (texte == nullptr) return {};
  return VersUtf8(texte, xercesc::XMLString::stringLen(texte));
}

std::string VersUtf8(const XMLCh* texte, XMLSize_t longueur) {
  if (texte == nullptr || longueur == 0) return {};
  DemarrerXerces();
  try {
    TranscodeToStr utf8(texte, longueur, kUtf8);
    return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
  } catch (const XMLException&) {
    // Text the transcoder refuses, such as an unpaired surrogate, is converted by hand with U+FFFD
    // in its place.
    return Utf16VersUtf8(std::u16string_view(texte, longueur));
  }
}

std::u16string DepuisUtf8(std::string_view texte) {
  if (texte.empty()) return {};
  DemarrerXerces();
  // Invalid bytes become U+FFFD first, so the transcoder is given valid UTF-8.
  const std::string assaini = Utf8Assaini(texte);
  TranscodeFromStr utf16(reinterpret_cast<const XMLByte*>(assaini.data()), assaini.size(), kUtf8);
  return std::u16string(utf16.str(), utf16.length());
}

std::string LigneSource(std::string_view octets, long numero) {
  using namespace std::string_view_literals;
  // Line numbers start at 1; 0, given when a failure has no position, quotes nothing.
  if (numero < 1) return {};
  auto debut = [&octets](std::string_view marque) {
    return octets.substr(0, marque.size()) == marque;
  };
  // After a mark, lines are counted from the first unit after it, in the byte order the mark
  // gives.
  if (debut("\xFE\xFF"sv))
    return DepuisUtf16(Ligne(octets.substr(2), numero, Forme::Utf16Grand), Forme::Utf16Grand);
  if (debut("\xFF\xFE"sv))
    return DepuisUtf16(Ligne(octets.substr(2), numero, Forme::Utf16Petit), Forme::Utf16Petit);
  // Without a mark, "<?" written in UTF-16 tells the byte order.
  if (debut("\0<\0?"sv))
    return DepuisUtf16(Ligne(octets, numero, Forme::Utf16Grand), Forme::Utf16Grand);
  if (debut("<\0?\0"sv))
    return DepuisUtf16(Ligne(octets, numero, Forme::Utf16Petit), Forme::Utf16Petit);
  if (debut("\xEF\xBB\xBF"sv)) return Utf8Assaini(Ligne(octets.substr(3), numero, Forme::Octets));
  // For other bytes the declared encoding, read from the start of the text, decodes only the
  // line's bytes.
  std::string encodage = EncodageDeclare(octets);
  // UTF-16 declared over ASCII-compatible bytes is a mistake of the document: read UTF-8.
  if (CommenceParSansCasseAscii(encodage, "UTF-16") || CommenceParSansCasseAscii(encodage, "UTF16"))
    encodage.clear();
  // An empty, malformed or unknown encoding ends in UTF-8 with invalid bytes replaced, inside
  // DepuisEncodage.
  return DepuisEncodage(Ligne(octets, numero, Forme::Octets), encodage);
}

}  // namespace marbelune::xerces
