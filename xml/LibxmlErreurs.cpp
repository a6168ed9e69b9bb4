// How libxml2's errors become the report of a failed load: the first error of a parse, its
// place in the entity where it happened, and that line's text decoded to UTF-8.
#include "xml/LibxmlErreurs.h"

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>

#include <memory>

#include "xml/LibxmlEntites.h"
#include "xml/Utf8Xml.h"
#include "xml/XmlDocument.h"
#include "xml/TexteAscii.h"

namespace marbelune {
namespace {

constexpr const char* kErreurSansMessage = "libxml2 error ";

// The reason on one line: trailing blanks dropped, inner line breaks made blanks, so that
// the report keeps its three lines.
std::string Raison(const char* message, int code) {
  if (message == nullptr) return kErreurSansMessage + std::to_string(code);
  std::string raison(message);
  while (!raison.empty() && (raison.back() == '\n' || raison.back() == '\r' || raison.back() == ' ' ||
                             raison.back() == '\t')) {
    raison.pop_back();
  }
  for (char& c : raison) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return raison;
}

bool DomaineDuParseur(int domaine) {
  return domaine == XML_FROM_PARSER || domaine == XML_FROM_NAMESPACE || domaine == XML_FROM_DTD ||
         domaine == XML_FROM_IO || domaine == XML_FROM_VALID;
}

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string DepuisUtf16(std::string_view octets, bool grandBoutiste) {
  std::string sortie;
  auto unite = [&](std::size_t i) {
    auto a = static_cast<unsigned char>(octets[i]);
    auto b = static_cast<unsigned char>(octets[i + 1]);
    return grandBoutiste ? (a << 8 | b) : (b << 8 | a);
  };
  auto ajouter = [&sortie](unsigned long point) { AjouterUtf8(sortie, static_cast<char32_t>(point)); };
  for (std::size_t i = 0; i + 1 < octets.size(); i += 2) {
    unsigned long point = static_cast<unsigned long>(unite(i));
    if (point >= 0xD800 && point <= 0xDBFF && i + 3 < octets.size()) {
      auto bas = static_cast<unsigned long>(unite(i + 2));
      if (bas >= 0xDC00 && bas <= 0xDFFF) {
        ajouter(0x10000 + ((point - 0xD800) << 10) + (bas - 0xDC00));
        i += 2;
        continue;
      }
    }
    ajouter((point >= 0xD800 && point <= 0xDFFF) ? 0xFFFD : point);
  }
  return sortie;
}

// Valid UTF-8 kept; every byte that does not begin a valid sequence becomes U+FFFD.
std::string Utf8Assaini(std::string_view octets) {
  std::string sortie;
  std::size_t i = 0;
  while (i < octets.size()) {
    auto c = static_cast<unsigned char>(octets[i]);
    std::size_t longueur = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
                                                                    : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    bool valide = longueur > 0 && i + longueur <= octets.size();
    for (std::size_t k = 1; valide && k < longueur; ++k) {
      valide = (static_cast<unsigned char>(octets[i + k]) & 0xC0) == 0x80;
    }
    if (valide && longueur >= 3) {
      auto d = static_cast<unsigned char>(octets[i + 1]);
      valide = !((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
                 (c == 0xF4 && d > 0x8F));
    }
    if (valide) {
      sortie.append(octets.substr(i, longueur));
      i += longueur;
    } else {
      sortie += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return sortie;
}

// The encoding named by an XML or text declaration at the start of ASCII-compatible bytes.
std::string EncodageDeclare(std::string_view octets) {
  if (octets.substr(0, 5) != "<?xml") return "";
  std::string_view declaration = octets.substr(0, octets.find("?>"));
  std::size_t position = declaration.find("encoding");
  if (position == std::string_view::npos) return "";
  position = declaration.find_first_of("\"'", position);
  if (position == std::string_view::npos) return "";
  std::size_t fin = declaration.find(declaration[position], position + 1);
  if (fin == std::string_view::npos) return "";
  return std::string(declaration.substr(position + 1, fin - position - 1));
}

// Line `numero` of a text, lines ending at LF as libxml2 counts them; its CR LF ending
// dropped, and cut at any other CR so that the report keeps its three lines.
std::string_view Ligne(std::string_view texte, long numero) {
  std::size_t debut = 0;
  for (long ligne = 1; ligne < numero; ++ligne) {
    std::size_t fin = texte.find('\n', debut);
    if (fin == std::string_view::npos) return {};
    debut = fin + 1;
  }
  std::string_view ligne = texte.substr(debut);
  return ligne.substr(0, ligne.find_first_of("\r\n"));
}

void IgnorerErreur(void*, xmlErrorPtr) {}
void IgnorerMessage(void*, const char*, ...) {}

// Bytes in a named encoding to UTF-8 through libxml2's converters; each byte that does
// not convert becomes U+FFFD.
std::string DepuisEncodage(std::string_view octets, const std::string& encodage) {
  if (encodage.empty() || EgalSansCasseAscii(encodage, "UTF-8") || EgalSansCasseAscii(encodage, "UTF8")) {
    return Utf8Assaini(octets);
  }
  DetourErreurs silence(nullptr, nullptr);
  struct LibererGestionnaire {
    void operator()(xmlCharEncodingHandler* gestionnaire) const { xmlCharEncCloseFunc(gestionnaire); }
  };
  std::unique_ptr<xmlCharEncodingHandler, LibererGestionnaire> gestionnaire(
      xmlFindCharEncodingHandler(encodage.c_str()));
  if (gestionnaire == nullptr) return Utf8Assaini(octets);
  struct LibererTampon {
    void operator()(xmlBuffer* tampon) const { xmlBufferFree(tampon); }
  };
  std::unique_ptr<xmlBuffer, LibererTampon> entree(xmlBufferCreate());
  std::unique_ptr<xmlBuffer, LibererTampon> sortie(xmlBufferCreate());
  if (entree == nullptr || sortie == nullptr ||
      xmlBufferAdd(entree.get(), reinterpret_cast<const xmlChar*>(octets.data()), static_cast<int>(octets.size())) != 0) {
    return Utf8Assaini(octets);
  }
  static const xmlChar kRemplacement[] = {0xEF, 0xBF, 0xBD};
  while (xmlBufferLength(entree.get()) > 0) {
    xmlCharEncInFunc(gestionnaire.get(), sortie.get(), entree.get());
    if (xmlBufferLength(entree.get()) == 0) break;
    // What is left starts with a byte that does not convert.
    xmlBufferShrink(entree.get(), 1);
    xmlBufferAdd(sortie.get(), kRemplacement, sizeof kRemplacement);
  }
  return Utf8Assaini(std::string_view(reinterpret_cast<const char*>(xmlBufferContent(sortie.get())),
                                      static_cast<std::size_t>(xmlBufferLength(sortie.get()))));
}

// Line `numero` of an entity's bytes in UTF-8, its encoding told by its first bytes.
std::string LigneDecodee(std::string_view texte, long numero) {
  if (numero < 1) return "";
  auto debut = [&texte](std::string_view marque) { return texte.substr(0, marque.size()) == marque; };
  using namespace std::string_view_literals;
  if (debut("\xFE\xFF"sv)) return std::string(Ligne(DepuisUtf16(texte.substr(2), true), numero));
  if (debut("\xFF\xFE"sv)) return std::string(Ligne(DepuisUtf16(texte.substr(2), false), numero));
  if (debut("\0<\0?"sv)) return std::string(Ligne(DepuisUtf16(texte, true), numero));
  if (debut("<\0?\0"sv)) return std::string(Ligne(DepuisUtf16(texte, false), numero));
  if (debut("\xEF\xBB\xBF"sv)) return Utf8Assaini(Ligne(texte.substr(3), numero));
  std::string encodage = EncodageDeclare(texte);
  // A declaration of UTF-16 over ASCII-compatible bytes is wrong; the bytes say UTF-8.
  if (CommenceParSansCasseAscii(encodage, "UTF-16") || CommenceParSansCasseAscii(encodage, "UTF16")) encodage.clear();
  return DepuisEncodage(Ligne(texte, numero), encodage);
}

}  // namespace

DetourErreurs::DetourErreurs(void* contexte, xmlStructuredErrorFunc recevoir)
    : structuree_(xmlStructuredError),
      contexteStructure_(xmlStructuredErrorContext),
      generique_(xmlGenericError),
      contexteGenerique_(xmlGenericErrorContext) {
  xmlSetStructuredErrorFunc(contexte, recevoir != nullptr ? recevoir : &IgnorerErreur);
  xmlSetGenericErrorFunc(nullptr, &IgnorerMessage);
}

DetourErreurs::~DetourErreurs() {
  xmlSetStructuredErrorFunc(contexteStructure_, structuree_);
  xmlSetGenericErrorFunc(contexteGenerique_, generique_);
}

void JournalErreurs::Lier(const ResolveurEntites* resolveur, xmlParserCtxtPtr principal) {
  resolveur_ = resolveur;
  principal_ = principal;
}

void JournalErreurs::Recevoir(void* journal, xmlErrorPtr erreur) {
  if (erreur == nullptr) return;
  ++static_cast<JournalErreurs*>(journal)->evenements_;
  try {
    static_cast<JournalErreurs*>(journal)->Noter(*erreur);
  } catch (...) {
    // Nothing may cross back into libxml2; a reason lost to memory leaves the fallback report.
  }
}

void JournalErreurs::Noter(const xmlError& erreur) {
  if (erreur.level < XML_ERR_ERROR) return;
  // A document without any DTD is only checked for well-formedness.
  if (erreur.code == XML_DTD_NO_DTD) return;
  // The catalog's own files do not concern the document; what it fails to map is looked
  // for by the other rules.
  if (erreur.domain == XML_FROM_CATALOG) return;
  if (erreur.ctxt != nullptr && DomaineDuParseur(erreur.domain) &&
      static_cast<xmlParserCtxtPtr>(erreur.ctxt)->_private != resolveur_) {
    return;  // another parse on this thread
  }
  Retenir(Raison(erreur.message, erreur.code), Place(erreur));
}

void JournalErreurs::NoterEchec(const std::string& raison, xmlParserCtxtPtr contexte) {
  ++evenements_;
  Position position = PositionCourante(contexte);
  Retenir(raison, position.connue ? position : PositionCourante(principal_));
}

std::string JournalErreurs::Rapport() const { return RapportA(raison_, position_.connue ? position_ : secours_); }

std::string JournalErreurs::RapportIci(const std::string& raison) const {
  return RapportA(raison, PositionCourante(principal_));
}

// Where a context stands: its current entity, or the one that holds an internal entity.
JournalErreurs::Position JournalErreurs::PositionCourante(xmlParserCtxtPtr contexte) {
  if (contexte == nullptr) return {};
  xmlParserInputPtr entree = contexte->input;
  if (entree != nullptr && entree->filename == nullptr && contexte->inputNr > 1) {
    entree = contexte->inputTab[contexte->inputNr - 2];
  }
  if (entree == nullptr) return {};
  return {entree->filename == nullptr ? std::string() : std::string(entree->filename), entree->line, true};
}

// Where an error stands in the entities of the parse; unknown for an encoding failure.
JournalErreurs::Position JournalErreurs::Place(const xmlError& erreur) const {
  // A validity error inside an external entity comes without its context, named after the
  // document, at the line in the entity.
  if (erreur.ctxt == nullptr && erreur.node != nullptr && erreur.domain == XML_FROM_VALID) {
    if (auto entite = resolveur_->EntiteGeneraleEnCours()) return {*entite, erreur.line, true};
  }
  if (erreur.file != nullptr) return {erreur.file, erreur.line, true};
  // Without a name, either the document read without a base, or the text of an internal
  // entity, parsed apart: that one stands where the document refers to it.
  if (erreur.ctxt != nullptr && erreur.ctxt != principal_ && DomaineDuParseur(erreur.domain)) {
    return PositionCourante(principal_);
  }
  if (erreur.ctxt != nullptr && erreur.line > 0) return {"", erreur.line, true};
  return {};
}

void JournalErreurs::Retenir(const std::string& raison, const Position& position) {
  if (!present_) {
    present_ = true;
    raison_ = raison;
    position_ = position;
    // An encoding failure comes without a place: the next error that has one, else where
    // the parse stood, gives it.
    if (!position.connue) secours_ = PositionCourante(principal_);
  } else if (!position_.connue && position.connue) {
    position_ = position;
  }
}

std::string JournalErreurs::RapportA(const std::string& raison, const Position& position) const {
  std::string source;
  if (auto texte = resolveur_->Texte(position.fichier)) source = LigneSource(*texte, position.ligne);
  return RapportErreurChargement(raison, position.ligne, source);
}

std::string LigneSource(std::string_view texte, long numero) {
  std::string ligne = LigneDecodee(texte, numero);
  // Control characters (NUL first) never reach the report: a binary file shows U+FFFD.
  std::string sortie;
  for (char c : ligne) {
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
      sortie += "\xEF\xBF\xBD";
    } else {
      sortie += c;
    }
  }
  return sortie;
}

}  // namespace marbelune
