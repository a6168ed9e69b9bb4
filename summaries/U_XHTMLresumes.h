// What one run learns about each address (existence, validity, anchors, language),
// one summary per address, so that each link target is examined and analysed once.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "validation/Utilitaires.h"
#include "xml/XmlDocument.h"

namespace marbelune {

class TValidateur;

inline constexpr std::uint8_t EtatExamine = 0x01;
inline constexpr std::uint8_t EtatAbsolu = 0x02;
inline constexpr std::uint8_t EtatDistant = 0x04;
inline constexpr std::uint8_t EtatTrouve = 0x08;
inline constexpr std::uint8_t EtatAnalyse = 0x10;
inline constexpr std::uint8_t EtatValide = 0x20;
inline constexpr std::uint8_t EtatLienCorrect = 0x40;
inline constexpr std::uint8_t EtatLangueDifferente = 0x80;

// Index file names tried for a local folder, in this order.
extern const std::vector<std::string> FichiersIndex;

class TXHTMLResume {
 public:
  explicit TXHTMLResume(TValidateur& validateur) : validateur_(validateur) {}

  // Releases `DocumentXML` and `Messages` and empties `MessageErreur`.
  void Alleger();
  // Examines and analyses the target once per run; returns `Etat`.
  std::uint8_t Charger(std::string Adresse, std::uint8_t VersDocument, bool AvecAncre,
                       std::uint8_t Absolu);

  std::set<std::string, InferieurSansCasse> Ancres;
  std::string Langue;
  std::uint8_t Etat = 0;
  std::string MessageErreur;
  // Remarks of the text preparation; absent (null) once lightened.
  std::unique_ptr<std::vector<std::string>> Messages = std::make_unique<std::vector<std::string>>();
  std::unique_ptr<XmlDocument> DocumentXML;

 private:
  void CollecterAncres(const XmlNode& noeud);
  void CollecterID(const XmlNode& noeud, const std::string& prefixe);
  TValidateur& validateur_;
};

class TXHTMLResumeList {
 public:
  explicit TXHTMLResumeList(TValidateur& validateur) : validateur_(validateur) {}

  // The summary filed under `Adresse` (case-insensitive), created when new.
  TXHTMLResume& Obtenir(const std::string& Adresse);
  // The verdict on one link: `Etat` of the target plus `EtatLienCorrect` and
  // `EtatLangueDifferente` as they apply.
  std::uint8_t VerifierCible(const std::string& Adresse, const std::string& Ancre,
                             std::uint8_t VersDocument, std::uint8_t Absolu,
                             const std::string& HrefLang);

  std::size_t Taille() const { return Resumes.size(); }

 private:
  std::map<std::string, std::unique_ptr<TXHTMLResume>, InferieurSansCasse> Resumes;
  TValidateur& validateur_;
};

// The extension of an address: from its last "." when no ":", "/" or backslash follows.
std::string ExtensionAdresse(const std::string& adresse);
// Carriage returns become blanks, line feeds are dropped.
std::string AplatirMessage(const std::string& texte);

}  // namespace marbelune
