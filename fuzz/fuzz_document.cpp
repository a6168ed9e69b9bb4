// Fuzz target for a whole run: the input is a document of the fixture site, validated
// by ValiderListe with "Sémantique" on, once with each registered parser. "Liens http"
// is off and the process has no network, so nothing is ever fetched. An input of odd
// length is validated with "Cache mémoire" on, so both lifetimes of parsed targets run.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "app/ListeSansDoublons.h"
#include "app/Validateur.h"
#include "fuzz/BancFuzz.h"
#include "xml/XmlParserRegistry.h"

using namespace marbelune;

namespace {

const std::string kValide = "Le document est grammaticalement valide";
const std::string kInvalide = "Ce document est grammaticalement invalide";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  const std::string chemin = banc_fuzz::Site() + "document.html";
  {
    std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
    flux.write(reinterpret_cast<const char*>(donnees), static_cast<std::streamsize>(taille));
    VERIFIER(flux.good());
  }

  for (std::size_t i = 0; i < XmlParsers().size(); ++i) {
    banc_fuzz::FrontEndMuet frontEnd;
    TValidateur validateur(frontEnd, banc_fuzz::CheminProgramme());
    EtatControles& c = validateur.Controles();
    VERIFIER(c.TagDTDlocales == 1);
    c.analyseur = static_cast<int>(i);
    c.CheckBoxDTDlocales.coche = true;
    c.CheckBoxSemantique.coche = true;
    c.CheckBoxRecursif.coche = false;
    c.CheckBoxLiensWeb.coche = false;
    c.CheckBoxCache.coche = taille % 2 == 1;

    ListeSansDoublons entrees;
    entrees.Ajouter(chemin);
    validateur.ValiderListe(entrees);

    // One document, counted valid or invalid, and the run's summary line last.
    VERIFIER(validateur.DernierBilan().valides == 1);
    VERIFIER(!validateur.DernierBilan().annule);
    VERIFIER(frontEnd.derniereLigne == (validateur.DernierBilan().invalides == 0 ? kValide : kInvalide));
    VERIFIER(validateur.Libre && validateur.ListeAValider.Vide());
  }
  return 0;
}
