// The shape of every finding about one attribute: element name, a blank, attribute
// name, an equals sign, the value between double quotes, " : ", the message.
#pragma once

#include <string>

namespace marbelune {

// The value is written as the document holds it (UTF-8), untrimmed.
inline std::string LigneAttribut(const std::string& element, const std::string& attribut,
                                 const std::string& valeur, const std::string& message) {
  std::string ligne;
  ligne.reserve(element.size() + attribut.size() + valeur.size() + message.size() + 8);
  ligne += element;
  ligne += ' ';
  ligne += attribut;
  ligne += "=\"";
  ligne += valeur;
  ligne += "\" : ";
  ligne += message;
  return ligne;
}

}  // namespace marbelune
