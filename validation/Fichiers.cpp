// The host's file system as the validator uses it, on POSIX calls so that no
// read or write can wait forever on a FIFO or a device.
#include "validation/Fichiers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "validation/Erreur.h"
#include "xml/FichierXml.h"

namespace marbelune {

namespace {

const std::string kImpossibleOuvrir = "Impossible d'ouvrir le fichier \"";
const std::string kImpossibleLire = "Impossible de lire le fichier \"";
const std::string kSeparateurRaison = "\" : ";
const std::string kPasOrdinaire = "Le fichier n'est pas un fichier ordinaire";
const std::string kTropVolumineux = "Fichier trop volumineux (plus de ";
const std::string kFinDeLigne = "\r\n";

// Owns one file descriptor.
class Descripteur {
 public:
  explicit Descripteur(int fd) : fd_(fd) {}
  ~Descripteur() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descripteur(const Descripteur&) = delete;
  Descripteur& operator=(const Descripteur&) = delete;
  int Fd() const { return fd_; }
  bool Valide() const { return fd_ >= 0; }
  // Closes now so that the caller sees the error of the final flush.
  bool Fermer() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string MessageSysteme(int erreur) {
  return std::generic_category().message(erreur);
}

[[noreturn]] void Echouer(const std::string& debut, const std::string& chemin,
                          const std::string& raison) {
  throw ErreurMarbelune(debut + chemin + kSeparateurRaison + raison);
}

// Refuses anything but a regular file before and after opening: a folder, a
// FIFO or a device is never read.
void VerifierOrdinaire(const struct stat& etat, const std::string& chemin) {
  if (S_ISDIR(etat.st_mode)) Echouer(kImpossibleOuvrir, chemin, MessageSysteme(EISDIR));
  if (!S_ISREG(etat.st_mode)) Echouer(kImpossibleOuvrir, chemin, kPasOrdinaire);
}

bool EcrireTout(int fd, const std::string& octets) {
  std::size_t ecrits = 0;
  while (ecrits < octets.size()) {
    const ssize_t n = ::write(fd, octets.data() + ecrits, octets.size() - ecrits);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    ecrits += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool FichierExiste(const std::string& chemin) {
  struct stat etat {};
  return !chemin.empty() && ::stat(chemin.c_str(), &etat) == 0 && !S_ISDIR(etat.st_mode);
}

bool DossierExiste(const std::string& chemin) {
  struct stat etat {};
  return !chemin.empty() && ::stat(chemin.c_str(), &etat) == 0 && S_ISDIR(etat.st_mode);
}

std::string LireOctets(const std::string& chemin, std::size_t tailleMaximale) {
  struct stat etat {};
  if (::stat(chemin.c_str(), &etat) != 0) Echouer(kImpossibleOuvrir, chemin, MessageSysteme(errno));
  VerifierOrdinaire(etat, chemin);

  // Opened without waiting, and checked again: the path may have become a FIFO since.
  std::string octets;
  const LectureFichier lecture = LireFichierSansAttente(chemin, octets, tailleMaximale);
  switch (lecture.echec) {
    case EchecFichier::Aucun:
      break;
    case EchecFichier::Ouverture:
      Echouer(kImpossibleOuvrir, chemin, MessageSysteme(lecture.erreur));
    case EchecFichier::Dossier:
      Echouer(kImpossibleOuvrir, chemin, MessageSysteme(EISDIR));
    case EchecFichier::PasOrdinaire:
      Echouer(kImpossibleOuvrir, chemin, kPasOrdinaire);
    case EchecFichier::TropGrand:
      Echouer(kImpossibleLire, chemin, kTropVolumineux + TailleEnMo(tailleMaximale) + ")");
    case EchecFichier::Etat:
    case EchecFichier::Lecture:
      Echouer(kImpossibleLire, chemin, MessageSysteme(lecture.erreur));
  }
  return octets;
}

std::vector<std::string> DecouperLignes(const std::string& texte) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  std::size_t i = 0;
  while (i < texte.size()) {
    const char c = texte[i];
    if (c == '\r' || c == '\n') {
      lignes.push_back(texte.substr(debut, i - debut));
      i += (c == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') ? 2 : 1;
      debut = i;
    } else {
      ++i;
    }
  }
  if (debut < texte.size()) lignes.push_back(texte.substr(debut));
  return lignes;
}

std::vector<std::string> LireLignes(const std::string& chemin, std::size_t tailleMaximale) {
  return DecouperLignes(LireOctets(chemin, tailleMaximale));
}

bool EcrireLignes(const std::string& chemin, const std::vector<std::string>& lignes) {
  std::string octets;
  for (const std::string& ligne : lignes) {
    octets += ligne;
    octets += kFinDeLigne;
  }
  // O_NONBLOCK: a FIFO without a reader fails at once instead of waiting.
  Descripteur fichier(
      ::open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666));
  if (!fichier.Valide()) return false;
  struct stat etat {};
  if (::fstat(fichier.Fd(), &etat) != 0 || !S_ISREG(etat.st_mode)) return false;
  if (!EcrireTout(fichier.Fd(), octets)) return false;
  return fichier.Fermer();
}

std::string CheminAbsolu(const std::string& chemin, const std::string& dossier) {
  // An empty line of a list file stays an empty entry.
  if (chemin.empty()) return {};
  namespace fs = std::filesystem;
  fs::path complet(chemin);
  if (complet.is_relative()) {
    std::error_code erreur;
    fs::path base = dossier.empty() ? fs::current_path(erreur) : fs::absolute(dossier, erreur);
    if (erreur) base = dossier;
    complet = base / complet;
  }
  std::string resultat = complet.lexically_normal().string();
  // A trailing "." or ".." leaves a separator that the path as written did not have.
  if (resultat.size() > 1 && resultat.back() == '/' && chemin.back() != '/') resultat.pop_back();
  return resultat;
}

std::string CheminProgramme() {
  std::error_code erreur;
  const std::filesystem::path chemin = std::filesystem::canonical("/proc/self/exe", erreur);
  return erreur ? std::string() : chemin.string();
}

}  // namespace marbelune
