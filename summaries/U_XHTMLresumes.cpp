// The summary list of a run and the verdict on one link.
#include "summaries/U_XHTMLresumes.h"

namespace marbelune {

const std::vector<std::string> FichiersIndex = {
    "index.html",    "index.htm",     "default.htm", "default.html",
    "index.fr.html", "index.en.html", "index.html.fr", "index.html.en",
    "index.php",     "index.shtml",   "default.asp", "index.asp"};

void TXHTMLResume::Alleger() {
  // Anchors, language and state stay, so later link verdicts on this target are still answered;
  // Messages becomes null, not an empty list.
  DocumentXML.reset();
  Messages.reset();
  MessageErreur.clear();
}

TXHTMLResume& TXHTMLResumeList::Obtenir(const std::string& Adresse) {
  auto trouve = Resumes.find(Adresse);
  if (trouve == Resumes.end()) {
    // The first request for an address creates its summary; addresses compare without case, so
    // "Page.html" and "page.html" share one summary and one examination.
    trouve = Resumes.emplace(Adresse, std::make_unique<TXHTMLResume>(validateur_)).first;
  }
  return *trouve->second;
}

std::uint8_t TXHTMLResumeList::VerifierCible(const std::string& Adresse, const std::string& Ancre,
                                             std::uint8_t VersDocument, std::uint8_t Absolu,
                                             const std::string& HrefLang) {
  TXHTMLResume& S = Obtenir(Adresse);
  std::uint8_t E = S.Charger(Adresse, VersDocument, !Ancre.empty(), Absolu);
  if ((E & EtatTrouve) == 0) return E;
  // Anchors are checked only on relative targets, which must have been analysed and hold the
  // anchor, otherwise E goes back without EtatLienCorrect.
  if (Absolu == 0 && !Ancre.empty()) {
    if ((E & EtatAnalyse) == 0) return E;
    if (S.Ancres.find(Ancre) == S.Ancres.end()) return E;
  }
  E |= EtatLienCorrect;
  // Flagged only when both languages are known and differ exactly; "fr" against "FR" counts as
  // different.
  if (!HrefLang.empty() && !S.Langue.empty() && HrefLang != S.Langue) E |= EtatLangueDifferente;
  return E;
}

std::string ExtensionAdresse(const std::string& adresse) {
  const std::size_t position = adresse.find_last_of(".:/\\");
  // For example "a.b/page" stops at "/", giving ""; "doc.tar.gz" gives ".gz".
  if (position == std::string::npos || adresse[position] != '.') return "";
  return adresse.substr(position);
}

std::string AplatirMessage(const std::string& texte) {
  std::string resultat;
  resultat.reserve(texte.size());
  for (char c : texte) {
    if (c == '\r') {
      resultat += ' ';
    } else if (c != '\n') {
      resultat += c;
    }
  }
  return resultat;
}

}  // namespace marbelune
