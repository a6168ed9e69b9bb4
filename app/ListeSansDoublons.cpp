// An ordered list of texts without duplicates (ASCII case ignored): the order
// lives in a deque, the "already present?" test in a set of capitalised keys.
#include "app/ListeSansDoublons.h"

#include "validation/Utilitaires.h"

namespace marbelune {

bool ListeSansDoublons::Ajouter(const std::string& entree) {
  if (!cles_.insert(MajusculesAscii(entree)).second) return false;
  entrees_.push_back(entree);
  return true;
}

bool ListeSansDoublons::Contient(const std::string& entree) const {
  return cles_.count(MajusculesAscii(entree)) != 0;
}

void ListeSansDoublons::RetirerPremier() {
  if (entrees_.empty()) return;
  cles_.erase(MajusculesAscii(entrees_.front()));
  entrees_.pop_front();
}

void ListeSansDoublons::Vider() {
  entrees_.clear();
  cles_.clear();
}

}  // namespace marbelune
