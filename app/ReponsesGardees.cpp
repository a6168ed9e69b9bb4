// Web answers kept between a page's examination and its validation.
#include "app/ReponsesGardees.h"

#include <utility>

namespace marbelune {

bool ReponsesGardees::Garder(const std::string& adresse, Reponse reponse) {
  const std::size_t taille = reponse.corps.size();
  // The bound is tested as taille > octetsMax_ - octets_ so that no sum can overflow. Since
  // octets_ never exceeds octetsMax_, the subtraction stays non-negative. An answer already kept
  // for the address stays and is not replaced.
  if (taille > octetsMax_ - octets_ || reponses_.count(adresse) != 0) return false;
  reponses_.emplace(adresse, std::move(reponse));
  octets_ += taille;
  return true;
}

std::optional<ReponsesGardees::Reponse> ReponsesGardees::Reprendre(const std::string& adresse) {
  const auto trouvee = reponses_.find(adresse);
  if (trouvee == reponses_.end()) return std::nullopt;
  Reponse reponse = std::move(trouvee->second);
  reponses_.erase(trouvee);
  octets_ -= reponse.corps.size();
  return reponse;
}

void ReponsesGardees::Vider() {
  reponses_.clear();
  octets_ = 0;
}

}  // namespace marbelune
