// The drive part of a local path: a drive letter with its colon, the server and
// share of a network path, nothing for a POSIX path.
#include "summaries/PartieLecteur.h"

namespace marbelune {

namespace {

constexpr char kBackslash = '\\';
constexpr char kSlash = '/';
constexpr char kDeuxPoints = ':';
const std::string kPrefixeReseau = "\\\\";

bool EstLettreAscii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool EstSeparateur(char c) {
  return c == kSlash || c == kBackslash;
}

}  // namespace

std::string PartieLecteur(const std::string& chemin) {
  if (chemin.size() >= 2 && EstLettreAscii(chemin[0]) && chemin[1] == kDeuxPoints) {
    return chemin.substr(0, 2);
  }
  if (chemin.starts_with(kPrefixeReseau)) {
    // Server then share, each ended by a separator; the drive part stops before the
    // separator that ends the share.
    std::size_t position = kPrefixeReseau.size();
    for (int segment = 0; segment < 2 && position < chemin.size(); ++segment) {
      while (position < chemin.size() && !EstSeparateur(chemin[position])) ++position;
      if (segment == 0 && position < chemin.size()) ++position;
    }
    std::string partie = chemin.substr(0, position);
    if (partie.size() > kPrefixeReseau.size() && EstSeparateur(partie.back())) partie.pop_back();
    return partie;
  }
  return {};
}

std::string RacineLocale(const std::string& dossier) {
  const std::size_t dernier = dossier.find_last_of("/\\");
  const char separateur = dernier == std::string::npos ? kSlash : dossier[dernier];
  return PartieLecteur(dossier) + separateur;
}

}  // namespace marbelune
