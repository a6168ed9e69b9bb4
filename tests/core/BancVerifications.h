// Test bench of the semantic checks: a validator over a recording front end, a site
// copied from the fixtures into a fresh temporary folder, the document under test
// parsed by the real parser with its summary prepared as document validation does,
// and an in-memory tree for shapes no parser accepts (very deep documents).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "FrontEndEnregistreur.h"
#include "app/Validateur.h"
#include "summaries/U_XHTMLresumes.h"
#include "validation/Erreur.h"
#include "validation/Utilitaires.h"
#include "xml/XmlDocument.h"

namespace banc {

namespace fs = std::filesystem;

// The advice texts of the language check.
inline const std::string kConseilPrincipal =
    "La langue devrait être notée en minuscules selon la norme ISO-639-2 si possible en "
    "alpha-2, comme fr, ou fr-FR";
inline const std::string kConseilPays =
    "La langue devrait si possible selon la RFC-1766 contenir un sous-code pays à la norme "
    "ISO-3166 si possible en alpha-2, comme fr-FR";
inline const std::string kConseilSousCode =
    "Le sous-code pays de la langue devrait être noté en majuscules selon la norme ISO-3166 si "
    "possible en alpha-2, comme fr-FR";

// The verdicts of link verification.
inline const std::string kAdresseInvalide = "Adresse invalide.";
inline const std::string kAncreIntrouvable = "Ancre introuvable.";
inline const std::string kLangueDifferente = "hreflang différent de la langue du document pointé.";
inline const std::string kInvalideSansRequete =
    "Erreur indéterminée. Le fichier pointé n'est pas en XHTML valide.";
inline const std::string kInvalideAvecRequete =
    "Le fichier pointé n'est pas en XHTML valide. Vérification de l'ancre impossible.";

inline const std::string kCRLF = "\r\n";

// The findings of the XHTML checks.
inline const std::string kH1 = "html : xml:lang non renseigné";
inline const std::string kH2 = "html : Conflit entre xml:lang et lang";
inline const std::string kH3 = "html xml:lang : ";
inline const std::string kM1 =
    "meta http-equiv : Cette balise devrait se trouver avant les autres balises contenant du "
    "texte, comme title";
inline const std::string kM2 = "meta http-equiv=\"content-language\" : Conflit avec meta language";
inline const std::string kM3 = "meta http-equiv=\"content-language\" : Conflit avec <?xml xml:lang";
inline const std::string kM4 =
    "meta http-equiv=\"content-type\" : Mettre un type MIME correct comme application/xhtml+xml";
inline const std::string kM5 =
    "meta http-equiv=\"content-type\" : La déclaration devrait commencer par exemple par "
    "text/xml; charset=";
inline const std::string kM6 = "meta http-equiv=\"content-type\" : Conflit avec <?xml encoding";
inline const std::string kM7 =
    "meta http-equiv=\"content-type\" : En l'abscence de <?xml encoding, le codage doit être "
    "UTF-8 ou UTF-16";
inline const std::string kM8 =
    "meta http-equiv=\"refresh\" : Une autre balise refresh est déjà présente";
inline const std::string kM9 =
    "meta http-equiv=\"refresh\" : Mettre une valeur de la forme \"10; url=adresse.html\"";
inline const std::string kM10 =
    "meta http-equiv=\"refresh\" : Commencer par un nombre de secondes valide comme \"10; "
    "adresse.html\"";
inline const std::string kM11 =
    "meta http-equiv=\"refresh\" : Mettre une valeur de la forme \"10; url=adresse.html";
inline const std::string kR2 = "meta http-equiv=\"refresh\" : ";
inline const std::string kM12 =
    "meta http-equiv : Language est un attribut pour meta name, utiliser content-language";
inline const std::string kM13 = "meta : Conflit entre http-equiv et name";
inline const std::string kM14 = "meta name=\"language\" : Conflit avec http-equiv content-language";
inline const std::string kM15 = "meta name=\"language\" : Conflit avec <?xml xml:lang";
inline const std::string kM16 =
    "meta name : content-language est un attribut pour meta http-equiv, utiliser language";
inline const std::string kIntrouvable = "Document introuvable";
inline const std::string kIdName = "Conflit entre id et name";
inline const std::string kTaille = "Les attributs width et height devraient être déclarés";

inline const std::string kDecl8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
inline const std::string kDeclIso = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>";
inline const std::string kDeclSans = "<?xml version=\"1.0\"?>";
inline const std::string kFrFR = "xml:lang=\"fr-FR\"";

inline std::string Refresh(const std::string& contenu) {
  return "<meta http-equiv=\"refresh\" content=\"" + contenu + "\"/>";
}
inline std::string ContentType(const std::string& contenu) {
  return "<meta http-equiv=\"content-type\" content=\"" + contenu + "\"/>";
}

inline std::string DocumentXHTML(const std::string& declaration, const std::string& attributsHtml,
                                 const std::string& attributsHead, const std::string& head,
                                 const std::string& body) {
  return declaration + "\n<html xmlns=\"http://www.w3.org/1999/xhtml\" " + attributsHtml +
         "><head" + attributsHead + ">" + head + "</head><body>" + body + "</body></html>\n";
}

inline std::string Corps(const std::string& body) {
  return DocumentXHTML(kDecl8, kFrFR, "", "<title>t</title>", body);
}

class BancVerifications : public ::testing::Test {
 protected:
  // Creates a fresh temporary folder for each test; mkdtemp replaces the XXXXXX in place, and on
  // failure ASSERT_NE ends SetUp before anything else uses the folder.
  void SetUp() override {
    std::string modele = (fs::temp_directory_path() / "marbelune-checks-XXXXXX").string();
    ASSERT_NE(::mkdtemp(modele.data()), nullptr);
    dossier_ = modele;
    site_ = dossier_ / "site";
    // Each test works on its own copy of the checks fixtures, so pages written by Preparer never
    // touch the fixtures and vanish with the folder.
    fs::copy(fs::path(MARBELUNE_FIXTURES) / "checks", site_, fs::copy_options::recursive);
    validateur_ = std::make_unique<marbelune::TValidateur>(
        frontEnd_, (dossier_ / "programme" / "marbelune").string());
    // Only the semantic check is on; local DTDs, recursion, web links and the cache are off, so
    // the tests exercise the checks alone.
    marbelune::EtatControles& controles = validateur_->Controles();
    controles.CheckBoxSemantique.coche = true;
    controles.CheckBoxDTDlocales.coche = false;
    controles.CheckBoxRecursif.coche = false;
    controles.CheckBoxLiensWeb.coche = false;
    controles.CheckBoxCache.coche = false;
    validateur_->EnCours = true;
    validateur_->Libre = false;
    // Trace is engaged empty here and in Recommencer; LignesDeTrace dereferences it, so it must be
    // engaged before that is called.
    validateur_->Trace.emplace();
    liste_ = std::make_unique<marbelune::TXHTMLResumeList>(*validateur_);
  }

  // The list goes before the validator it was built from, so it never outlives it; the error_code
  // keeps remove_all from throwing while the test is torn down.
  void TearDown() override {
    liste_.reset();
    validateur_.reset();
    std::error_code ignore;
    fs::remove_all(dossier_, ignore);
  }

  std::string CheminSite(const std::string& nom) const { return (site_ / nom).string(); }

  // A new run for the next case of a table: new summaries, no findings, empty trace.
  void Recommencer() {
    // Cleared first: the old summary belongs to the list replaced on the next line, so the pointer
    // would dangle.
    resume_ = nullptr;
    liste_ = std::make_unique<marbelune::TXHTMLResumeList>(*validateur_);
    constats_.clear();
    validateur_->Trace.emplace();
    validateur_->ListeAValider.Vider();
    validateur_->EnCours = true;
  }

  // Writes the document into the site, parses it, and prepares its summary as the
  // validation of a document does before its checks (examined and found, loaded).
  marbelune::TXHTMLResume& Preparer(const std::string& texte,
                                    const std::string& nom = "page.html") {
    // The normalised path serves as the file written, the validator's current file and the
    // summary's key in the list alike.
    chemin_ = marbelune::NormaliserChemin(CheminSite(nom));
    {
      // Binary and trunc write the text byte for byte and replace the page of an earlier case with
      // the same name; the block closes the stream before the parser reads the file.
      std::ofstream flux(chemin_, std::ios::binary | std::ios::trunc);
      flux << texte;
    }
    validateur_->FichierCourant = chemin_;
    validateur_->ListeAValider.Ajouter(chemin_);
    marbelune::TXHTMLResume& resume = liste_->Obtenir(chemin_);
    // The same flags document validation sets before its checks: examined and found.
    resume.Etat = marbelune::EtatExamine | marbelune::EtatTrouve;
    // The real parser comes from the validator, so the page is parsed as a run would parse it.
    resume.DocumentXML = validateur_->NouveauDocument();
    resume.DocumentXML->LoadFromFile(chemin_);
    resume_ = &resume;
    return resume;
  }

  // Valid only after Preparer since the last Recommencer; otherwise resume_ is null.
  marbelune::TXHTMLResume& Resume() { return *resume_; }

  // The folder and the name are split from chemin_, and findings collect in constats_, which only
  // Recommencer clears.
  bool VerifierXHTML() {
    return validateur_->VerifierXHTML(*resume_->DocumentXML, marbelune::ExtraireDossier(chemin_),
                                      marbelune::ExtraireNom(chemin_), *resume_, *liste_,
                                      constats_);
  }

  bool VerifierRDF(const std::string& prefixe) {
    return validateur_->VerifierRDF(*resume_->DocumentXML, prefixe,
                                    marbelune::ExtraireDossier(chemin_),
                                    marbelune::ExtraireNom(chemin_), *resume_, *liste_, constats_);
  }

  // Trace lines that contain `texte`.
  int LignesDeTrace(const std::string& texte) const {
    // Counts lines, not occurrences: with lines "a b a" and "c", LignesDeTrace("a") is 1.
    int n = 0;
    for (const std::string& ligne : *validateur_->Trace) {
      if (ligne.find(texte) != std::string::npos) ++n;
    }
    return n;
  }

  // Declared before validateur_, so it is destroyed after the validator built over it.
  FrontEndEnregistreur frontEnd_;
  fs::path dossier_;
  fs::path site_;
  std::string chemin_;
  std::unique_ptr<marbelune::TValidateur> validateur_;
  std::unique_ptr<marbelune::TXHTMLResumeList> liste_;
  marbelune::TXHTMLResume* resume_ = nullptr;
  marbelune::Constats constats_;
};

// A document held as plain nodes, for trees deeper than a parser accepts.
class ArbreEnMemoire : public marbelune::XmlDocument {
 public:
  // Children are kept as indices into noeuds_, so the links between nodes survive the vector's
  // growth.
  struct Noeud {
    marbelune::XmlNodeType type = marbelune::XmlNodeType::Element;
    std::string nom;
    std::vector<std::pair<std::string, std::string>> attributs;
    std::vector<std::size_t> enfants;
  };

  // A default environment: this document never loads anything, so it needs no HTTP client or DTD
  // cache.
  ArbreEnMemoire() : marbelune::XmlDocument(marbelune::XmlEnvironment{}) {}

  // Adds a node below `parent` (none for the root, which must come first); returns its index.
  std::size_t Ajouter(std::size_t parent, Noeud noeud) {
    // The first node added is the root at index 0 and its parent argument is ignored; every later
    // parent must be an index already returned.
    noeuds_.push_back(std::move(noeud));
    const std::size_t index = noeuds_.size() - 1;
    // Example: adding the root gives 0, Element(0, "body") gives 1 and lists it under the root,
    // Element(1, "div") gives 2 under body.
    if (index != 0) noeuds_[parent].enfants.push_back(index);
    return index;
  }
  std::size_t Element(std::size_t parent, const std::string& nom,
                      std::vector<std::pair<std::string, std::string>> attributs = {}) {
    return Ajouter(parent, Noeud{marbelune::XmlNodeType::Element, nom, std::move(attributs), {}});
  }
  // A text node carries only its type and the name "#text", with no content or attributes.
  void Texte(std::size_t parent) {
    Ajouter(parent, Noeud{marbelune::XmlNodeType::Text, "#text", {}, {}});
  }

  // The tree is built only through Ajouter; any path that tries to load this document ends in
  // ErreurMarbelune.
  void LoadFromFile(const std::string&) override {
    throw marbelune::ErreurMarbelune("document en mémoire");
  }
  void LoadFromXML(const std::string&, const std::string&) override {
    throw marbelune::ErreurMarbelune("document en mémoire");
  }
  // True once a root has been added, which DocumentElement needs since front() on an empty vector
  // is undefined.
  bool Active() const override { return !noeuds_.empty(); }
  void Close() override {}
  // The handles point into noeuds_, so the whole tree must be built before reading it: a later
  // Ajouter may move the nodes.
  marbelune::XmlNode DocumentElement() const override {
    return Wrap(const_cast<Noeud*>(&noeuds_.front()));
  }
  // The empty value is returned as the document's encoding, with no XML declaration behind it.
  std::string Encoding() const override { return ""; }

 protected:
  // Every void* here is a Noeud pointer handed to Wrap by DocumentElement or NodeChildren.
  marbelune::XmlNodeType NodeType(void* n) const override { return De(n).type; }
  std::string NodeName(void* n) const override { return De(n).nom; }
  // With a repeated name the first pair decides; unlike NodeAttribute, this tells an absent
  // attribute from an empty one.
  bool NodeHasAttribute(void* n, const std::string& nom) const override {
    for (const auto& attribut : De(n).attributs) {
      if (attribut.first == nom) return true;
    }
    return false;
  }
  // An absent attribute and an empty one both give "".
  std::string NodeAttribute(void* n, const std::string& nom) const override {
    for (const auto& attribut : De(n).attributs) {
      if (attribut.first == nom) return attribut.second;
    }
    return "";
  }
  // Pairs come back in the order given to Element, duplicates included.
  std::vector<std::pair<std::string, std::string>> NodeAttributes(void* n) const override {
    return De(n).attributs;
  }
  // Children come in the order they were added.
  std::vector<marbelune::XmlNode> NodeChildren(void* n) const override {
    std::vector<marbelune::XmlNode> enfants;
    for (std::size_t i : De(n).enfants) enfants.push_back(Wrap(const_cast<Noeud*>(&noeuds_[i])));
    return enfants;
  }

 private:
  // Turns a handle back into its node; it is valid only for pointers produced by this document's
  // Wrap calls.
  static const Noeud& De(void* n) { return *static_cast<const Noeud*>(n); }
  std::vector<Noeud> noeuds_;
};

}  // namespace banc
