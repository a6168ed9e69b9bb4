// Address forms of the Xerces adapter; URI resolution is libxml2's, so that both parsers
// resolve relative references alike.
#include "xml/XercesAdresses.h"

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <system_error>

#include "xml/AdresseXml.h"
#include "xml/TexteAscii.h"

namespace marbelune::xerces {
namespace {

// Both prefixes are matched and cut by their size, so kHttp's length is where the host and path
// begin in CheminCopieLocale.
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kFichier = "file://";

// Releases strings that libxml2 allocates, such as xmlBuildURI's result, with xmlFree once their
// holder goes out of scope.
struct LibererChaineXml {
  void operator()(xmlChar* chaine) const { xmlFree(chaine); }
};
using ChaineXml = std::unique_ptr<xmlChar, LibererChaineXml>;

// Views the bytes without copying, so the pointer is valid only while `texte` lives and is
// unchanged.
const xmlChar* Xml(const std::string& texte) {
  return reinterpret_cast<const xmlChar*>(texte.c_str());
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
  return adresse.size() >= kHttp.size() && EgalSansCasseAscii(adresse.substr(0, kHttp.size()), kHttp);
}

std::string UriDeChemin(const std::string& chemin) {
  std::error_code erreur;
  // When absolute fails, the path is used exactly as given, neither made absolute nor normalised.
  std::filesystem::path absolu = std::filesystem::absolute(chemin, erreur);
  const std::string complet = erreur ? chemin : absolu.lexically_normal().string();
  return std::string(kFichier) + EchapperChemin(complet);
}

std::optional<std::string> CheminDeUri(std::string_view uri) { return CheminDeUriFichier(uri); }

std::string AdresseEchappee(std::string_view adresse) { return EchapperNonSurs(adresse, true); }

std::string ConstruireAdresse(const std::string& reference, const std::string& base) {
  if (reference.empty() || base.empty()) return reference;
  ChaineXml adresse(xmlBuildURI(Xml(reference), Xml(base)));
  // xmlBuildURI returns null for a reference it cannot parse, such as one holding a space. The
  // escaped form is tried once, and if that fails too, the raw reference is returned.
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
  // Wrapping the path in slashes lets one search find ".." at the start, at the end or between
  // segments. For example, "../x" becomes "/../x/".
  if (relatif.empty() || ("/" + relatif + "/").find("/../") != std::string::npos)
    return std::nullopt;
  return DossierAvecSeparateur(dossierDTD) + relatif;
}

std::string AdresseDeCopieLocale(std::string_view chemin, const std::string& dossierDTD) {
  const std::string dossier = DossierAvecSeparateur(dossierDTD);
  // This drops as many leading characters as the folder with its separator has; min keeps substr
  // from throwing on a shorter path.
  return std::string(kHttp) +
         EchapperChemin(chemin.substr(std::min(chemin.size(), dossier.size())));
}

}  // namespace marbelune::xerces
