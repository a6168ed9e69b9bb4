// Times the expansion of a list file of N lines (default 100,000) into the queue:
// the run is cancelled at its first event processing, after the expansion.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/FrontEnd.h"
#include "app/Validateur.h"

namespace {

// Discards every output; TraiterEvenements clears the flag bound by Relier and does nothing while
// no flag is bound.
class FrontEndMuet : public marbelune::FrontEnd {
 public:
  void Relier(bool* enCours) { enCours_ = enCours; }
  void AjouterLigne(const std::string&) override {}
  void ViderSortie() override {}
  void AfficherAdresse(const std::string&) override {}
  void AfficherFichierCourant(const std::string&) override {}
  void AfficherProgression(int, int) override {}
  void TraiterEvenements() override {
    if (enCours_ != nullptr) *enCours_ = false;
  }
  void Bip() override {}
  void ControlesModifies(const marbelune::EtatControles&) override {}

 private:
  bool* enCours_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  // atol gives 0 for a non-numeric argument, and a zero or negative count writes an empty list
  // file.
  const long lignes = argc > 1 ? std::atol(argv[1]) : 100000;
  const std::filesystem::path dossier =
      std::filesystem::temp_directory_path() / "marbelune-bench-expansion";
  // No error when the folder already exists; the list file is then overwritten.
  std::filesystem::create_directories(dossier);
  const std::string liste = (dossier / "grande.lst").string();
  {
    // The block closes the stream, so the file is complete on disk before the validator reads it.
    std::ofstream flux(liste);
    // Each line names a distinct page; e.g. i = 42 gives pages/page42.xhtml.
    for (long i = 0; i < lignes; ++i) flux << "pages/page" << i << ".xhtml\n";
  }

  FrontEndMuet frontEnd;
  marbelune::TValidateur validateur(frontEnd, (dossier / "marbelune-cli").string());
  validateur.Controles().CheckBoxSemantiqueClick(false);
  // Bound only once the validator exists, since the flag is its EnCours member.
  frontEnd.Relier(&validateur.EnCours);
  validateur.ListeEntrees.Ajouter(liste);

  // Processor time too: on a loaded machine the wall time says little.
  const std::clock_t processeurDebut = std::clock();
  const auto debut = std::chrono::steady_clock::now();
  validateur.ValiderListe(validateur.ListeEntrees);
  const double secondes =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - debut).count();
  const double processeur =
      static_cast<double>(std::clock() - processeurDebut) / CLOCKS_PER_SEC;

  std::printf("expansion de %ld lignes : %.3f s (processeur %.3f s, %zu entrées)\n", lignes,
              secondes, processeur, validateur.ListeEntrees.Taille());
  std::filesystem::remove_all(dossier);
  // The exit status is 0 only when processor time stays under one second; wall time is printed but
  // not judged.
  return processeur < 1.0 ? 0 : 1;
}
