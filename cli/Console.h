// The console program over the core: options, one run over the inputs, exit status.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace marbelune {

inline constexpr int kSortieValide = 0;
inline constexpr int kSortieInvalide = 1;
inline constexpr int kSortieUsage = 2;
inline constexpr int kSortieAnnule = 130;

struct EnvironnementConsole {
  std::string cheminProgramme;                // where debug.txt and http/ are
  std::ostream* progression = nullptr;        // a terminal, or null
  std::function<bool()> annulationDemandee;   // Ctrl-C seen
};

int ExecuterConsole(const std::vector<std::string>& arguments, std::ostream& sortie,
                    std::ostream& erreurs, const EnvironnementConsole& environnement);

}  // namespace marbelune
