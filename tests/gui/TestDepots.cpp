// Drops on the window: files from the file manager anywhere (the run starts at
// once), links on the report pane (the run starts on the next tick), and what
// happens to drops while a run is active.
#include <QSignalSpy>

#include "BancFenetre.h"
#include "ServeurTest.h"
#include "TestsFenetre.h"
#include "app/gui_Depots.h"

namespace {

// The report's verdicts for one and for two valid documents. Tests look for them with contains, so
// other report text around them does not affect a check.
const QString kUnValide = QStringLiteral("Le document est grammaticalement valide");
const QString kDeuxValides = QStringLiteral("Les 2 documents sont grammaticalement valides");

// The window's tick timer, found by object name. Tests wait for it to stop before dropping, so
// that a tick cannot start a run of its own.
QTimer* Timer1(QWidget& w) { return w.findChild<QTimer*>(QStringLiteral("Timer1")); }

QString Adresse(QWidget& w) { return Controle<QLineEdit>(w, "EditAdresse")->text(); }
QString FichierCourant(QWidget& w) { return Controle<QLineEdit>(w, "EditFichierCourant")->text(); }

class TestDepots : public QObject {
  Q_OBJECT

 private slots:
  // One row per drop target: the window's own background and five of its controls, each named by
  // object name.
  void fichiersPartout_data() {
    QTest::addColumn<QString>("zone");
    QTest::newRow("fenêtre") << QStringLiteral("FormPrinc");
    QTest::newRow("EditAdresse") << QStringLiteral("EditAdresse");
    QTest::newRow("MemoSortie") << QStringLiteral("MemoSortie");
    QTest::newRow("EditFichierCourant") << QStringLiteral("EditFichierCourant");
    QTest::newRow("CheckBoxCache") << QStringLiteral("CheckBoxCache");
    QTest::newRow("ProgressBar1") << QStringLiteral("ProgressBar1");
  }

  // Files from the file manager, in the drop's order, validated as soon as the
  // drop has been answered: no timer.
  void fichiersPartout() {
    QFETCH(QString, zone);
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // Waits for the tick to stop, so the spy below counts only the run that the drop starts.
    QTRY_VERIFY(!Timer1(*w)->isActive());
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    // Created as b then a, so the expected order {b, a} differs from name order and shows that the
    // drop's own order is kept.
    const std::string b = banc.Valide("b.xml");
    const std::string a = banc.Valide("a.xml");
    // The window itself gets a fixed point, and the next check confirms no child lies there, so
    // the drop lands on the background. Every other zone gets its control's centre.
    const QPoint ou = zone == u"FormPrinc" ? QPoint(20, 90) : Centre(*w, zone.toLatin1().constData());
    QVERIFY(w->childAt(ou) == nullptr || zone != u"FormPrinc");
    // true completes the drop. With false the drag only passes over and leaves, as the link test
    // shows.
    const ResultatGlisser r = Glisser(*w, ou, MimeFichiers({Q(b), Q(a)}), true);
    QVERIFY(r.accepte);
    // When Glisser returns, no run has finished and no timer is armed. One processEvents then
    // finishes exactly one run.
    QCOMPARE(runs.count(), 0);
    QVERIFY(!Timer1(*w)->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(runs.count(), 1);
    QCOMPARE(Entrees(*w), (std::vector<std::string>{b, a}));
    QVERIFY(Sortie(*w).contains(kDeuxValides));
    // A file drop never stays pending, unlike a link drop.
    QVERIFY(!w->Validateur().DepotEnAttente);
  }

  // Each dropped name is cut to 255 characters. The ASCII path and the path of 300 'é' both keep
  // their first 255 characters, which is 510 UTF-8 bytes for the accented one. The short path is
  // left whole.
  void nomsCoupes() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    const QString ascii = QStringLiteral("/tmp/") + QString(300, u'n') + QStringLiteral(".xml");
    const QString accents = QStringLiteral("/tmp/") + QString(300, u'é') + QStringLiteral(".xml");
    const QString court = Q(banc.Valide("court.xml"));
    QVERIFY(Glisser(*w, Centre(*w, "EditAdresse"), MimeFichiers({ascii, accents, court}), true).accepte);
    // The long paths name no existing file. The run still ends with the validator free and a
    // report written.
    QTRY_VERIFY(w->Validateur().Libre && !Sortie(*w).isEmpty());
    QCOMPARE(Entrees(*w), (std::vector<std::string>{ascii.left(255).toStdString(),
                                                     accents.left(255).toStdString(),
                                                     court.toStdString()}));
    // The cut counts code points, not UTF-16 units. 255 'x' plus an emoji loses the emoji, while
    // 254 'x' plus the emoji is 255 code points and keeps the emoji's four UTF-8 bytes.
    QCOMPARE(marbelune::CouperNomDepose(QString(255, u'x') + QStringLiteral("\U0001F600")),
             std::string(255, 'x'));
    QCOMPARE(marbelune::CouperNomDepose(QString(254, u'x') + QStringLiteral("\U0001F600z")),
             std::string(254, 'x') + "\xF0\x9F\x98\x80");
  }

  // A thousand missing files in one drop, then one more path. Each is reported as invalid rather
  // than refused, and the validator is free again afterwards.
  void milleFichiersEtUnDossier() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QStringList fichiers;
    // Paths under the test folder that were never created, numbered so that all thousand stay
    // distinct.
    for (int i = 0; i < 1000; ++i) fichiers.append(Q(banc.dossier.Chemin()) + QStringLiteral("absent%1.xml").arg(i));
    QVERIFY(Glisser(*w, Centre(*w, "MemoSortie"), MimeFichiers(fichiers), true).accepte);
    // Up to a minute for the whole list. The count in the summary shows that no entry was skipped.
    QTRY_VERIFY_WITH_TIMEOUT(
        Sortie(*w).contains(QStringLiteral("Il y a 1000 documents grammaticalement invalides sur 1000")),
        60000);
    QCOMPARE(Entrees(*w).size(), std::size_t{1000});

    const QString dossier = Q(banc.dossier.Chemin() + "prog");
    QVERIFY(Glisser(*w, Centre(*w, "MemoSortie"), MimeFichiers({dossier}), true).accepte);
    QTRY_VERIFY(Sortie(*w).contains(QStringLiteral("Ce document est grammaticalement invalide")));
    QVERIFY(w->Validateur().Libre);
  }

  // A link: address and title shown during the drag, emptied when it leaves; the
  // drop enables reload at once and the run follows on the next tick.
  void lien() {
    ServeurTest serveur;
    // Serves a minimal well-formed document with no DOCTYPE, so the run ends with the one-valid
    // verdict.
    serveur.serveur.Get("/page.xml", [](const httplib::Request&, httplib::Response& reponse) {
      reponse.set_content("<?xml version=\"1.0\"?>\n<racine/>\n", "text/xml");
    });
    serveur.Demarrer();
    const QString adresse = Q(serveur.Adresse("/page.xml"));

    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QTRY_VERIFY(!Timer1(*w)->isActive());
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    const QPoint memo = Centre(*w, "MemoSortie");

    QString adresseVue, titreVu;
    // false: the drag hovers and leaves. The callback runs while it hovers and captures what the
    // two fields show at that moment.
    ResultatGlisser r = Glisser(*w, memo, MimeLien(adresse, QStringLiteral("Ma page")), false, [&] {
      adresseVue = Adresse(*w);
      titreVu = FichierCourant(*w);
    });
    QVERIFY(r.accepte);
    QCOMPARE(r.action, Qt::LinkAction);
    QCOMPARE(adresseVue, adresse);
    QCOMPARE(titreVu, QStringLiteral("Ma page"));
    // Once the drag leaves, both fields are empty again, so the preview is never left behind.
    QCOMPARE(Adresse(*w), QString());
    QCOMPARE(FichierCourant(*w), QString());

    // Without a title from the source, the address stands for it.
    Glisser(*w, memo, MimeLien(adresse), false, [&] { titreVu = FichierCourant(*w); });
    QCOMPARE(titreVu, adresse);

    r = Glisser(*w, memo, MimeLien(adresse, QStringLiteral("Ma page")), true);
    QVERIFY(r.accepte);
    QCOMPARE(r.action, Qt::LinkAction);
    // Unlike a file drop, a link drop only marks the drop as pending, enables reload and arms the
    // timer. No run has finished yet.
    QVERIFY(w->Validateur().DepotEnAttente);
    QVERIFY(Controle<QWidget>(*w, "BitBtnRecharge")->isEnabled());
    QVERIFY(Timer1(*w)->isActive());
    QCOMPARE(Entrees(*w), std::vector<std::string>{adresse.toStdString()});
    QCOMPARE(Adresse(*w), adresse);
    QCOMPARE(runs.count(), 0);
    // The tick performs the run and clears the pending mark.
    QTRY_COMPARE(runs.count(), 1);
    QVERIFY(!w->Validateur().DepotEnAttente);
    QVERIFY(Sortie(*w).contains(kUnValide));
    // After the run, the address field lists the entry followed by ';'.
    QCOMPARE(Adresse(*w), adresse + u';');
    // The server saw at least one GET, so the document was fetched over HTTP.
    QCOMPARE(serveur.Requetes("GET /page.xml") > 0, true);
  }

  // Links belong to the report pane only; a text that is not a link is no drop.
  void horsDeLaZoneOuPasUnLien() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QTRY_VERIFY(!Timer1(*w)->isActive());
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    const QString adresse = QStringLiteral("http://127.0.0.1:1/page.xml");

    // A link dropped on the address field is refused, even when the drop is completed.
    QVERIFY(!Glisser(*w, Centre(*w, "EditAdresse"), MimeLien(adresse), true).accepte);
    auto* texte = new QMimeData;
    texte->setText(QStringLiteral("bonjour tout le monde"));
    // A plain sentence is not an address, so the report pane refuses it.
    QVERIFY(!Glisser(*w, Centre(*w, "MemoSortie"), texte, true).accepte);
    auto* vide = new QMimeData;
    // Mime data with no format at all is refused.
    QVERIFY(!Glisser(*w, Centre(*w, "MemoSortie"), vide, true).accepte);
    // 150 ms is longer than the 100 ms before a tick, so a wrongly armed timer would have started
    // a run by now.
    QTest::qWait(150);
    QCOMPARE(runs.count(), 0);
    QVERIFY(Entrees(*w).empty());
    QVERIFY(!w->Validateur().DepotEnAttente);
    QCOMPARE(Adresse(*w), QString());

    // A plain text that is one address is a link.
    auto* lienTexte = new QMimeData;
    lienTexte->setText(adresse);
    QString vue;
    // Only hovered, so the check is whether the text counts as a link, judged by the address it
    // previews, without starting a run.
    QVERIFY(Glisser(*w, Centre(*w, "MemoSortie"), lienTexte, false, [&] { vue = Adresse(*w); }).accepte);
    QCOMPARE(vue, adresse);
  }

  void depotPendantRun_data() {
    QTest::addColumn<bool>("lien");
    QTest::newRow("fichiers") << false;
    QTest::newRow("lien") << true;
  }

  // A drop while a run is active is refused: not run, not kept, not shown.
  void depotPendantRun() {
    QFETCH(bool, lien);
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    QTRY_VERIFY(!Timer1(*w)->isActive());
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    const std::string a = banc.Valide("a.xml");
    const std::string b = banc.Valide("b.xml");
    const QString autre = Q(banc.Valide("autre.xml"));

    bool fait = false;
    // Starts out as accepted, so the check below fails if the drop during the run is never
    // attempted or is taken.
    ResultatGlisser pendantRun{true, Qt::CopyAction};
    QString adresseVue;
    // The hook runs while a run is active. fait makes the drop happen only once, even if the hook
    // is called again.
    w->pendant = [&] {
      if (fait) return;
      fait = true;
      QMimeData* mime = lien ? MimeLien(QStringLiteral("http://127.0.0.1:1/x.xml"), QStringLiteral("X"))
                             : MimeFichiers({autre});
      pendantRun = Glisser(*w, Centre(*w, "MemoSortie"), mime, true,
                           [&] { adresseVue = Adresse(*w); });
    };
    // The open dialog answers with a and b. Clicking Ouvrir then runs those two, and the hook
    // drops during that run.
    banc.services->surOuvrir = [&](QFileDialog&) { return QStringList{Q(a), Q(b)}; };
    QTest::mouseClick(Controle<QWidget>(*w, "BitBtnOuvrir"), Qt::LeftButton);
    // The run has already finished inside mouseClick, so the hook has fired and one run is
    // counted.
    QVERIFY(fait);
    QVERIFY(!pendantRun.accepte);
    // A refused link must not even show in the address field while it hovers.
    QVERIFY(!adresseVue.contains(QStringLiteral("x.xml")));
    QCOMPARE(runs.count(), 1);
    QVERIFY(Sortie(*w).contains(kDeuxValides));

    // With the hook removed, waiting past a tick shows that the refused drop left no pending run.
    w->pendant = nullptr;
    QTest::qWait(250);
    QCOMPARE(runs.count(), 1);
    QCOMPARE(Entrees(*w), (std::vector<std::string>{a, b}));
    QVERIFY(!w->Validateur().DepotEnAttente);
    QVERIFY(!Timer1(*w)->isActive());
    // The address field holds only the run's own entries, each one ended with ';'.
    QCOMPARE(Adresse(*w), Q(a + ";" + b + ";"));
  }

  // A file drop in the 100 ms before the first tick runs at once; the tick does not
  // start a second run while it is active, and the command line's run follows it.
  void tickPendantUnRun() {
    BancFenetre banc;
    const std::string c = banc.Valide("c.xml");
    const std::string depose = banc.Valide("depose.xml");
    // c is given as the command line's file, so the first tick runs it.
    auto w = banc.Fenetre({c});
    QSignalSpy runs(w.get(), &marbelune::TFormPrinc::RunTermine);
    // -1 until the hook first runs. 0 marks the first run as under way, and every later call
    // returns at once.
    int runsPendant = -1;
    bool tickRevenu = false;
    w->pendant = [&] {
      if (runsPendant >= 0) return;
      runsPendant = 0;
      QTest::qWait(250);  // the tick falls inside the run
      // Runs finished as seen from inside the first run. 0 means the tick started no nested run.
      runsPendant = static_cast<int>(runs.count());
      // The timer is active again, so the tick that fell inside the run was put off rather than
      // lost.
      tickRevenu = Timer1(*w)->isActive();
    };
    w->show();
    QVERIFY(Timer1(*w)->isActive());
    // Dropped before the first tick, so this drop starts the first run, and the hook waits inside
    // it.
    QVERIFY(Glisser(*w, Centre(*w, "MemoSortie"), MimeFichiers({Q(depose)}), true).accepte);
    QTRY_COMPARE(runs.count(), 2);
    QCOMPARE(runsPendant, 0);
    QVERIFY(tickRevenu);
    // The dropped file comes first, then c from the command line.
    QCOMPARE(Entrees(*w), (std::vector<std::string>{depose, c}));
    QVERIFY(Sortie(*w).contains(kDeuxValides));
    QTest::qWait(150);
    // No third run: the command line's run happens only once.
    QCOMPARE(runs.count(), 2);
  }
};

}  // namespace

// Factory that main uses to create and run this class.
std::unique_ptr<QObject> CreerTestDepots() { return std::make_unique<TestDepots>(); }

#include "TestDepots.moc"
