// Reading a local file whole without ever blocking, shared by both XML adapters and the
// validator's own file reads: a folder, a FIFO or a device is refused, not waited on.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace marbelune {

// The step at which a read failed, so each caller words the failure its own way.
enum class EchecFichier {
  Aucun,         // read whole
  Ouverture,     // open() failed; `erreur` holds errno
  Etat,          // fstat() failed; `erreur` holds errno
  Dossier,       // a folder
  PasOrdinaire,  // a FIFO, a device, a socket...
  TropGrand,     // more bytes than the caller's limit
  Lecture,       // read() failed; `erreur` holds errno
};

struct LectureFichier {
  EchecFichier echec = EchecFichier::Aucun;
  int erreur = 0;
  bool Reussie() const { return echec == EchecFichier::Aucun; }
};

// Reads the regular file at `chemin` into `octets` (replacing them), opened without
// waiting for a FIFO's writer; fails once the file holds more than `tailleMaximale` bytes.
LectureFichier LireFichierSansAttente(const std::string& chemin, std::string& octets,
                                      std::size_t tailleMaximale = std::numeric_limits<std::size_t>::max());

// The same read, its failure worded as the XML adapters report it after the entity's name
// ("is a folder", the system's message...). False with `raison` set on failure.
bool LireFichierAvecRaison(const std::string& chemin, std::size_t tailleMaximale, std::string& octets,
                           std::string& raison);

}  // namespace marbelune
