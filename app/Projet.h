// Facts about the product itself: name, version, web page.
#pragma once

namespace marbelune {

inline constexpr const char* kNomApplication = "Marbelune";
inline constexpr const char* kVersion = "1.6";
inline constexpr const char* kTitreFenetre = "Marbelune 1.6";
// The project's web page: shown and opened by the window, carried by the User-Agent.
inline constexpr const char* kAdresseSite = "https://marbelune.fr";
inline constexpr const char* kCheminTelechargement = "/download/Marbelune/";
inline constexpr const char* kRequeteTelechargement = "?r=Marbelune1.6";

}  // namespace marbelune
