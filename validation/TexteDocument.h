// A document read as bytes and parsed from memory with the local DTD copies: its
// lines are cut at the first NUL, prepared, joined with CR LF and parsed.
#pragma once

#include <string>
#include <vector>

#include "xml/XmlDocument.h"

namespace marbelune {

class TValidateur;

// The lines of a text: it ends at its first NUL byte, lines end at CR LF, CR or LF.
std::vector<std::string> LignesDuTexte(const std::string& octets);
// Every line followed by CR LF.
std::string JoindreLignes(const std::vector<std::string>& lignes);
// Prepares the lines of `octets` for the local DTD copies (remarks into `remarques`,
// which may be null) and has `document` parse them, `adresse` being their base.
void ChargerTextePrepare(const TValidateur& validateur, XmlDocument& document,
                         const std::string& octets, const std::string& charset,
                         std::vector<std::string>* remarques, const std::string& adresse);

}  // namespace marbelune
