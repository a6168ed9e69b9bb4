// Fuzz target for the text preparation: the first byte gives the length of the
// server's charset that follows it, the rest is the document's text, cut into lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/BancFuzz.h"
#include "validation/Fichiers.h"
#include "validation/PreparerTexte.h"
#include "validation/Utilitaires.h"

using namespace marbelune;

namespace {

const std::string kDossierDTD = "/prog/http/";
const std::string kMarqueOrdreOctets = "\xEF\xBB\xBF";

// The line with its first "http://", found ignoring letter case, put in the local folder.
std::string VersDossierLocal(const std::string& ligne) {
  const std::size_t p = MinusculesAscii(ligne).find("http://");
  if (p == std::string::npos) return ligne;
  std::string resultat = ligne;
  return resultat.replace(p, 7, kDossierDTD);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::string entree(reinterpret_cast<const char*>(donnees), taille);
  const std::size_t longueur = std::min<std::size_t>(donnees[0] % 64, taille - 1);
  // The callers pass the charset as ExtraireCharset gives it from a Content-Type.
  const std::string charset =
      longueur == 0 ? std::string() : ExtraireCharset("text/html; charset=" + entree.substr(1, longueur));
  const std::vector<std::string> origine = DecouperLignes(entree.substr(1 + longueur));

  std::vector<std::string> lignes = origine;
  std::vector<std::string> remarques = {"remarque antérieure"};
  PreparerTexte(lignes, charset, &remarques, kDossierDTD);

  // Without a remarks list the text comes out the same.
  std::vector<std::string> sansListe = origine;
  PreparerTexte(sansListe, charset, nullptr, kDossierDTD);
  VERIFIER(sansListe == lignes);

  // Remarks are appended, each one the encoding conflict with this charset.
  VERIFIER(!remarques.empty() && remarques.front() == "remarque antérieure");
  for (std::size_t i = 1; i < remarques.size(); ++i) {
    const std::string& r = remarques[i];
    VERIFIER(r.starts_with(RemarqueConflitPrefixe));
    VERIFIER(r.ends_with(std::string(RemarqueConflitMilieu) + charset + RemarqueConflitSuffixe));
  }

  if (charset.empty()) {
    // A local file: at most the DTD line changes, by its first web address only.
    VERIFIER(remarques.size() == 1);
    VERIFIER(lignes.size() == origine.size());
    std::size_t changees = 0;
    for (std::size_t i = 0; i < lignes.size(); ++i) {
      if (lignes[i] == origine[i]) continue;
      ++changees;
      VERIFIER(i < LignesExaminees);
      VERIFIER(lignes[i] == VersDossierLocal(origine[i]));
    }
    VERIFIER(changees <= 1);
    return 0;
  }

  // A declaration line is either rewritten in place or put at the top.
  const bool inseree = lignes.size() == origine.size() + 1;
  VERIFIER(inseree || lignes.size() == origine.size());
  const std::size_t decalage = inseree ? 1 : 0;
  if (inseree) {
    const bool marque = !origine.empty() && origine.front().starts_with(kMarqueOrdreOctets);
    VERIFIER(lignes.front() == (marque ? kMarqueOrdreOctets : "") +
                                   "<?xml version=\"1.0\" encoding=\"" + charset + "\"?>");
  } else {
    // The rewritten line names an encoding (a DTD rewrite on the same line may still
    // cut what follows it, so the charset itself is not looked for).
    bool nommee = false;
    for (const std::string& ligne : lignes) nommee = nommee || ligne.find("encoding=\"") != std::string::npos;
    VERIFIER(nommee);
  }
  // Only the first lines are examined.
  for (std::size_t i = LignesExaminees; i < origine.size(); ++i) VERIFIER(lignes[i + decalage] == origine[i]);
  return 0;
}
