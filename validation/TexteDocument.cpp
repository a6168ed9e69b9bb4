// A document's bytes turned into prepared lines and parsed from memory, the same
// for a validated document and for a link target.
#include "validation/TexteDocument.h"

#include "app/Validateur.h"
#include "validation/Fichiers.h"

namespace marbelune {

namespace {

const std::string kFinDeLigne = "\r\n";

}  // namespace

std::vector<std::string> LignesDuTexte(const std::string& octets) {
  const std::size_t nul = octets.find('\0');
  if (nul == std::string::npos) return DecouperLignes(octets);
  return DecouperLignes(octets.substr(0, nul));
}

std::string JoindreLignes(const std::vector<std::string>& lignes) {
  std::size_t taille = 0;
  for (const std::string& ligne : lignes) taille += ligne.size() + kFinDeLigne.size();
  std::string texte;
  texte.reserve(taille);
  for (const std::string& ligne : lignes) {
    texte += ligne;
    texte += kFinDeLigne;
  }
  return texte;
}

void ChargerTextePrepare(const TValidateur& validateur, XmlDocument& document,
                         const std::string& octets, const std::string& charset,
                         std::vector<std::string>* remarques, const std::string& adresse) {
  std::vector<std::string> lignes = LignesDuTexte(octets);
  validateur.PreparerTexte(lignes, charset, remarques);
  document.LoadFromXML(JoindreLignes(lignes), adresse);
}

}  // namespace marbelune
