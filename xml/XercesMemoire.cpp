// Xerces's memory within a bound: every block carries its size, so the bound counts what
// is alive, not what was ever asked for, and a link to the others, so none outlives its
// manager.
#include "xml/XercesMemoire.h"

#include <cstdlib>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace marbelune::xerces {

struct MemoireBornee::Entete {
  Entete* precedent;
  Entete* suivant;
  std::size_t taille;
};

namespace {

// Granted after the bound was hit, so that Xerces can unwind without failing again.
constexpr std::size_t kMemoireDeSecours = std::size_t{64} << 20;
// The header, padded to keep the caller's alignment.
constexpr std::size_t kAlignement = alignof(std::max_align_t);
constexpr std::size_t kTailleEntete =
    (sizeof(MemoireBornee::Entete) + kAlignement - 1) / kAlignement * kAlignement;

}  // namespace

MemoireBornee::~MemoireBornee() {
  while (premier_ != nullptr) {
    Entete* suivant = premier_->suivant;
    std::free(premier_);
    premier_ = suivant;
  }
}

xercesc::MemoryManager* MemoireBornee::getExceptionMemoryManager() {
  return xercesc::XMLPlatformUtils::fgMemoryManager;
}

void* MemoireBornee::allocate(XMLSize_t taille) {
  if (taille > limite_ || utilise_ > limite_ - taille) {
    limite_ += kMemoireDeSecours;
    throw xercesc::OutOfMemoryException();
  }
  auto* entete = static_cast<Entete*>(std::malloc(kTailleEntete + taille));
  if (entete == nullptr) throw xercesc::OutOfMemoryException();
  *entete = Entete{nullptr, premier_, taille};
  if (premier_ != nullptr) premier_->precedent = entete;
  premier_ = entete;
  utilise_ += taille;
  return reinterpret_cast<std::byte*>(entete) + kTailleEntete;
}

void MemoireBornee::deallocate(void* pointeur) {
  if (pointeur == nullptr) return;
  auto* entete = reinterpret_cast<Entete*>(static_cast<std::byte*>(pointeur) - kTailleEntete);
  if (entete->precedent != nullptr) {
    entete->precedent->suivant = entete->suivant;
  } else {
    premier_ = entete->suivant;
  }
  if (entete->suivant != nullptr) entete->suivant->precedent = entete->precedent;
  utilise_ -= entete->taille;
  std::free(entete);
}

}  // namespace marbelune::xerces
