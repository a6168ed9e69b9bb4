/*
 * Runs the console validator once. It first looks for --help or --version, then parses the
 * remaining arguments into Options and copies them onto the validator's controls. Next it queues
 * the inputs, runs one validation, and turns the run's summary into an exit status. Usage errors
 * go to the error stream with status 2, before any document is validated.
 */
#include "cli/Console.h"

#include "app/Projet.h"
#include "app/Validateur.h"
#include "cli/ConsoleFrontEnd.h"
#include "validation/Erreur.h"
#include "xml/XmlParserRegistry.h"

namespace marbelune {

namespace {

// Aide replaces the {analyseurs} mark with the list of registered parsers.
const char* const kAide =
    "Usage : marbelune-cli [options] document...\n"
    "Valide chaque document (fichier, adresse http://, liste .lst, raccourci .url)\n"
    "contre sa DTD, puis, avec la sémantique, vérifie langues, balises meta et liens.\n"
    "\n"
    "Options :\n"
    "  --dtd-locales        lit les DTD depuis le dossier « http » du programme\n"
    "                       (par défaut quand ce dossier existe)\n"
    "  --sans-dtd-locales   télécharge les DTD au lieu des copies locales\n"
    "  --semantique         vérifie la logique et les liens des fichiers (par défaut)\n"
    "  --sans-semantique    validation grammaticale seule\n"
    "  --recursif           valide aussi les documents liés (avec la sémantique)\n"
    "  --liens-http         vérifie les liens Web http:// (avec la sémantique)\n"
    "  --cache              garde en mémoire les documents liés analysés\n"
    "  --analyseur NOM      analyseur XML : {analyseurs}\n"
    "  --help               affiche cette aide\n"
    "  --version            affiche la version\n"
    "\n"
    "Codes de sortie : 0 tous les documents sont valides, 1 au moins un document\n"
    "est invalide, 2 erreur d'usage, 130 opération annulée (Ctrl-C).\n";

// Joins the parser descriptions with ", ", so parsers A and B give "A, B".
std::string ListeAnalyseurs() {
  std::string liste;
  for (const XmlParserEntry& analyseur : XmlParsers()) {
    if (!liste.empty()) liste += ", ";
    liste += analyseur.description;
  }
  return liste;
}

std::string Aide() {
  std::string aide = kAide;
  const std::string marque = "{analyseurs}";
  aide.replace(aide.find(marque), marque.size(), ListeAnalyseurs());
  return aide;
}

struct Options {
  // 1 comes from --dtd-locales and requires the local folder; 0 comes from --sans-dtd-locales and
  // unticks the box.
  int dtdLocales = -1;  // -1: the default of the window
  bool semantique = true;
  bool recursif = false;
  bool liensHttp = false;
  bool cache = false;
  std::string analyseur;
  std::vector<std::string> entrees;
};

// Raises ErreurMarbelune with the usage message.
Options LireOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool finDesOptions = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Empty arguments, a lone "-", anything not starting with a dash, and everything after "--"
    // are inputs, so "-- --cache" queues a document named "--cache". Later options override
    // earlier ones.
    if (finDesOptions || a.empty() || a[0] != '-' || a == "-") {
      options.entrees.push_back(a);
    } else if (a == "--") {
      finDesOptions = true;
    } else if (a == "--dtd-locales") {
      options.dtdLocales = 1;
    } else if (a == "--sans-dtd-locales") {
      options.dtdLocales = 0;
    } else if (a == "--semantique") {
      options.semantique = true;
    } else if (a == "--sans-semantique") {
      options.semantique = false;
    } else if (a == "--recursif") {
      options.recursif = true;
    } else if (a == "--liens-http") {
      options.liensHttp = true;
    } else if (a == "--cache") {
      options.cache = true;
    } else if (a == "--analyseur") {
      // Takes the next argument as the name even when it starts with a dash.
      if (i + 1 >= arguments.size()) throw ErreurMarbelune("L'option --analyseur attend un nom.");
      options.analyseur = arguments[++i];
    } else {
      throw ErreurMarbelune("Option inconnue : " + a);
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (!options.semantique && (options.recursif || options.liensHttp)) {
    throw ErreurMarbelune("Les options --recursif et --liens-http demandent la sémantique.");
  }
  return options;
}

}  // namespace

int ExecuterConsole(const std::vector<std::string>& arguments, std::ostream& sortie,
                    std::ostream& erreurs, const EnvironnementConsole& environnement) {
  // --help and --version win even beside bad options. The scan stops at "--" so that a document
  // named "--help" is still validated.
  for (const std::string& a : arguments) {
    if (a == "--") break;
    if (a == "--help") {
      sortie << Aide();
      return kSortieValide;
    }
    if (a == "--version") {
      sortie << kNomApplication << ' ' << kVersion << '\n';
      return kSortieValide;
    }
  }

  Options options;
  try {
    options = LireOptions(arguments);
  } catch (const ErreurMarbelune& erreur) {
    erreurs << "marbelune-cli : " << erreur.what() << "\n(--help pour l'aide)\n";
    return kSortieUsage;
  }
  if (options.entrees.empty()) {
    erreurs << "marbelune-cli : aucun document à valider.\n(--help pour l'aide)\n";
    return kSortieUsage;
  }

  // The cancel hook points at the validator's EnCours, so a Ctrl-C seen while events are processed
  // clears it.
  ConsoleFrontEnd frontEnd(sortie, environnement.progression);
  TValidateur validateur(frontEnd, environnement.cheminProgramme);
  frontEnd.SurAnnulation(environnement.annulationDemandee, &validateur.EnCours);
  EtatControles& controles = validateur.Controles();

  // An explicit --dtd-locales fails with status 2 when the controls report no local DTD folder.
  // Without the option the default stands silently.
  if (options.dtdLocales == 1 && controles.TagDTDlocales == 0) {
    erreurs << "marbelune-cli : le dossier des DTD locales est introuvable : "
            << validateur.DossierDTD << '\n';
    return kSortieUsage;
  }
  if (options.dtdLocales == 0) controles.CheckBoxDTDlocales.coche = false;
  // Semantics goes through the click handler, while the other boxes are ticked directly.
  controles.CheckBoxSemantiqueClick(options.semantique);
  controles.CheckBoxRecursif.coche = options.recursif;
  controles.CheckBoxLiensWeb.coche = options.liensHttp;
  controles.CheckBoxCache.coche = options.cache;
  if (!options.analyseur.empty()) {
    controles.analyseur = FindXmlParser(options.analyseur);
    // FindXmlParser gives a negative index for an unknown name, which ends with status 2.
    if (controles.analyseur < 0) {
      erreurs << "marbelune-cli : analyseur inconnu : " << options.analyseur
              << " (analyseurs : " << ListeAnalyseurs() << ")\n";
      return kSortieUsage;
    }
  }

  for (const std::string& entree : options.entrees) validateur.ListeEntrees.Ajouter(entree);
  try {
    validateur.ValiderListe(validateur.ListeEntrees);
  } catch (const std::exception& erreur) {
    erreurs << "marbelune-cli : " << erreur.what() << '\n';
    return kSortieInvalide;
  }
  const TValidateur::BilanRun& bilan = validateur.DernierBilan();
  // A cancelled run reports 130 even when some documents were found invalid.
  if (bilan.annule) return kSortieAnnule;
  return bilan.invalides > 0 ? kSortieInvalide : kSortieValide;
}

}  // namespace marbelune
