// Byte-level URI helpers both XML adapters share: percent escaping and unescaping, and the
// path a file: URI names, so that both parsers know local files by the same addresses.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace marbelune {

// A path's bytes as a URI path: "/" and unreserved characters kept, the rest escaped.
std::string EchapperChemin(std::string_view chemin);
// Escapes what can never stand in a URI (spaces, controls, non-ASCII bytes, "\"<>\\^`{|}"),
// leaving reserved characters and "%" escapes; with `pourcentsIsoles`, a "%" that does not
// begin a valid escape is escaped too.
std::string EchapperNonSurs(std::string_view adresse, bool pourcentsIsoles);
// Every valid "%XX" escape replaced by its byte; the rest kept as it is.
std::string DecoderPourcent(std::string_view texte);
// The address without its query and fragment.
std::string_view SansFragment(std::string_view adresse);
// The path a file: URI names, unescaped; none when it names a host other than localhost.
std::optional<std::string> CheminDeUriFichier(std::string_view uri);

}  // namespace marbelune
