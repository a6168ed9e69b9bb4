// Document text preparation: the DOCTYPE rewrite to the local DTD folder and the
// XML declaration made to name the server's charset.
#include "validation/PreparerTexte.h"

#include "validation/Utilitaires.h"

namespace marbelune {

namespace {

// Comment markers are looked for line by line. A line that opens a comment without closing it
// skips the following lines until one contains "-->".
const std::string DebutCommentaire = "<!--";
const std::string FinCommentaire = "-->";
const std::string DebutDeclaration = "<?xml ";  // the blank keeps xml-stylesheet out
const std::string AttributEncodage = "encoding=\"";
const std::string DebutDoctype = "<!DOCTYPE ";
const std::string AdresseWeb = "http://";
// The UTF-8 byte order mark. It is moved in front of an inserted declaration so that it stays the
// text's first bytes.
const std::string MarqueOrdreOctets = "\xEF\xBB\xBF";

bool Contient(const std::string& texte, const std::string& motif) {
  return texte.find(motif) != std::string::npos;
}

// ASCII lower-casing keeps every byte in place, so positions found in the
// lower-cased copy hold in the original.
std::string RemplacerPremiereAdresseWeb(const std::string& texte, const std::string& DossierDTD) {
  const std::size_t position = MinusculesAscii(texte).find(AdresseWeb);
  if (position == std::string::npos) return texte;
  std::string resultat = texte;
  resultat.replace(position, AdresseWeb.size(), DossierDTD);
  return resultat;
}

std::string Declaration(const std::string& CharsetServeur) {
  return "<?xml version=\"1.0\" encoding=\"" + CharsetServeur + "\"?>";
}

}  // namespace

void PreparerTexte(std::vector<std::string>& Lignes, const std::string& CharsetServeur,
                   std::vector<std::string>* Constats, const std::string& DossierDTD) {
  bool dansCommentaire = false;
  bool declarationReecrite = false;
  bool doctypeVu = false;

  // At most LignesExaminees (65) lines are scanned. A declaration or DOCTYPE further down is left
  // as it is.
  const std::size_t nombre = Lignes.size() < LignesExaminees ? Lignes.size() : LignesExaminees;
  for (std::size_t i = 0; i < nombre; ++i) {
    std::string T = Lignes[i];

    if (dansCommentaire) {
      if (Contient(T, FinCommentaire)) dansCommentaire = false;
      continue;
    }
    // A line that holds any part of a comment is skipped whole, even if it also holds a
    // declaration or DOCTYPE.
    if (Contient(T, DebutCommentaire)) {
      if (!Contient(T, FinCommentaire)) dansCommentaire = true;
      continue;
    }

    if (!CharsetServeur.empty() && Contient(T, DebutDeclaration)) {
      // The line written back is this lower-cased copy, so the whole declaration ends up in small
      // letters.
      T = MinusculesAscii(T);
      const std::size_t encodage = T.find(AttributEncodage);
      if (encodage != std::string::npos) {
        const std::size_t finAttribut = encodage + AttributEncodage.size();
        const std::string R = T.substr(finAttribut);
        // Example: with encoding="iso-8859-1" and a server charset of UTF-8, D is iso-8859-1. The
        // line becomes encoding="UTF-8" followed by the rest of the line, and a conflict remark is
        // recorded.
        T = T.substr(0, finAttribut) + CharsetServeur;
        const std::size_t guillemet = R.find('"');
        // With no closing quote on the line, nothing is written back and the declaration does not
        // count as rewritten, so a new one is inserted at the top.
        if (guillemet != std::string::npos) {
          const std::string D = R.substr(0, guillemet);
          if (Constats != nullptr && !EgalSansCasse(D, CharsetServeur)) {
            Constats->push_back(RemarqueConflitPrefixe + D + RemarqueConflitMilieu +
                                CharsetServeur + RemarqueConflitSuffixe);
          }
          Lignes[i] = T + R.substr(guillemet);
          declarationReecrite = true;
        }
      }
    }

    // doctypeVu stays set across lines, so a DOCTYPE split over several lines is rewritten on its
    // first line that contains '>'.
    if (Contient(T, DebutDoctype)) doctypeVu = true;

    if (doctypeVu) {
      // An internal subset may declare what the local copy lacks: leave it all alone.
      if (Contient(T, "[")) break;
      if (Contient(T, ">")) {
        Lignes[i] = RemplacerPremiereAdresseWeb(T, DossierDTD);
        break;
      }
    }
  }

  // When no declaration was rewritten, one that names the server's charset becomes the first line,
  // carrying any byte order mark in front of it.
  if (!CharsetServeur.empty() && !declarationReecrite) {
    std::string marque;
    if (!Lignes.empty() && CommencePar(Lignes.front(), MarqueOrdreOctets)) {
      Lignes.front().erase(0, MarqueOrdreOctets.size());
      marque = MarqueOrdreOctets;
    }
    Lignes.insert(Lignes.begin(), marque + Declaration(CharsetServeur));
  }
}

}  // namespace marbelune
