// The host's file system as the validator uses it: existence tests, whole-file
// reads and writes, the program's own path, absolute paths.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "validation/Limites.h"

namespace marbelune {

// True for anything that exists and is not a folder (FIFOs and devices
// included); LireOctets then refuses what is not a regular file, without waiting.
bool FichierExiste(const std::string& chemin);
bool DossierExiste(const std::string& chemin);
// The file's bytes; raises ErreurMarbelune with the system's message on failure,
// and for a folder, a FIFO, a device (never blocks) or more than `tailleMaximale` bytes.
std::string LireOctets(const std::string& chemin, std::size_t tailleMaximale = kTailleMaxDocument);
// Lines split at CR LF, CR or LF (a final line ending adds no empty line).
std::vector<std::string> DecouperLignes(const std::string& texte);
std::vector<std::string> LireLignes(const std::string& chemin,
                                    std::size_t tailleMaximale = kTailleMaxDocument);
// Each line followed by CR LF, replacing the file; false when it cannot be
// written or is not a regular file.
bool EcrireLignes(const std::string& chemin, const std::vector<std::string>& lignes);
// Resolves `chemin` against `dossier` when relative, then "." and ".."
// lexically; an empty `chemin` gives the empty text.
std::string CheminAbsolu(const std::string& chemin, const std::string& dossier);
// The running program's path, symbolic links resolved.
std::string CheminProgramme();

}  // namespace marbelune
