// An ordered list of texts that ignores an entry equal, without regard to ASCII
// case, to one already present; "already present?" is a hash lookup.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

namespace marbelune {

class ListeSansDoublons {
 public:
  ListeSansDoublons() = default;
  // The keys are views into the entries: a copy would point into the original.
  ListeSansDoublons(const ListeSansDoublons&) = delete;
  ListeSansDoublons& operator=(const ListeSansDoublons&) = delete;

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
  struct HachageSansCasse {
    std::size_t operator()(std::string_view texte) const;
  };
  struct EgalSansCasse {
    bool operator()(std::string_view a, std::string_view b) const;
  };

  std::deque<std::string> entrees_;
  // Views into `entrees_`: a deque keeps its elements in place as it grows at the back
  // and shrinks at the front, so no key is copied.
  std::unordered_set<std::string_view, HachageSansCasse, EgalSansCasse> cles_;
};

}  // namespace marbelune
