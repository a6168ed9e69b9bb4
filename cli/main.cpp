// marbelune-cli: the validator without a window.
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Console.h"
#include "validation/Fichiers.h"

namespace {

volatile std::sig_atomic_t interruptions = 0;

// First Ctrl-C cancels the run at the next document; the second ends the program.
void SurInterruption(int) {
  if (interruptions > 0) _exit(marbelune::kSortieAnnule);
  interruptions = 1;
}

}  // namespace

int main(int argc, char** argv) {
  struct sigaction action {};
  action.sa_handler = SurInterruption;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);

  std::ios::sync_with_stdio(false);
  marbelune::EnvironnementConsole environnement;
  environnement.cheminProgramme = marbelune::CheminProgramme();
  environnement.progression = isatty(STDERR_FILENO) ? &std::cerr : nullptr;
  environnement.annulationDemandee = [] { return interruptions != 0; };

  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return marbelune::ExecuterConsole(arguments, std::cout, std::cerr, environnement);
}
