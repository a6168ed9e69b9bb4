// An XML document whose tree is built in memory by a test, to walk shapes that a
// parser would refuse (a very deep tree, say).
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "xml/XmlDocument.h"

class ArbreMemoire : public marbelune::XmlDocument {
 public:
  struct Noeud {
    marbelune::XmlNodeType type = marbelune::XmlNodeType::Element;
    std::string nom;
    std::vector<std::pair<std::string, std::string>> attributs;
    std::vector<Noeud*> enfants;
  };

  ArbreMemoire() : XmlDocument(marbelune::XmlEnvironment{}) {}

  // Adds a node under parent, or as the root when parent is null; a later null call replaces the
  // root, and the earlier tree stays stored but unreachable.
  Noeud* Ajouter(Noeud* parent, const std::string& nom,
                 std::vector<std::pair<std::string, std::string>> attributs = {},
                 marbelune::XmlNodeType type = marbelune::XmlNodeType::Element) {
    // A deque keeps earlier elements in place on push_back, so the pointers held in enfants and
    // racine_ stay valid as the tree grows.
    noeuds_.push_back(Noeud{type, nom, std::move(attributs), {}});
    Noeud* noeud = &noeuds_.back();
    if (parent == nullptr) {
      racine_ = noeud;
    } else {
      parent->enfants.push_back(noeud);
    }
    return noeud;
  }

  // The tree comes only from Ajouter; loading and closing do nothing.
  void LoadFromFile(const std::string&) override {}
  void LoadFromXML(const std::string&, const std::string&) override {}
  // Active only once a root exists.
  bool Active() const override { return racine_ != nullptr; }
  void Close() override {}
  marbelune::XmlNode DocumentElement() const override { return Wrap(racine_); }
  std::string Encoding() const override { return {}; }

 protected:
  // Reads the opaque node handle as a Noeud; the handles this class wraps are its own Noeud
  // pointers.
  static const Noeud& De(void* noeud) { return *static_cast<const Noeud*>(noeud); }
  marbelune::XmlNodeType NodeType(void* noeud) const override { return De(noeud).type; }
  std::string NodeName(void* noeud) const override { return De(noeud).nom; }
  // Names match exactly; with a duplicated name the first pair is the one found.
  bool NodeHasAttribute(void* noeud, const std::string& nom) const override {
    for (const auto& [n, v] : De(noeud).attributs) {
      if (n == nom) return true;
    }
    return false;
  }
  std::string NodeAttribute(void* noeud, const std::string& nom) const override {
    for (const auto& [n, v] : De(noeud).attributs) {
      if (n == nom) return v;
    }
    // A missing attribute gives "", like an empty value; NodeHasAttribute tells the two apart.
    return {};
  }
  std::vector<std::pair<std::string, std::string>> NodeAttributes(void* noeud) const override {
    return De(noeud).attributs;
  }
  std::vector<marbelune::XmlNode> NodeChildren(void* noeud) const override {
    std::vector<marbelune::XmlNode> enfants;
    for (Noeud* enfant : De(noeud).enfants) enfants.push_back(Wrap(enfant));
    return enfants;
  }

 private:
  std::deque<Noeud> noeuds_;
  Noeud* racine_ = nullptr;
};
