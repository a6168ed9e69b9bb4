// Reading a local file whole without ever blocking, shared by both XML adapters and the
// validator's own file reads.
#include "xml/FichierXml.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace marbelune {
namespace {

// Reasons worded like libxml2's own, after the name of the entity.
constexpr const char* kEstUnDossier = "is a folder";
constexpr const char* kPasUnFichier = "is not a regular file";
constexpr const char* kTropGrand = "is too large (more than ";
constexpr const char* kMio = " MiB)";

class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

LectureFichier Echec(EchecFichier echec, int erreur = 0) {
  return LectureFichier{echec, erreur};
}

}  // namespace

LectureFichier LireFichierSansAttente(const std::string& chemin, std::string& octets,
                                      std::size_t tailleMaximale) {
  // O_NONBLOCK: opening a FIFO that nobody writes to must not wait for a writer.
  Descripteur fichier(open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fichier.Fd() < 0) return Echec(EchecFichier::Ouverture, errno);
  struct stat etat {};
  if (fstat(fichier.Fd(), &etat) != 0) return Echec(EchecFichier::Etat, errno);
  if (S_ISDIR(etat.st_mode)) return Echec(EchecFichier::Dossier);
  if (!S_ISREG(etat.st_mode)) return Echec(EchecFichier::PasOrdinaire);
  if (static_cast<std::size_t>(etat.st_size) > tailleMaximale)
    return Echec(EchecFichier::TropGrand);
  octets.clear();
  octets.reserve(static_cast<std::size_t>(etat.st_size));
  char tampon[65536];
  for (;;) {
    const ssize_t lus = read(fichier.Fd(), tampon, sizeof tampon);
    if (lus < 0 && errno == EINTR) continue;
    if (lus < 0) return Echec(EchecFichier::Lecture, errno);
    if (lus == 0) break;
    octets.append(tampon, static_cast<std::size_t>(lus));
    // The file may grow while it is read.
    if (octets.size() > tailleMaximale) return Echec(EchecFichier::TropGrand);
  }
  return {};
}

bool LireFichierAvecRaison(const std::string& chemin, std::size_t tailleMaximale,
                           std::string& octets, std::string& raison) {
  const LectureFichier lecture = LireFichierSansAttente(chemin, octets, tailleMaximale);
  switch (lecture.echec) {
    case EchecFichier::Aucun:
      return true;
    case EchecFichier::Dossier:
      raison = kEstUnDossier;
      break;
    case EchecFichier::PasOrdinaire:
      raison = kPasUnFichier;
      break;
    case EchecFichier::TropGrand:
      raison = kTropGrand + std::to_string(tailleMaximale / (1024 * 1024)) + kMio;
      break;
    case EchecFichier::Ouverture:
    case EchecFichier::Etat:
    case EchecFichier::Lecture:
      raison = std::generic_category().message(lecture.erreur);
      break;
  }
  return false;
}

}  // namespace marbelune
