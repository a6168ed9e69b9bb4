// How much the validator reads whole into memory. A parsed document takes about twenty
// times its size, so these bounds are what keep a run's memory bounded.
#pragma once

#include <cstddef>
#include <string>

namespace marbelune {

// A document, link target, DTD or external entity, read from a file or fetched.
inline constexpr std::size_t kTailleMaxDocument = 64 * 1024 * 1024;
// A list (.lst) or shortcut (.url): about four million entries.
inline constexpr std::size_t kTailleMaxListe = 256 * 1024 * 1024;

// "64 Mo" for kTailleMaxDocument: how the French messages state a limit.
inline std::string TailleEnMo(std::size_t octets) {
  return std::to_string(octets / (1024 * 1024)) + " Mo";
}

}  // namespace marbelune
