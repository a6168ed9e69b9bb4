// An ordered list of texts that ignores an entry equal, without regard to ASCII
// case, to one already present; "already present?" is a hash lookup.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>

namespace marbelune {

class ListeSansDoublons {
 public:
  // False when an equal entry was already there (nothing added).
  bool Ajouter(const std::string& entree);
  bool Contient(const std::string& entree) const;
  void RetirerPremier();
  void Vider();

  std::size_t Taille() const { return entrees_.size(); }
  bool Vide() const { return entrees_.empty(); }
  const std::string& operator[](std::size_t i) const { return entrees_[i]; }
  const std::string& Premier() const { return entrees_.front(); }
  const std::deque<std::string>& Entrees() const { return entrees_; }

 private:
  std::deque<std::string> entrees_;
  std::unordered_set<std::string> cles_;  // entries folded to capitals
};

}  // namespace marbelune
