// A fresh temporary folder per test, removed at the end, with small file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class DossierTemporaire {
 public:
  DossierTemporaire() {
    std::random_device alea;
    chemin_ = std::filesystem::temp_directory_path() /
              ("marbelune-test-" + std::to_string(alea()) + std::to_string(alea()));
    std::filesystem::create_directories(chemin_);
  }
  ~DossierTemporaire() {
    std::error_code ignore;
    std::filesystem::permissions(chemin_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignore);
    std::filesystem::remove_all(chemin_, ignore);
  }
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;

  // The folder with its final "/".
  std::string Chemin() const { return chemin_.string() + "/"; }
  // Writes `contenu` to the relative path, creating folders; returns the full path.
  std::string Ecrire(const std::string& relatif, const std::string& contenu) const {
    const std::filesystem::path cible = chemin_ / relatif;
    std::filesystem::create_directories(cible.parent_path());
    std::ofstream(cible, std::ios::binary) << contenu;
    return cible.string();
  }
  std::string Lire(const std::string& relatif) const {
    std::ifstream flux(chemin_ / relatif, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(flux), {});
  }

 private:
  std::filesystem::path chemin_;
};
