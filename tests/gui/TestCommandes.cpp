// The commands around runs: the enabling rules before, during and after a run,
// the options, the open dialog, reload, Esc and closing, start-up over the command
// line, the parser chooser and the general error handler.
#include <sys/stat.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "BancFenetre.h"
#include "ServeurTest.h"
#include "TestsFenetre.h"
#include "validation/Erreur.h"
#include "xml/XmlParserRegistry.h"

namespace {

const QString kAnnule = QStringLiteral("---> Opération annulée par l'utilisateur <---");
const QString kUnValide = QStringLiteral("Le document est grammaticalement valide");
const QString kUnInvalide = QStringLiteral("Ce document est grammaticalement invalide");
const QString kDeuxValides = QStringLiteral("Les 2 documents sont grammaticalement valides");

// The order of these names fixes the character positions in the strings from Actifs and
// ActifsValidateur: for example "10111111" means Ouvrir enabled, Recharge disabled and every
// option and the parser chooser enabled.
const char* const kCommandes[] = {"BitBtnOuvrir",       "BitBtnRecharge",     "ComboBoxDomVendors",
                                  "CheckBoxDTDlocales", "CheckBoxSemantique", "CheckBoxRecursif",
                                  "CheckBoxLiensWeb",   "CheckBoxCache"};

// The enabled state of the commands and options, in the order of kCommandes.
QString Actifs(QWidget& w) {
  QString etat;
  // One character per control, '1' when enabled, so the result always has as many characters as
  // kCommandes has names.
  for (const char* nom : kCommandes) etat += Controle<QWidget>(w, nom)->isEnabled() ? u'1' : u'0';
  return etat;
}

// The check marks of DTD locales, Sémantique, Récursif, Liens http, Cache mémoire.
QString Coches(QWidget& w) {
  QString etat;
  for (const char* nom : {"CheckBoxDTDlocales", "CheckBoxSemantique", "CheckBoxRecursif",
                          "CheckBoxLiensWeb", "CheckBoxCache"}) {
    // Five characters, so "11110" reads as everything checked except Cache mémoire, and "10000" as
    // only DTD locales checked.
    etat += Controle<QCheckBox>(w, nom)->isChecked() ? u'1' : u'0';
  }
  return etat;
}

// The same, as the validator holds them (the window mirrors them).
QString ActifsValidateur(marbelune::TFormPrinc& w) {
  // Same order as kCommandes, so the string can be compared directly with Actifs to show that the
  // widgets and the validator's own record agree.
  const auto& e = w.Validateur().Controles();
  QString etat;
  for (const marbelune::EtatControle* c :
       {&e.BitBtnOuvrir, &e.BitBtnRecharge, &e.ComboBoxDomVendors, &e.CheckBoxDTDlocales,
        &e.CheckBoxSemantique, &e.CheckBoxRecursif, &e.CheckBoxLiensWeb, &e.CheckBoxCache}) {
    etat += c->actif ? u'1' : u'0';
  }
  return etat;
}

void Cliquer(QWidget& w, const char* nom) {
  // The left click lands at the widget's centre; a click on a disabled widget has no effect, which
  // optionsCochees relies on.
  QTest::mouseClick(Controle<QWidget>(w, nom), Qt::LeftButton);
}

// A run over `fichiers` through the open button, the dialog answered at once.
void Ouvrir(BancFenetre& banc, QWidget& w, const std::vector<std::string>& fichiers) {
  QStringList choisis;
  for (const std::string& f : fichiers) choisis.append(Q(f));
  // The list is captured by value because the hook stays set in the services after this function
  // returns and answers any later open as well.
  banc.services->surOuvrir = [choisis](QFileDialog&) { return choisis; };
  Cliquer(w, "BitBtnOuvrir");
}

class TestCommandes : public QObject {
  Q_OBJECT

 private slots:
  void etatsAutourDuRun_data() {
    QTest::addColumn<bool>("semantique");
    QTest::newRow("avec Sémantique") << true;
    QTest::newRow("sans Sémantique") << false;
  }

  // Each row starts from a fresh bench and window, so the starting state is the default one:
  // Recharge disabled until a first run.
  void etatsAutourDuRun() {
    QFETCH(bool, semantique);
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QCOMPARE(Actifs(*w), QStringLiteral("10111111"));
    if (semantique) {
      // Sémantique starts checked, so these two clicks check Récursif and Liens http without
      // changing which controls are enabled.
      Cliquer(*w, "CheckBoxRecursif");
      Cliquer(*w, "CheckBoxLiensWeb");
      QCOMPARE(Coches(*w), QStringLiteral("11110"));
      QCOMPARE(Actifs(*w), QStringLiteral("10111111"));
    } else {
      // Unchecking Sémantique disables the last three positions (Récursif, Liens http, Cache
      // mémoire), giving "10111000".
      Cliquer(*w, "CheckBoxSemantique");
      QCOMPARE(Coches(*w), QStringLiteral("10000"));
      QCOMPARE(Actifs(*w), QStringLiteral("10111000"));
    }

    QStringList pendant;
    // The hook runs during the run, possibly several times; each call records the enabled state
    // and appends " libre" when the validator reports itself free, so any such suffix fails the
    // comparison below.
    w->pendant = [&] {
      pendant.append(Actifs(*w) + (w->Validateur().Libre ? QStringLiteral(" libre") : QString()));
    };
    Ouvrir(banc, *w, {banc.Valide("a.xml"), banc.Valide("b.xml")});
    QVERIFY(!pendant.isEmpty());
    // Every recorded state must be all zeros with no " libre": every command and option is
    // disabled and the validator is busy for the whole run.
    for (const QString& etat : pendant) QCOMPARE(etat, QStringLiteral("00000000"));

    QVERIFY(Sortie(*w).contains(kDeuxValides));
    QVERIFY(w->Validateur().Libre);
    // Récursif and Liens http follow Sémantique; Cache mémoire is enabled anyway.
    QCOMPARE(Actifs(*w), semantique ? QStringLiteral("11111111") : QStringLiteral("11111001"));
    // The validator's record of enabled states must match the widgets after the run, not only the
    // widgets themselves.
    QCOMPARE(ActifsValidateur(*w), Actifs(*w));
    QCOMPARE(Coches(*w), semantique ? QStringLiteral("11110") : QStringLiteral("10000"));
  }

  void optionsCochees() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // A reference, so each check below reads the validator's state as it is after the preceding
    // clicks.
    const auto& etat = w->Validateur().Controles();
    Cliquer(*w, "CheckBoxRecursif");
    Cliquer(*w, "CheckBoxCache");
    QVERIFY(etat.CheckBoxRecursif.coche);
    QVERIFY(etat.CheckBoxCache.coche);
    QVERIFY(!etat.CheckBoxLiensWeb.coche);
    // DTD locales starts checked, so a single click unchecks it.
    Cliquer(*w, "CheckBoxDTDlocales");
    QVERIFY(!etat.CheckBoxDTDlocales.coche);

    // Unchecking Sémantique unchecks and disables the three dependent options.
    Cliquer(*w, "CheckBoxSemantique");
    QVERIFY(!etat.CheckBoxSemantique.coche);
    // "00000": DTD locales was already unchecked, and Récursif and Cache mémoire, checked above,
    // are cleared along with Sémantique.
    QCOMPARE(Coches(*w), QStringLiteral("00000"));
    QCOMPARE(Actifs(*w), QStringLiteral("10111000"));
    QCOMPARE(ActifsValidateur(*w), Actifs(*w));
    Cliquer(*w, "CheckBoxRecursif");  // disabled: no effect
    QVERIFY(!etat.CheckBoxRecursif.coche);

    // Checking it again enables them, still unchecked.
    Cliquer(*w, "CheckBoxSemantique");
    // "01000": only Sémantique comes back; the dependent options keep the cleared state they got
    // when it was unchecked.
    QCOMPARE(Coches(*w), QStringLiteral("01000"));
    QCOMPARE(Actifs(*w), QStringLiteral("10111111"));
    QVERIFY(!etat.CheckBoxRecursif.coche && !etat.CheckBoxCache.coche);
  }

  void dialogueOuvrir() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    const std::string a = banc.Valide("a.xml");
    const std::string b = banc.Valide("b.xml");

    QString titre;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filtres;
    QString filtreChoisi;
    QStringList filtresMontres;
    bool detailsCaches = false;
    bool natif = true;
    // The hook records the dialog's settings as the window configured them, then answers with b
    // before a to show that the selection order is kept.
    banc.services->surOuvrir = [&](QFileDialog& d) {
      titre = d.windowTitle();
      mode = d.fileMode();
      filtres = d.nameFilters();
      filtreChoisi = d.selectedNameFilter();
      detailsCaches = d.testOption(QFileDialog::HideNameFilterDetails);
      natif = !d.testOption(QFileDialog::DontUseNativeDialog);
      // The file-type combo exists only in Qt's own dialog, so this collects the texts the user
      // actually sees in the filter list.
      if (auto* types = d.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
        for (int i = 0; i < types->count(); ++i) filtresMontres.append(types->itemText(i));
      }
      return QStringList{Q(b), Q(a)};
    };
    Cliquer(*w, "BitBtnOuvrir");
    QCOMPARE(titre, QStringLiteral("Ouvrir un fichier XML à valider"));
    QCOMPARE(mode, QFileDialog::ExistingFiles);
    // Qt's own dialog, patterns hidden: each filter reads as its description exactly.
    QVERIFY(!natif);
    QVERIFY(detailsCaches);
    // Each filter ends with its patterns in parentheses; with HideNameFilterDetails set, Qt hides
    // that last group, so the descriptions that already carry patterns repeat them in order to
    // keep them visible.
    const QStringList attendus = {
        QStringLiteral("Fichiers XML (*.xml*) (*.xml*)"),
        QStringLiteral("Fichiers XHTML (*.xhtml*, *.htm*) (*.xhtml* *.htm*)"),
        QStringLiteral("Liste de fichiers XML (*.lst) (*.lst)"),
        QStringLiteral("Raccourci Internet (*.url) (*.url)"),
        QStringLiteral("Tous les fichiers reconnus (*.xml *.xsl *.rdf *.xhtml *.htm *.html *.lst *.url)"),
        QStringLiteral("Tous (*.*) (*.*)"),
    };
    QCOMPARE(filtres, attendus);
    const QStringList descriptions = {
        QStringLiteral("Fichiers XML (*.xml*)"),
        QStringLiteral("Fichiers XHTML (*.xhtml*, *.htm*)"),
        QStringLiteral("Liste de fichiers XML (*.lst)"),
        QStringLiteral("Raccourci Internet (*.url)"),
        QStringLiteral("Tous les fichiers reconnus"),
        QStringLiteral("Tous (*.*)"),
    };
    QCOMPARE(filtresMontres, descriptions);
    // The preselected filter is the fifth one, "Tous les fichiers reconnus", compared in its
    // displayed form.
    QCOMPARE(filtreChoisi, descriptions[4]);

    QCOMPARE(runs.count(), 1);
    QCOMPARE(Entrees(*w), (std::vector<std::string>{b, a}));
    QVERIFY(Sortie(*w).contains(kDeuxValides));
    // The address field shows every input in selection order, each followed by ';', for example
    // "<b>;<a>;" with the full paths.
    QCOMPARE(Controle<QLineEdit>(*w, "EditAdresse")->text(), Q(b + ";" + a + ";"));

    // Cancelled: nothing happens, the inputs of the last run stay.
    banc.services->surOuvrir = [](QFileDialog&) { return std::nullopt; };
    // EnCours is cleared first so the check at the end shows that a cancelled dialog does not mark
    // a run as in progress.
    w->Validateur().EnCours = false;
    Cliquer(*w, "BitBtnOuvrir");
    // dialogues counts each dialog shown: two opens, but only the first one produced a run.
    QCOMPARE(banc.services->dialogues, 2);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(Entrees(*w), (std::vector<std::string>{b, a}));
    QVERIFY(!w->Validateur().EnCours);
  }

  void recharge() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    // With the focus in the read-only memo, F5 and Enter go to the window's own handling rather
    // than to a button.
    Controle<QWidget>(*w, "MemoSortie")->setFocus();

    // Disabled before any run: neither F5 nor Enter does anything.
    Touche(*w, Qt::Key_F5);
    Touche(*w, Qt::Key_Return);
    // Any queued reaction to the two keys is delivered before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(runs.count(), 0);

    const std::string a = banc.Valide("a.xml");
    Ouvrir(banc, *w, {a});
    QCOMPARE(runs.count(), 1);
    QVERIFY(Sortie(*w).contains(kUnValide));

    // Each reload validates the same inputs again, as they are now.
    banc.Invalide("a.xml");
    Controle<QWidget>(*w, "MemoSortie")->setFocus();
    Touche(*w, Qt::Key_F5);
    QCOMPARE(runs.count(), 2);
    QVERIFY(Sortie(*w).contains(kUnInvalide));
    banc.Valide("a.xml");
    Touche(*w, Qt::Key_Return);
    QCOMPARE(runs.count(), 3);
    QVERIFY(Sortie(*w).contains(kUnValide));
    Cliquer(*w, "BitBtnRecharge");
    QCOMPARE(runs.count(), 4);
    QCOMPARE(Entrees(*w), std::vector<std::string>{a});
    // The Alt+R mnemonic from "&Recharge" is only delivered to the active window, and QTRY_COMPARE
    // waits because the run may start asynchronously.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    Touche(*w, Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(runs.count(), 5);

    // A focused "Ouvrir" takes Enter for itself.
    banc.services->surOuvrir = [](QFileDialog&) { return std::nullopt; };
    Controle<QWidget>(*w, "BitBtnOuvrir")->setFocus();
    Touche(*w, Qt::Key_Return);
    // The dialogue count goes from 1, the open at the top, to 2: Enter on the focused Ouvrir
    // button opened the dialog instead of reloading.
    QCOMPARE(banc.services->dialogues, 2);
    QCOMPARE(runs.count(), 5);
    // Alt+O is the mnemonic from "&Ouvrir...".
    Touche(*w, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(banc.services->dialogues, 3);
  }

  void echapSansRun() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // The flag is set although no run exists; Esc must still hide the window and leave the flag
    // cleared.
    w->Validateur().EnCours = true;
    Touche(*w, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->Validateur().EnCours);
  }

  void fermerSansRun() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // Same situation as echapSansRun, through a close request, which must be accepted.
    w->Validateur().EnCours = true;
    QVERIFY(w->close());
    QVERIFY(!w->Validateur().EnCours);
  }

  void annulerPendantRun_data() {
    QTest::addColumn<bool>("parEchap");
    QTest::newRow("Echap") << true;
    QTest::newRow("fermeture") << false;
  }

  // Esc or a close request during a run cancels it and keeps the window open; the
  // same command after the run closes it.
  void annulerPendantRun() {
    QFETCH(bool, parEchap);
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    bool fait = false;
    bool fermetureAcceptee = false;
    // fait makes only the first call act, so Esc or close is issued once, while the first of the
    // three documents is being handled.
    w->pendant = [&] {
      if (fait) return;
      fait = true;
      if (parEchap) {
        Touche(*w, Qt::Key_Escape);
      } else {
        fermetureAcceptee = w->close();
      }
    };
    Ouvrir(banc, *w, {banc.Valide("a.xml"), banc.Valide("b.xml"), banc.Valide("c.xml")});
    QVERIFY(fait);
    // A close request made during a run is refused, which keeps the window visible.
    QVERIFY(!fermetureAcceptee);
    QVERIFY(w->isVisible());
    const QString sortie = Sortie(*w);
    // The cancel line follows a single-document summary, not the two- or three-document one.
    QVERIFY(sortie.endsWith(kUnValide + u'\n' + kAnnule));
    QVERIFY(!w->Validateur().EnCours);
    QVERIFY(w->Validateur().Libre);

    // The hook is removed so that the second Esc or close arrives with no run going on.
    w->pendant = nullptr;
    if (parEchap) {
      Touche(*w, Qt::Key_Escape);
    } else {
      QVERIFY(w->close());
    }
    QVERIFY(!w->isVisible());
  }

  // A server that never answers: closing cancels the run, whose request is
  // abandoned, and the window can then be closed.
  void fermerPendantAttenteHttp() {
    std::mutex verrou;
    std::condition_variable signal;
    bool liberer = false;
    std::atomic<bool> recue{false};
    ServeurTest serveur;
    // The handler notes that the request arrived, then blocks for up to 30 seconds until liberer
    // is set; the predicate form of wait_for ignores spurious wake-ups.
    serveur.serveur.Get("/lent.xml", [&](const httplib::Request&, httplib::Response& reponse) {
      recue = true;
      std::unique_lock<std::mutex> attente(verrou);
      signal.wait_for(attente, std::chrono::seconds(30), [&] { return liberer; });
      reponse.set_content("<racine/>", "text/xml");
    });
    serveur.Demarrer();
    // The destructor releases the handler on every exit from the test, including an early return
    // from a failed QVERIFY; since it is declared after serveur, it runs before the server is
    // destroyed, and the handler is no longer waiting by then.
    struct Liberer {
      std::mutex& verrou;
      std::condition_variable& signal;
      bool& liberer;
      ~Liberer() {
        {
          // liberer is set under the mutex so that the handler's predicate cannot miss the change
          // between its check and its wait.
          std::lock_guard<std::mutex> garde(verrou);
          liberer = true;
        }
        signal.notify_all();
      }
    } liberation{verrou, signal, liberer};

    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    bool fermetureTentee = false;
    bool fermetureAcceptee = true;
    w->pendant = [&] {
      // The hook waits until the request has reached the server, so the close request arrives
      // while the run is waiting for the HTTP response; recue is atomic because it is written on
      // the server's thread.
      if (fermetureTentee || !recue) return;
      fermetureTentee = true;
      fermetureAcceptee = w->close();
    };
    QElapsedTimer duree;
    duree.start();
    Ouvrir(banc, *w, {serveur.Adresse("/lent.xml")});
    // Well under the handler's 30-second wait, so the cancelled run did not wait for the response.
    QVERIFY(duree.elapsed() < 20000);
    QVERIFY(fermetureTentee);
    QVERIFY(!fermetureAcceptee);
    QVERIFY(Sortie(*w).endsWith(kAnnule));
    QVERIFY(w->Validateur().Libre);
    QVERIFY(w->close());
  }

  void demarrageAvecArguments() {
    BancFenetre banc;
    const std::string a = banc.Valide("a.xml");
    const std::string b = banc.Valide("b.xml");
    // The window gets two inputs as if from the command line, but the timer must not start until
    // the window is shown.
    auto w = banc.Fenetre({a, b});
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(!timer->isActive());
    QElapsedTimer duree;
    duree.start();
    QVERIFY(Montrer(*w));
    QTRY_COMPARE(runs.count(), 1);
    // The run starts no earlier than about the 100 ms interval of Timer1, which apparence checks;
    // 90 ms leaves some room for timer precision.
    QVERIFY(duree.elapsed() >= 90);
    QVERIFY(!timer->isActive());
    QCOMPARE(Entrees(*w), (std::vector<std::string>{a, b}));
    QVERIFY(Sortie(*w).contains(kDeuxValides));
    QVERIFY(Controle<QWidget>(*w, "BitBtnRecharge")->isEnabled());
    // Another 250 ms with no second run shows that the single-shot timer does not fire again.
    QTest::qWait(250);
    QCOMPARE(runs.count(), 1);
  }

  void demarrageSansArguments() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    QVERIFY(Montrer(*w));
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    // Either the timer never started or it has already fired; the wait below goes past its 100 ms
    // interval, and no run, no output and a disabled Recharge still follow.
    QTRY_VERIFY(!timer->isActive());
    QTest::qWait(150);
    QCOMPARE(runs.count(), 0);
    QCOMPARE(Sortie(*w), QString());
    QVERIFY(!Controle<QWidget>(*w, "BitBtnRecharge")->isEnabled());
  }

  void analyseurGarde_data() {
    QTest::addColumn<int>("choix");
    const auto& analyseurs = marbelune::XmlParsers();
    // One row per registered parser, named after its description, so each choice is tested on its
    // own.
    for (std::size_t i = 0; i < analyseurs.size(); ++i) {
      QTest::newRow(analyseurs[i].description.c_str()) << static_cast<int>(i);
    }
  }

  // The parser picked by the user stays from run to run; the chooser cannot be
  // used during a run.
  void analyseurGarde() {
    QFETCH(int, choix);
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    auto* liste = Controle<QComboBox>(*w, "ComboBoxDomVendors");
    // End then Home puts the chooser at index 0 whatever its starting index; each Down then moves
    // one entry, ending on choix.
    QTest::keyClick(liste, Qt::Key_End);
    QTest::keyClick(liste, Qt::Key_Home);
    for (int i = 0; i < choix; ++i) QTest::keyClick(liste, Qt::Key_Down);
    QCOMPARE(liste->currentIndex(), choix);
    QCOMPARE(w->Validateur().Controles().analyseur, choix);

    QList<bool> listeActive;
    // The chooser's enabled state is recorded at each call during the run; every recorded value
    // must be false.
    w->pendant = [&] { listeActive.append(liste->isEnabled()); };
    Ouvrir(banc, *w, {banc.Valide("a.xml")});
    QVERIFY(!listeActive.isEmpty() && !listeActive.contains(true));
    QVERIFY(Sortie(*w).contains(kUnValide));
    QVERIFY(liste->isEnabled());
    QCOMPARE(liste->currentIndex(), choix);
    QCOMPARE(w->Validateur().Controles().analyseur, choix);
    // A reload must also keep the choice.
    Touche(*w, Qt::Key_F5);
    QCOMPARE(liste->currentIndex(), choix);
    QCOMPARE(w->Validateur().Controles().analyseur, choix);

    QTest::keyClick(liste, Qt::Key_Home);
    QCOMPARE(w->Validateur().Controles().analyseur, 0);
  }

  void erreurDUnGestionnaire() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // The hook throws instead of answering, so the exception leaves the click handler and reaches
    // the general error handler.
    banc.services->surOuvrir = [](QFileDialog&) -> std::optional<QStringList> {
      throw std::runtime_error("Échec du dialogue");
    };
    Cliquer(*w, "BitBtnOuvrir");
    QCOMPARE(banc.services->erreurs.size(), std::size_t{1});
    // Each recorded error is a (title, message) pair; the message is the exception's text
    // unchanged.
    QCOMPARE(banc.services->erreurs[0].first, QStringLiteral("Marbelune"));
    QCOMPARE(banc.services->erreurs[0].second, QStringLiteral("Échec du dialogue"));
    QVERIFY(w->Validateur().Libre);
    // After the error the window accepts a normal open and validates.
    Ouvrir(banc, *w, {banc.Valide("a.xml")});
    QVERIFY(Sortie(*w).contains(kUnValide));
  }

  // A list file that cannot be read ends its run with the general error handler;
  // the window is idle and usable afterwards.
  void erreurDUnRun() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    const std::string liste = banc.dossier.Chemin() + "liste.lst";
    // A named pipe stands in for the list file; mkfifo returns 0 on success.
    QCOMPARE(mkfifo(liste.c_str(), 0600), 0);
    Ouvrir(banc, *w, {liste});
    QCOMPARE(runs.count(), 1);
    QCOMPARE(banc.services->erreurs.size(), std::size_t{1});
    // The reported message names the list file.
    QVERIFY(banc.services->erreurs[0].second.contains(QStringLiteral("liste.lst")));
    auto& v = w->Validateur();
    QVERIFY(v.Libre);
    // The failed run leaves no trace, and every command, Recharge included, is enabled afterwards.
    QVERIFY(!v.Trace.has_value());
    QCOMPARE(Actifs(*w), QStringLiteral("11111111"));
    Ouvrir(banc, *w, {banc.Valide("a.xml")});
    QCOMPARE(runs.count(), 2);
    QVERIFY(Sortie(*w).contains(kUnValide));
  }

  // An error escaping the run in the middle of its documents.
  void erreurAuMilieuDuRun() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // The hook throws on its first call, so the error comes from inside the run, before it has
    // handled both documents.
    w->pendant = [] { throw marbelune::ErreurMarbelune("Panne du frontal"); };
    Ouvrir(banc, *w, {banc.Valide("a.xml"), banc.Valide("b.xml")});
    QCOMPARE(banc.services->erreurs.size(), std::size_t{1});
    QCOMPARE(banc.services->erreurs[0].second, QStringLiteral("Panne du frontal"));
    QVERIFY(w->Validateur().Libre);
    QCOMPARE(Actifs(*w), QStringLiteral("11111111"));
    w->pendant = nullptr;
    // With the hook removed, a reload validates both documents and adds no further error.
    Touche(*w, Qt::Key_F5);
    QVERIFY(Sortie(*w).contains(kDeuxValides));
    QCOMPARE(banc.services->erreurs.size(), std::size_t{1});
  }
};

}  // namespace

// Gives code outside this file a way to create the test class, which lives in an anonymous
// namespace.
std::unique_ptr<QObject> CreerTestCommandes() { return std::make_unique<TestCommandes>(); }

#include "TestCommandes.moc"
