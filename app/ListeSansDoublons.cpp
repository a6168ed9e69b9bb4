// An ordered list of texts without duplicates (ASCII case ignored): the order
// lives in a deque, the "already present?" test in a hash set of views on it.
#include "app/ListeSansDoublons.h"

namespace marbelune {

namespace {

char MajusculeAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::size_t ListeSansDoublons::HachageSansCasse::operator()(std::string_view texte) const {
  // FNV-1a over the capitalised bytes.
  std::size_t valeur = 14695981039346656037ull;
  for (char c : texte) {
    valeur ^= static_cast<unsigned char>(MajusculeAscii(c));
    valeur *= 1099511628211ull;
  }
  return valeur;
}

bool ListeSansDoublons::EgalSansCasse::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (MajusculeAscii(a[i]) != MajusculeAscii(b[i])) return false;
  }
  return true;
}

bool ListeSansDoublons::Ajouter(const std::string& entree) {
  if (cles_.count(entree) != 0) return false;
  entrees_.push_back(entree);
  cles_.insert(entrees_.back());
  return true;
}

bool ListeSansDoublons::Contient(const std::string& entree) const {
  return cles_.count(entree) != 0;
}

void ListeSansDoublons::RetirerPremier() {
  if (entrees_.empty()) return;
  cles_.erase(entrees_.front());
  entrees_.pop_front();
}

void ListeSansDoublons::Vider() {
  cles_.clear();
  entrees_.clear();
}

}  // namespace marbelune
