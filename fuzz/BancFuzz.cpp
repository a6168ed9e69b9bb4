// The temporary folder of a fuzz target, the fixture site copied into it, and the
// program folder whose "http/" points at the build's local DTD copies.
#include "fuzz/BancFuzz.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace banc_fuzz {

namespace fs = std::filesystem;

namespace {

const char* const kModeleDossier = "marbelune-fuzz-XXXXXX";

void Supprimer() {
  std::error_code ignore;
  fs::remove_all(DossierTemporaire(), ignore);
}

}  // namespace

const std::string& DossierTemporaire() {
  // Never destroyed: the clean-up at exit, registered before any static destructor,
  // runs after them all and still reads it.
  static const std::string* const dossier = [] {
    std::string modele = (fs::temp_directory_path() / kModeleDossier).string();
    if (::mkdtemp(modele.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    std::atexit(Supprimer);
    return new std::string(modele + "/");
  }();
  return *dossier;
}

const std::string& Site() {
  static const std::string site = [] {
    const fs::path cible = fs::path(DossierTemporaire()) / "site";
    fs::copy(fs::path(MARBELUNE_FUZZ_FIXTURES) / "site", cible, fs::copy_options::recursive);
    return cible.string() + "/";
  }();
  return site;
}

const std::string& CheminProgramme() {
  static const std::string chemin = [] {
    const fs::path dossier = fs::path(DossierTemporaire()) / "prog";
    fs::create_directories(dossier);
    fs::create_directory_symlink(fs::path(MARBELUNE_BIN_DIR) / "http", dossier / "http");
    return (dossier / "marbelune").string();
  }();
  return chemin;
}

void Echec(const char* fichier, int ligne, const std::string& promesse) {
  std::fprintf(stderr, "%s:%d: promesse rompue : %s\n", fichier, ligne, promesse.c_str());
  std::abort();
}

}  // namespace banc_fuzz
