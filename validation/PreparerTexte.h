// Document text preparation: rewrites the first lines of a document's text so
// that the parser reads its DTD from the local copies and decodes it with the
// charset that the web server declared.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace marbelune {

// The remark made when the declared encoding differs from the server's charset:
// Prefixe D Milieu CharsetServeur Suffixe.
inline constexpr const char* RemarqueConflitPrefixe = "<?xml encoding=\"";
inline constexpr const char* RemarqueConflitMilieu = "\" : conflit avec le codage charset=\"";
inline constexpr const char* RemarqueConflitSuffixe = "\" déclaré par le serveur";

// The number of lines examined at the head of the text.
inline constexpr std::size_t LignesExaminees = 65;

// Lignes: the text, one line per item, rewritten in place. CharsetServeur: the
// server's charset as ExtraireCharset gives it, empty when none. Constats: where
// the encoding conflict is reported, or nullptr. DossierDTD: the local DTD folder
// with its final separator, put in place of the DOCTYPE's first "http://".
void PreparerTexte(std::vector<std::string>& Lignes, const std::string& CharsetServeur,
                   std::vector<std::string>* Constats, const std::string& DossierDTD);

}  // namespace marbelune
