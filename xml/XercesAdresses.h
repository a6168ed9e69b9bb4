// The addresses one Xerces parse knows its entities by: file:// URIs for local files and
// http:// addresses, resolved against each other with the rules of URI references.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marbelune::xerces {

// The lower-case scheme of an address ("http", "file"...); empty for a plain path.
std::string Schema(std::string_view adresse);
// Whether the address is a web one ("http://" in any letter case).
bool EstHttp(std::string_view adresse);

// The absolute file:// URI of a path (relative to the working folder), every byte
// outside the unreserved set escaped, so spaces, "+", "%" and UTF-8 survive.
std::string UriDeChemin(const std::string& chemin);
// The path a file: URI names, unescaped; none when it names another host.
std::optional<std::string> CheminDeUri(std::string_view uri);
// An address with spaces, controls, non-ASCII bytes and stray "%" escaped.
std::string AdresseEchappee(std::string_view adresse);

// `reference` resolved against `base` (an absolute URI); the reference alone when it
// is absolute or when `base` is empty.
std::string ConstruireAdresse(const std::string& reference, const std::string& base);

// `dossier` with its final "/".
std::string DossierAvecSeparateur(const std::string& dossier);
// The local copy of an http:// address in the DTD folder: the folder followed by the
// host and path, unescaped; none when the address climbs out of the folder.
std::optional<std::string> CheminCopieLocale(std::string_view adresse,
                                             const std::string& dossierDTD);
// The http:// address a path inside the DTD folder stands for (inverse of the above).
std::string AdresseDeCopieLocale(std::string_view chemin, const std::string& dossierDTD);

}  // namespace marbelune::xerces
