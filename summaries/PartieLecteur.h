// The drive part of a local path on this host, and the root that a link value
// beginning with a separator is resolved against in a local document.
#pragma once

#include <string>

namespace marbelune {

// "C:" for a path beginning with a letter and ":"; "\\server\share" for a network
// path; empty for a POSIX path or a relative one.
std::string PartieLecteur(const std::string& chemin);

// The drive part of `dossier` followed by the folder's own separator (its last one,
// "/" when it has none): "C:\" for C:\site\doc\, "/" for /site/doc/.
std::string RacineLocale(const std::string& dossier);

}  // namespace marbelune
