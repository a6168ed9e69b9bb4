// Web answers kept from a link target's examination until the page's own validation,
// so that a recursive run over a web site fetches each page once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "validation/Limites.h"

namespace marbelune {

class ReponsesGardees {
 public:
  // What the validation of a page needs of its GET: the body, and what the trace and
  // the text preparation read from the answer.
  struct Reponse {
    std::string corps;
    std::string ligneStatut;
    int code = -1;
    std::string typeContenu;
  };

  // Pages waiting for their validation hold at most this many bytes of bodies: past it,
  // a page is fetched again when its turn comes.
  explicit ReponsesGardees(std::size_t octetsMax = kTailleMaxDocument) : octetsMax_(octetsMax) {}

  // Keeps `reponse` for `adresse`; false (nothing kept) when the bound would be passed
  // or an answer is already kept for it.
  bool Garder(const std::string& adresse, Reponse reponse);
  // The answer kept for `adresse`, handed over and forgotten.
  std::optional<Reponse> Reprendre(const std::string& adresse);
  void Vider();

  std::size_t Nombre() const { return reponses_.size(); }
  std::size_t Octets() const { return octets_; }

 private:
  std::unordered_map<std::string, Reponse> reponses_;
  std::size_t octets_ = 0;
  std::size_t octetsMax_;
};

}  // namespace marbelune
