// The main window: its start-up, its handlers and the front end of the validator
// on real controls. Everything runs on the user-interface thread.
#include "app/U_princ.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/Projet.h"
#include "app/Validateur.h"
#include "app/gui_Depots.h"
#include "app/gui_Icone.h"
#include "app/gui_ServicesBureau.h"
#include "validation/Fichiers.h"
#include "xml/XmlParserRegistry.h"

namespace marbelune {
namespace {

// Delay of the single-shot tick that runs a pending URL drop or the command line's inputs.
constexpr int kIntervalleTimer1 = 100;      // ms
// Shortest gap between two event passes when nothing visible changed.
constexpr qint64 kIntervalleEvenements = 5;  // ms
// Joined to the program's folder, after a trailing '/' has been made sure of.
constexpr const char* kDossierDTD = "http/";
constexpr const char* kErreurInconnue = "Erreur inconnue";

// The open dialog: title, and its filters in order (description, patterns).
constexpr const char* kTitreOuvrir = "Ouvrir un fichier XML à valider";
struct Filtre {
  const char* description;
  const char* motifs;
};
constexpr Filtre kFiltres[] = {
    {"Fichiers XML (*.xml*)", "*.xml*"},
    {"Fichiers XHTML (*.xhtml*, *.htm*)", "*.xhtml* *.htm*"},
    {"Liste de fichiers XML (*.lst)", "*.lst"},
    {"Raccourci Internet (*.url)", "*.url"},
    {"Tous les fichiers reconnus", "*.xml *.xsl *.rdf *.xhtml *.htm *.html *.lst *.url"},
    {"Tous (*.*)", "*.*"},
};
// Index into kFiltres of the filter selected when the dialog opens: "Tous les fichiers reconnus".
constexpr int kFiltreInitial = 4;

// Qt reads a filter's patterns from its last parentheses and, with the details
// hidden, shows what comes before them: the description exactly.
QStringList FiltresDialogue() {
  // The first entry gives "Fichiers XML (*.xml*) (*.xml*)": the trailing group supplies the
  // patterns, and the description before it is what is shown.
  QStringList filtres;
  for (const Filtre& f : kFiltres) {
    filtres.append(QString::fromUtf8(f.description) + QStringLiteral(" (") +
                   QString::fromUtf8(f.motifs) + QStringLiteral(")"));
  }
  return filtres;
}

// The core's strings are UTF-8 and are converted for display.
QString Texte(const std::string& utf8) { return QString::fromStdString(utf8); }

}  // namespace

// An exception escaping a handler is shown in an error box instead of reaching Qt's event loop. An
// exception of any other type gets the generic message.
template <class Action>
void TFormPrinc::Proteger(Action&& action) {
  try {
    std::forward<Action>(action)();
  } catch (const std::exception& erreur) {
    ErreurGenerale(QString::fromUtf8(erreur.what()));
  } catch (...) {
    ErreurGenerale(QString::fromUtf8(kErreurInconnue));
  }
}

// The order matters. The controls, the timer and the drop target exist before FormCreate fills the
// parser combo and registers the drop target. The validator exists before RelierControles connects
// the handlers that use it.
TFormPrinc::TFormPrinc(std::vector<std::string> arguments, const std::string& cheminProgramme,
                       std::unique_ptr<TServicesBureau> services, QWidget* parent)
    : QWidget(parent),
      arguments_(std::move(arguments)),
      cheminProgramme_(cheminProgramme),
      services_(services ? std::move(services) : std::make_unique<TServicesBureau>()) {
  PreparerFenetre(*this);
  setWindowIcon(IconeMarbelune());
  controles_ = CreerControles(*this);
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName(QStringLiteral("Timer1"));
  Timer1_->setInterval(kIntervalleTimer1);
  // Single-shot: a tick restarts the timer only while the window is busy.
  Timer1_->setSingleShot(true);
  DropURLTarget1_ = new TDropURLTarget(this);
  FormCreate();
  RelierControles();
}

TFormPrinc::~TFormPrinc() { FormDestroy(); }

void TFormPrinc::FormCreate() {
  // The validator's constructor has already set DossierDTD and the folder flag. The lines below
  // set them again from the same folder, this time adding a '/' when the folder lacks one.
  validateur_ = std::make_unique<TValidateur>(*this, cheminProgramme_);
  TValidateur& v = *validateur_;
  v.DepotEnAttente = false;

  // Files dropped from the file manager: anywhere on the window (the fields let
  // their drops through to it) and on the report pane, through its drop target.
  setAcceptDrops(true);
  DropURLTarget1_->Enregistrer(*controles_.MemoSortie);
  DropURLTarget1_->Enregistrer(*controles_.MemoSortie->viewport());

  // The combo items follow the registry's order, so a combo index is the registry position that
  // analyseur holds.
  const auto& analyseurs = XmlParsers();
  for (const XmlParserEntry& analyseur : analyseurs) {
    controles_.ComboBoxDomVendors->addItem(Texte(analyseur.description));
  }

  std::string dossier = v.DossierProgramme();
  if (!dossier.empty() && dossier.back() != '/') dossier += '/';
  v.DossierDTD = dossier + kDossierDTD;
  v.Controles().DossierDTDTrouve(DossierExiste(v.DossierDTD));

  v.FichierCourant.clear();
  v.ListeEntrees.Vider();
  v.ListeAValider.Vider();
  v.Libre = true;
  // Copies the initial state into the widgets, including the selected parser.
  ControlesModifies(v.Controles());
}

void TFormPrinc::RelierControles() {
  const TControles& c = controles_;
  connect(Timer1_, &QTimer::timeout, this, &TFormPrinc::Timer1Timer);
  connect(c.BitBtnOuvrir, &QPushButton::clicked, this, &TFormPrinc::BitBtnOuvrirClick);
  connect(c.BitBtnRecharge, &QPushButton::clicked, this, &TFormPrinc::BitBtnRechargeClick);
  connect(c.CheckBoxSemantique, &QCheckBox::clicked, this, &TFormPrinc::CheckBoxSemantiqueClick);
  // The other options only record the user's choice in the validator.
  const std::pair<QCheckBox*, EtatControle EtatControles::*> options[] = {
      {c.CheckBoxDTDlocales, &EtatControles::CheckBoxDTDlocales},
      {c.CheckBoxRecursif, &EtatControles::CheckBoxRecursif},
      {c.CheckBoxLiensWeb, &EtatControles::CheckBoxLiensWeb},
      {c.CheckBoxCache, &EtatControles::CheckBoxCache},
  };
  for (const auto& [boite, controle] : options) {
    connect(boite, &QCheckBox::clicked, this,
            [this, controle = controle](bool coche) { MajCoche(controle, coche); });
  }
  // activated fires only on a user's choice, not on the setCurrentIndex in ControlesModifies, so
  // mirroring the state does not feed back into it.
  connect(c.ComboBoxDomVendors, &QComboBox::activated, this,
          &TFormPrinc::ComboBoxDomVendorsChange);
  // Clicks on the label are caught in eventFilter.
  c.LabelSite->installEventFilter(this);

  // Drops on the report pane are refused while a run is active or about to start.
  DropURLTarget1_->Accepte = [this] { return !Occupe(); };
  DropURLTarget1_->OnEnter = [this] { DropURLTarget1Enter(); };
  DropURLTarget1_->OnLeave = [this] { DropURLTarget1Leave(); };
  DropURLTarget1_->OnDrop = [this] { DropURLTarget1Drop(); };
  // Files dropped on the pane take the same path as files dropped on the window.
  DropURLTarget1_->OnDropFiles = [this](const QStringList& fichiers) { AppMessage(fichiers); };
}

void TFormPrinc::FormDestroy() {
  // Removes the key filter that showEvent installed on the native window.
  if (windowHandle() != nullptr) windowHandle()->removeEventFilter(this);
  // Stopped first, so that no tick reaches a validator that has been released.
  Timer1_->stop();
  validateur_->ListeEntrees.Vider();
  validateur_->ListeAValider.Vider();
  validateur_.reset();
}

// ---------------------------------------------------------------- runs

bool TFormPrinc::Occupe() const { return !validateur_->Libre || depotFichiersPrevu_; }

void TFormPrinc::LancerValidation() {
  TValidateur& v = *validateur_;
  // A start attempted from an event processed during a run is ignored.
  if (!v.Libre) return;
  try {
    v.ValiderListe(v.ListeEntrees);
  } catch (...) {
    RetablirApresErreur();
    emit RunTermine();
    throw;
  }
  emit RunTermine();
}

// A run that failed before its closing steps must still leave the window idle
// and usable, with the commands as a run's end sets them.
void TFormPrinc::RetablirApresErreur() {
  TValidateur& v = *validateur_;
  // There is nothing to restore when Libre is already true.
  if (v.Libre) return;
  // Discards the failed run's trace; from here on, AjouterTrace ignores new lines.
  v.Trace.reset();
  // Recharge stays enabled only when there are inputs to run again.
  v.Controles().FinDeRun(!v.ListeEntrees.Vide());
  ControlesModifies(v.Controles());
  AfficherFichierCourant(std::string());
  AfficherProgression(0, 0);
  // Libre is set last, so Occupe stays true until the window has been restored.
  v.Libre = true;
}

void TFormPrinc::ErreurGenerale(const QString& texte) {
  QString message = texte;
  // The message box gets plain LF line breaks.
  message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  services_->AfficherErreur(this, QString::fromUtf8(kNomApplication), message);
}

// ---------------------------------------------------------------- handlers

void TFormPrinc::FormShow() {
  // Lets the window paint before the first tick can start a run.
  QCoreApplication::processEvents();
  Timer1_->start();
}

void TFormPrinc::Timer1Timer() {
  Proteger([this] {
    Timer1_->stop();
    TValidateur& v = *validateur_;
    // A file drop's run may hold the window: the tick comes back after it.
    if (Occupe()) {
      Timer1_->start();
      return;
    }
    if (v.DepotEnAttente) {
      // The guard clears DepotEnAttente even when the run throws, so the same drop is not taken as
      // pending again.
      struct Effacer {
        bool& depot;
        ~Effacer() { depot = false; }
      } effacer{v.DepotEnAttente};
      LancerValidation();
    } else if (!arguments_.empty()) {
      for (const std::string& argument : arguments_) v.ListeEntrees.Ajouter(argument);
      LancerValidation();
    }
  });
}

void TFormPrinc::BitBtnOuvrirClick() {
  Proteger([this] {
    if (Occupe()) return;
    QFileDialog OpenDialog1(this, QString::fromUtf8(kTitreOuvrir));
    OpenDialog1.setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1.setFileMode(QFileDialog::ExistingFiles);
    // Qt's own dialog: the desktop's dialogs cut a filter's description at its
    // first parenthesis, and these descriptions must read exactly.
    OpenDialog1.setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filtres = FiltresDialogue();
    OpenDialog1.setNameFilters(filtres);
    // Preselects "Tous les fichiers reconnus" (index 4).
    OpenDialog1.selectNameFilter(filtres[kFiltreInitial]);
    OpenDialog1.setSizeGripEnabled(true);
    // Without an answer, the inputs stay as they were and nothing runs.
    const std::optional<QStringList> choisis = services_->OuvrirFichiers(OpenDialog1);
    // A run may have started from the timer while the dialog was open.
    if (!choisis || Occupe()) return;
    TValidateur& v = *validateur_;
    // The chosen files replace the previous inputs. A name that repeats another, ignoring ASCII
    // case, is kept once.
    v.ListeEntrees.Vider();
    for (const QString& fichier : *choisis) v.ListeEntrees.Ajouter(fichier.toStdString());
    LancerValidation();
  });
}

void TFormPrinc::BitBtnRechargeClick() {
  Proteger([this] {
    // Runs ListeEntrees as the last command left it, so this repeats the previous run. It is
    // refused while the button is disabled.
    if (Occupe() || !controles_.BitBtnRecharge->isEnabled()) return;
    LancerValidation();
  });
}

void TFormPrinc::AppMessage(const QStringList& fichiers) {
  Proteger([&] {
    if (Occupe()) return;
    TValidateur& v = *validateur_;
    // The dropped files replace the previous inputs.
    v.ListeEntrees.Vider();
    for (const QString& fichier : fichiers) v.ListeEntrees.Ajouter(CouperNomDepose(fichier));
    // The run starts as soon as the drop has been answered, so that the file
    // manager is not kept waiting for the whole run.
    depotFichiersPrevu_ = true;
    QMetaObject::invokeMethod(this, &TFormPrinc::DemarrerDepotFichiers, Qt::QueuedConnection);
  });
}

void TFormPrinc::DemarrerDepotFichiers() {
  Proteger([this] {
    // Cleared before the run, so that during it only Libre keeps Occupe true, and the flag is
    // cleared even if the run throws.
    depotFichiersPrevu_ = false;
    LancerValidation();
  });
}

void TFormPrinc::DropURLTarget1Enter() {
  // During a run these fields show its progress, so hovering does not overwrite them.
  if (!validateur_->Libre) return;
  // Previews the dragged link's address and title before it is dropped.
  AfficherAdresse(DropURLTarget1_->URL.toStdString());
  AfficherFichierCourant(DropURLTarget1_->Title.toStdString());
}

void TFormPrinc::DropURLTarget1Leave() {
  if (!validateur_->Libre) return;
  AfficherAdresse(std::string());
  AfficherFichierCourant(std::string());
}

void TFormPrinc::DropURLTarget1Drop() {
  Proteger([this] {
    if (Occupe()) return;
    TValidateur& v = *validateur_;
    // Unlike file drops, URL drops are run by the timer's tick, which comes about 100 ms later.
    v.DepotEnAttente = true;
    v.ListeEntrees.Vider();
    for (const QString& adresse : DropURLTarget1_->URLs) v.ListeEntrees.Ajouter(adresse.toStdString());
    // Emptied so that the next drop's list starts empty.
    DropURLTarget1_->URLs.clear();
    // Recharge is enabled at once, because ListeEntrees now holds inputs.
    v.Controles().BitBtnRecharge.actif = true;
    ControlesModifies(v.Controles());
    Timer1_->start();
  });
}

void TFormPrinc::CheckBoxSemantiqueClick() {
  Proteger([this] {
    EtatControles& etat = validateur_->Controles();
    // The new state is read from the widget. The rules may then clear and disable the dependent
    // options, and ControlesModifies shows the result.
    etat.CheckBoxSemantiqueClick(controles_.CheckBoxSemantique->isChecked());
    ControlesModifies(etat);
  });
}

// Only records the tick; no enabling rule is applied.
void TFormPrinc::MajCoche(EtatControle EtatControles::*controle, bool coche) {
  (validateur_->Controles().*controle).coche = coche;
}

void TFormPrinc::ComboBoxDomVendorsChange() {
  const int choix = controles_.ComboBoxDomVendors->currentIndex();
  // A value of -1 (no selection) or an index past the registry leaves the previous choice in
  // place.
  if (choix >= 0 && choix < static_cast<int>(XmlParsers().size())) {
    validateur_->Controles().analyseur = choix;
  }
}

void TFormPrinc::LabelSiteClick() {
  Proteger([this] {
    // Concatenates the site, the download path and the query into one address.
    services_->OuvrirPage(QUrl(QString::fromUtf8(kAdresseSite) +
                               QString::fromUtf8(kCheminTelechargement) +
                               QString::fromUtf8(kRequeteTelechargement)));
  });
}

void TFormPrinc::FormKeyDown(int touche) {
  Proteger([&] {
    TValidateur& v = *validateur_;
    if (touche == Qt::Key_Escape) {
      // Esc cancels a run through EnCours, which the HTTP client's waits read. Between runs, Esc
      // closes the window.
      v.EnCours = false;
      if (v.Libre) close();
    } else if (touche == Qt::Key_F5) {
      // F5 repeats the last run only while Recharge is enabled.
      if (controles_.BitBtnRecharge->isEnabled()) BitBtnRechargeClick();
    }
  });
}

bool TFormPrinc::FormCloseQuery() {
  TValidateur& v = *validateur_;
  // A close requested during a run cancels the run but refuses the close. Once the run has set
  // Libre, a new request succeeds.
  v.EnCours = false;
  return v.Libre;
}

// Enter presses the window's default button, unless the focused button takes it.
void TFormPrinc::TouchePourBoutonParDefaut(const QKeyEvent& touche) {
  if (touche.key() != Qt::Key_Return && touche.key() != Qt::Key_Enter) return;
  // Any modifier other than the keypad flag, such as Shift+Enter, leaves the key alone.
  if (touche.modifiers() & ~Qt::KeypadModifier) return;
  const auto* bouton = qobject_cast<const QPushButton*>(QApplication::focusWidget());
  // An auto-default button that has focus handles Enter itself, so pressing Recharge as well would
  // act twice.
  if (bouton != nullptr && bouton->autoDefault()) return;
  // click() does nothing on a disabled button, so Enter is ignored while Recharge is disabled.
  controles_.BitBtnRecharge->click();
}

// ---------------------------------------------------------------- window events

void TFormPrinc::showEvent(QShowEvent* evenement) {
  QWidget::showEvent(evenement);
  // Key preview: the window's own surface sees every key before any control.
  if (!touchesSurveillees_ && windowHandle() != nullptr) {
    windowHandle()->installEventFilter(this);
    touchesSurveillees_ = true;
  }
  // Spontaneous shows, such as a restore by the window system, do not restart the start-up tick.
  if (!evenement->spontaneous()) FormShow();
}

void TFormPrinc::closeEvent(QCloseEvent* evenement) {
  if (FormCloseQuery()) {
    evenement->accept();
  } else {
    evenement->ignore();
  }
}

void TFormPrinc::resizeEvent(QResizeEvent* evenement) {
  QWidget::resizeEvent(evenement);
  EtirerControles(controles_, size());
}

void TFormPrinc::dragEnterEvent(QDragEnterEvent* evenement) {
  // Enter and move apply the same test, so the cursor is right from the first moment.
  dragMoveEvent(evenement);
}

void TFormPrinc::dragMoveEvent(QDragMoveEvent* evenement) {
  const TContenuDepot contenu = AnalyserDepot(evenement->mimeData());
  // Anything other than a list of files is refused here.
  if (contenu.genre == TContenuDepot::Genre::Fichiers && !Occupe()) {
    evenement->acceptProposedAction();
  } else {
    evenement->ignore();
  }
}

void TFormPrinc::dropEvent(QDropEvent* evenement) {
  const TContenuDepot contenu = AnalyserDepot(evenement->mimeData());
  // Checked again at drop time, because a run may have started since the last move.
  if (contenu.genre != TContenuDepot::Genre::Fichiers || Occupe()) {
    evenement->ignore();
    return;
  }
  evenement->acceptProposedAction();
  AppMessage(contenu.elements);
}

bool TFormPrinc::eventFilter(QObject* objet, QEvent* evenement) {
  // Key presses on the native window arrive here before the focused widget gets them.
  if (objet == windowHandle() && evenement->type() == QEvent::KeyPress) {
    const auto* touche = static_cast<QKeyEvent*>(evenement);
    FormKeyDown(touche->key());
    TouchePourBoutonParDefaut(*touche);
    return false;  // the focused control still gets the key
  }
  if (objet == controles_.LabelSite && evenement->type() == QEvent::MouseButtonRelease) {
    const auto* souris = static_cast<QMouseEvent*>(evenement);
    if (souris->button() == Qt::LeftButton &&
        controles_.LabelSite->rect().contains(souris->position().toPoint())) {
      LabelSiteClick();
    }
  }
  return QWidget::eventFilter(objet, evenement);
}

// ---------------------------------------------------------------- front end

void TFormPrinc::AjouterLigne(const std::string& texte) {
  // Every visible change sets this flag, so the next TraiterEvenements paints at once.
  affichageModifie_ = true;
  QString lignes = Texte(texte);
  // CR LF is replaced first and a lone CR after, so "a\r\nb" gives one break, not two.
  lignes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lignes.replace(QChar(u'\r'), QChar(u'\n'));
  controles_.MemoSortie->appendPlainText(lignes);
}

void TFormPrinc::ViderSortie() {
  affichageModifie_ = true;
  controles_.MemoSortie->clear();
}

void TFormPrinc::AfficherAdresse(const std::string& texte) {
  affichageModifie_ = true;
  controles_.EditAdresse->setText(Texte(texte));
  // Shows the start of a long path rather than its end.
  controles_.EditAdresse->setCursorPosition(0);
}

void TFormPrinc::AfficherFichierCourant(const std::string& texte) {
  affichageModifie_ = true;
  controles_.EditFichierCourant->setText(Texte(texte));
  controles_.EditFichierCourant->setCursorPosition(0);
}

void TFormPrinc::AfficherProgression(int position, int maximum) {
  affichageModifie_ = true;
  // A range of 0 would turn the bar into a busy indicator.
  const int borne = std::max(1, maximum);
  controles_.ProgressBar1->setRange(0, borne);
  // For example, position 7 with maximum 0 gives range 0..1 and value 1.
  controles_.ProgressBar1->setValue(std::clamp(position, 0, borne));
}

// Node walks call this for every element, and each processing costs microseconds:
// events are processed at once after a visible change, otherwise every few ms.
void TFormPrinc::TraiterEvenements() {
  // Skips only when nothing has changed and the last pass was under 5 ms ago. The first call
  // always processes, because the timer is not yet valid.
  if (!affichageModifie_ && dernierTraitement_.isValid() &&
      dernierTraitement_.elapsed() < kIntervalleEvenements) {
    return;
  }
  affichageModifie_ = false;
  dernierTraitement_.start();
  // Esc or a close processed here may clear EnCours in the middle of a run.
  QCoreApplication::processEvents();
}

void TFormPrinc::Bip() { QApplication::beep(); }

void TFormPrinc::ControlesModifies(const EtatControles& etat) {
  affichageModifie_ = true;
  const TControles& c = controles_;
  c.BitBtnOuvrir->setEnabled(etat.BitBtnOuvrir.actif);
  c.BitBtnRecharge->setEnabled(etat.BitBtnRecharge.actif);
  c.ComboBoxDomVendors->setEnabled(etat.ComboBoxDomVendors.actif);
  // An analyseur outside the combo, such as -1, clears the selection instead of choosing an item.
  const bool choixConnu = etat.analyseur >= 0 && etat.analyseur < c.ComboBoxDomVendors->count();
  c.ComboBoxDomVendors->setCurrentIndex(choixConnu ? etat.analyseur : -1);
  const std::pair<QCheckBox*, const EtatControle*> options[] = {
      {c.CheckBoxDTDlocales, &etat.CheckBoxDTDlocales}, {c.CheckBoxSemantique, &etat.CheckBoxSemantique},
      {c.CheckBoxRecursif, &etat.CheckBoxRecursif},     {c.CheckBoxLiensWeb, &etat.CheckBoxLiensWeb},
      {c.CheckBoxCache, &etat.CheckBoxCache},
  };
  for (const auto& [boite, controle] : options) {
    // setChecked does not emit clicked, so mirroring never calls MajCoche back.
    boite->setEnabled(controle->actif);
    boite->setChecked(controle->coche);
  }
}

}  // namespace marbelune
