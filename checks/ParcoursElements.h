// The element walk shared by the XHTML and RDF checks: depth first, parent before
// children, children in document order, events processed at every element and the
// run's cancel flag read before every child; an explicit stack, so that the depth
// of a document never reaches the depth of the call stack.
#pragma once

#include <cstddef>
#include <vector>

#include "app/Validateur.h"
#include "xml/XmlDocument.h"

namespace marbelune {

// `Examiner(element)` makes the findings of one element and returns false when one
// of them fails. The result is false when any visited element failed.
template <class Examiner>
bool ParcourirElements(TValidateur& validateur, const XmlNode& racine, Examiner&& examiner) {
  if (racine.Type() != XmlNodeType::Element) return true;
  bool resultat = true;
  validateur.TraiterEvenements();
  if (!examiner(racine)) resultat = false;

  // One frame per open element: its children, taken once, and the next one to visit.
  struct Niveau {
    std::vector<XmlNode> enfants;
    std::size_t suivant = 0;
  };
  std::vector<Niveau> pile;
  pile.push_back(Niveau{racine.Children(), 0});
  while (!pile.empty()) {
    Niveau& niveau = pile.back();
    // A cleared flag ends this level's loop; the level above then finds it cleared too.
    if (niveau.suivant >= niveau.enfants.size() || !validateur.EnCours) {
      pile.pop_back();
      continue;
    }
    const XmlNode enfant = niveau.enfants[niveau.suivant++];
    if (enfant.Type() != XmlNodeType::Element) continue;
    validateur.TraiterEvenements();
    if (!examiner(enfant)) resultat = false;
    pile.push_back(Niveau{enfant.Children(), 0});
  }
  return resultat;
}

}  // namespace marbelune
