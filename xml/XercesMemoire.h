// Xerces's memory for one parse and its DOM (or for the grammars a run keeps), within a
// bound: past it the parse ends with an error instead of exhausting the machine.
#pragma once

#include <cstddef>
#include <xercesc/framework/MemoryManager.hpp>

namespace marbelune::xerces {

class MemoireBornee : public xercesc::MemoryManager {
 public:
  MemoireBornee() = default;
  // Frees what is still allocated: Xerces 3.2 loses a block or two in some parses, and
  // nothing may use this memory once its owner is gone.
  ~MemoireBornee() override;
  MemoireBornee(const MemoireBornee&) = delete;
  MemoireBornee& operator=(const MemoireBornee&) = delete;

  // The most the blocks alive at once may take.
  void Borner(std::size_t limite) { limite_ = limite; }
  std::size_t Utilisee() const { return utilise_; }

  xercesc::MemoryManager* getExceptionMemoryManager() override;
  void* allocate(XMLSize_t taille) override;
  void deallocate(void* pointeur) override;

  // What precedes each block.
  struct Entete;

 private:
  std::size_t limite_ = 0;
  std::size_t utilise_ = 0;
  Entete* premier_ = nullptr;
};

}  // namespace marbelune::xerces
