// Address forms of the Xerces adapter; URI resolution is libxml2's, so that both parsers
// resolve relative references alike.
#include "xml/XercesAdresses.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace marbelune::xerces {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kFichier = "file://";

struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

const xmlChar* Xml(const std::string& texte) {
  return reinterpret_cast<const xmlChar*>(texte.c_str());
}

char MinusculeAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool NonReserve(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

int ValeurHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool EchappementValide(std::string_view texte, std::size_t i) {
  return texte[i] == '%' && i + 2 < texte.size() && ValeurHex(texte[i + 1]) >= 0 &&
         ValeurHex(texte[i + 2]) >= 0;
}

void AjouterEchappe(std::string& sortie, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  sortie += '%';
  sortie += kHex[c >> 4];
  sortie += kHex[c & 0x0F];
}

std::string EchapperChemin(std::string_view chemin) {
  std::string sortie;
  for (unsigned char c : chemin) {
    if (NonReserve(c) || c == '/') {
      sortie += static_cast<char>(c);
    } else {
      AjouterEchappe(sortie, c);
    }
  }
  return sortie;
}

std::string DecoderPourcent(std::string_view texte) {
  std::string sortie;
  for (std::size_t i = 0; i < texte.size(); ++i) {
    if (EchappementValide(texte, i)) {
      sortie += static_cast<char>(ValeurHex(texte[i + 1]) * 16 + ValeurHex(texte[i + 2]));
      i += 2;
    } else {
      sortie += texte[i];
    }
  }
  return sortie;
}

std::string_view SansFragment(std::string_view adresse) {
  return adresse.substr(0, adresse.find_first_of("?#"));
}

bool EgalSansCasse(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (MinusculeAscii(a[i]) != MinusculeAscii(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string Schema(std::string_view adresse) {
  if (adresse.empty() || std::isalpha(static_cast<unsigned char>(adresse[0])) == 0) return {};
  std::size_t i = 1;
  while (i < adresse.size() && (std::isalnum(static_cast<unsigned char>(adresse[i])) != 0 ||
                                adresse[i] == '+' || adresse[i] == '-' || adresse[i] == '.')) {
    ++i;
  }
  if (i >= adresse.size() || adresse[i] != ':') return {};
  std::string schema(adresse.substr(0, i));
  for (char& c : schema) c = MinusculeAscii(c);
  return schema;
}

bool EstHttp(std::string_view adresse) {
  return adresse.size() >= kHttp.size() && EgalSansCasse(adresse.substr(0, kHttp.size()), kHttp);
}

std::string UriDeChemin(const std::string& chemin) {
  std::error_code erreur;
  std::filesystem::path absolu = std::filesystem::absolute(chemin, erreur);
  const std::string complet = erreur ? chemin : absolu.lexically_normal().string();
  return std::string(kFichier) + EchapperChemin(complet);
}

std::optional<std::string> CheminDeUri(std::string_view uri) {
  std::string_view reste =
      SansFragment(uri.substr(std::min<std::size_t>(uri.size(), 5)));  // after "file:"
  if (reste.substr(0, 2) == "//") {
    const std::size_t finHote = reste.find('/', 2);
    const std::string_view hote =
        reste.substr(2, finHote == std::string_view::npos ? std::string_view::npos : finHote - 2);
    if (!hote.empty() && !EgalSansCasse(hote, "localhost")) return std::nullopt;
    reste = finHote == std::string_view::npos ? std::string_view() : reste.substr(finHote);
  }
  return DecoderPourcent(reste);
}

std::string AdresseEchappee(std::string_view adresse) {
  std::string sortie;
  for (std::size_t i = 0; i < adresse.size(); ++i) {
    const auto c = static_cast<unsigned char>(adresse[i]);
    const bool pourcentIsole = c == '%' && !EchappementValide(adresse, i);
    if (c <= 0x20 || c >= 0x7F || pourcentIsole || std::strchr("\"<>\\^`{|}", c) != nullptr) {
      AjouterEchappe(sortie, c);
    } else {
      sortie += static_cast<char>(c);
    }
  }
  return sortie;
}

std::string ConstruireAdresse(const std::string& reference, const std::string& base) {
  if (reference.empty() || base.empty()) return reference;
  ChaineXml adresse(xmlBuildURI(Xml(reference), Xml(base)));
  if (adresse == nullptr) adresse.reset(xmlBuildURI(Xml(AdresseEchappee(reference)), Xml(base)));
  return adresse == nullptr ? reference : std::string(reinterpret_cast<const char*>(adresse.get()));
}

std::string DossierAvecSeparateur(const std::string& dossier) {
  return (dossier.empty() || dossier.back() == '/') ? dossier : dossier + '/';
}

std::optional<std::string> CheminCopieLocale(std::string_view adresse,
                                             const std::string& dossierDTD) {
  if (dossierDTD.empty() || !EstHttp(adresse)) return std::nullopt;
  const std::string relatif = DecoderPourcent(SansFragment(adresse.substr(kHttp.size())));
  if (relatif.empty() || ("/" + relatif + "/").find("/../") != std::string::npos)
    return std::nullopt;
  return DossierAvecSeparateur(dossierDTD) + relatif;
}

std::string AdresseDeCopieLocale(std::string_view chemin, const std::string& dossierDTD) {
  const std::string dossier = DossierAvecSeparateur(dossierDTD);
  return std::string(kHttp) +
         EchapperChemin(chemin.substr(std::min(chemin.size(), dossier.size())));
}

}  // namespace marbelune::xerces
