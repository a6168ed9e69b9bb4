/*
 * Applies the rules for start-up, a run's start, a run's end and a click on "Sémantique" to plain
 * control states, which the front end then mirrors. DossierDTDTrouve must come before any
 * FinDeRun, because the TagDTDlocales value it sets decides whether "DTD locales" is enabled again
 * at each run's end.
 */
#include "app/EtatControles.h"

namespace marbelune {

void EtatControles::DossierDTDTrouve(bool trouve) {
  CheckBoxDTDlocales.coche = trouve;
  CheckBoxDTDlocales.actif = trouve;
  TagDTDlocales = trouve ? 1 : 0;
}

void EtatControles::DebutDeRun() {
  for (EtatControle* c : {&BitBtnOuvrir, &BitBtnRecharge, &ComboBoxDomVendors, &CheckBoxDTDlocales,
                          &CheckBoxSemantique, &CheckBoxRecursif, &CheckBoxLiensWeb, &CheckBoxCache}) {
    c->actif = false;
  }
}

void EtatControles::FinDeRun(bool entreesNonVides) {
  BitBtnOuvrir.actif = true;
  BitBtnRecharge.actif = entreesNonVides;
  ComboBoxDomVendors.actif = true;
  CheckBoxDTDlocales.actif = TagDTDlocales == 1;
  CheckBoxSemantique.actif = true;
  CheckBoxLiensWeb.actif = CheckBoxSemantique.coche;
  CheckBoxRecursif.actif = CheckBoxSemantique.coche;
  CheckBoxCache.actif = true;
}

void EtatControles::CheckBoxSemantiqueClick(bool coche) {
  CheckBoxSemantique.coche = coche;
  for (EtatControle* c : {&CheckBoxRecursif, &CheckBoxLiensWeb, &CheckBoxCache}) {
    if (coche) {
      c->actif = true;
    } else {
      // Unchecking also clears the dependent options, so they read false until the user checks
      // them again.
      c->coche = false;
      c->actif = false;
    }
  }
}

}  // namespace marbelune
