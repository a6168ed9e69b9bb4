// The DTDs one run has parsed, kept for the later documents that name them: each parser
// adapter keeps its own part here, alive as long as the run and its documents.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace marbelune {

class CacheDTD {
 public:
  // What one adapter keeps: its parsed DTDs and whatever it needs to reuse them.
  class Partie {
   public:
    virtual ~Partie() = default;
  };

  CacheDTD() = default;
  CacheDTD(const CacheDTD&) = delete;
  CacheDTD& operator=(const CacheDTD&) = delete;

  // The part of adapter `T`, made on first use.
  template <class T>
  T& PartieDe() {
    std::unique_ptr<Partie>& place = parties_[std::type_index(typeid(T))];
    if (place == nullptr) place = std::make_unique<T>();
    return static_cast<T&>(*place);
  }

 private:
  std::map<std::type_index, std::unique_ptr<Partie>> parties_;
};

// What tells that a file is still the one a DTD was parsed from.
struct EtatFichier {
  std::uint64_t peripherique = 0;
  std::uint64_t noeud = 0;
  std::int64_t taille = 0;
  std::int64_t modification = 0;  // nanoseconds

  bool operator==(const EtatFichier&) const = default;
};

inline std::optional<EtatFichier> LireEtatFichier(const std::string& chemin) {
  struct stat etat {};
  if (stat(chemin.c_str(), &etat) != 0) return std::nullopt;
  return EtatFichier{
      static_cast<std::uint64_t>(etat.st_dev), static_cast<std::uint64_t>(etat.st_ino),
      static_cast<std::int64_t>(etat.st_size),
      static_cast<std::int64_t>(etat.st_mtim.tv_sec) * 1000000000 + etat.st_mtim.tv_nsec};
}

// The files a DTD was made of (its modules and entity sets too), each as it was before it
// was read; what came over HTTP is kept for the run. A file changed since means a new parse.
class Dependances {
 public:
  // Taken before the file is read: a change during the read shows at the next check.
  void AjouterFichier(const std::string& chemin) {
    auto etat = LireEtatFichier(chemin);
    if (!etat) {
      complet_ = false;
      return;
    }
    fichiers_.emplace_back(chemin, *etat);
  }
  // A file whose state could not be taken leaves the DTD unfit for sharing.
  bool Complet() const { return complet_; }
  bool AJour() const {
    for (const auto& [chemin, etat] : fichiers_) {
      if (LireEtatFichier(chemin) != etat) return false;
    }
    return complet_;
  }

 private:
  std::vector<std::pair<std::string, EtatFichier>> fichiers_;
  bool complet_ = true;
};

namespace prologue {

inline bool Blanc(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline void SauterBlancs(std::string_view texte, std::size_t& i) {
  while (i < texte.size() && Blanc(texte[i])) ++i;
}

inline bool Lire(std::string_view texte, std::size_t& i, std::string_view mot) {
  if (texte.substr(i, mot.size()) != mot) return false;
  i += mot.size();
  return true;
}

// A quoted literal; false when it does not close.
inline bool SauterLitteral(std::string_view texte, std::size_t& i) {
  if (i >= texte.size() || (texte[i] != '"' && texte[i] != '\'')) return false;
  const std::size_t fin = texte.find(texte[i], i + 1);
  if (fin == std::string_view::npos) return false;
  i = fin + 1;
  return true;
}

inline char MinusculeAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Encodings whose bytes the scan reads as ASCII; a declaration of any other leaves the
// document unshared.
inline bool EncodageLisible(std::string_view nom) {
  std::string minuscules;
  for (char c : nom) minuscules += MinusculeAscii(c);
  static constexpr std::string_view kLisibles[] = {"utf-8", "utf8", "us-ascii", "ascii"};
  for (std::string_view lisible : kLisibles) {
    if (minuscules == lisible) return true;
  }
  return minuscules.starts_with("iso-8859-") || minuscules.starts_with("windows-125");
}

// The value of a pseudo-attribute of the XML declaration; none when absent or unreadable.
inline std::optional<std::string_view> Valeur(std::string_view declaration, std::string_view nom) {
  const std::size_t position = declaration.find(nom);
  if (position == std::string_view::npos) return std::nullopt;
  std::size_t i = position + nom.size();
  SauterBlancs(declaration, i);
  if (!Lire(declaration, i, "=")) return std::nullopt;
  SauterBlancs(declaration, i);
  const std::size_t debut = i;
  if (!SauterLitteral(declaration, i)) return std::nullopt;
  return declaration.substr(debut + 1, i - debut - 2);
}

}  // namespace prologue

// Whether a document may use a DTD parsed for another one: its DOCTYPE names an external
// subset, it has no internal subset and is not declared standalone. What the scan cannot
// read for sure (an encoding it does not know, an odd prolog) answers no: that document
// then parses its own DTD.
inline bool PeutPartagerSaDTD(std::string_view octets) {
  using namespace prologue;
  std::size_t i = 0;
  Lire(octets, i, "\xEF\xBB\xBF");
  if (octets.substr(i, 5) == "<?xml" && i + 5 < octets.size() && Blanc(octets[i + 5])) {
    const std::size_t fin = octets.find("?>", i);
    if (fin == std::string_view::npos) return false;
    const std::string_view declaration = octets.substr(i, fin - i);
    if (auto encodage = Valeur(declaration, "encoding"); encodage && !EncodageLisible(*encodage))
      return false;
    if (auto autonome = Valeur(declaration, "standalone"); autonome && *autonome != "no")
      return false;
    i = fin + 2;
  }
  for (;;) {
    SauterBlancs(octets, i);
    if (Lire(octets, i, "<!--")) {
      const std::size_t fin = octets.find("-->", i);
      if (fin == std::string_view::npos) return false;
      i = fin + 3;
    } else if (Lire(octets, i, "<?")) {
      const std::size_t fin = octets.find("?>", i);
      if (fin == std::string_view::npos) return false;
      i = fin + 2;
    } else {
      break;
    }
  }
  if (!Lire(octets, i, "<!DOCTYPE") || i >= octets.size() || !Blanc(octets[i])) return false;
  SauterBlancs(octets, i);
  const std::size_t nom = i;
  while (i < octets.size() && !Blanc(octets[i]) && octets[i] != '[' && octets[i] != '>') ++i;
  if (i == nom) return false;
  SauterBlancs(octets, i);
  if (Lire(octets, i, "PUBLIC")) {
    SauterBlancs(octets, i);
    if (!SauterLitteral(octets, i)) return false;
  } else if (!Lire(octets, i, "SYSTEM")) {
    return false;
  }
  SauterBlancs(octets, i);
  if (!SauterLitteral(octets, i)) return false;
  SauterBlancs(octets, i);
  return i < octets.size() && octets[i] == '>';
}

}  // namespace marbelune
