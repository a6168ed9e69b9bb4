// The window as it opens: every control with its name, kind, text, hint, first
// state and place; the stretching; the link label; the front end on the controls.
#include <QFontInfo>
#include <QSignalSpy>

#include "BancFenetre.h"
#include "TestsFenetre.h"
#include "xml/XmlParserRegistry.h"

namespace {

class TestControlesFenetre : public QObject {
  Q_OBJECT

 private slots:
  // Checks the window's designed size and position without showing it.
  void fenetre() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QCOMPARE(w->objectName(), QStringLiteral("FormPrinc"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Marbelune 1.6"));
    QCOMPARE(w->size(), QSize(504, 234));
    QCOMPARE(w->pos(), QPoint(322, 294));
    QVERIFY(!w->windowIcon().isNull());
    QVERIFY(w->acceptDrops());
  }

  void controles_data() {
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("genre");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("bulle");
    QTest::addColumn<bool>("actif");
    QTest::addColumn<int>("coche");  // -1: not a check box

    // Each row is named after its control; an empty texte or bulle means no text or no tooltip is
    // expected.
    const auto ligne = [](const char* nom, const char* genre, const char* texte, const char* bulle,
                          bool actif, int coche) {
      QTest::newRow(nom) << QString::fromUtf8(nom) << QString::fromUtf8(genre)
                         << QString::fromUtf8(texte) << QString::fromUtf8(bulle) << actif << coche;
    };
    ligne("ProgressBar1", "QProgressBar", "", "", true, -1);
    ligne("EditAdresse", "QLineEdit", "", "", true, -1);
    ligne("CheckBoxDTDlocales", "QCheckBox", "DTD locales",
          "Si coché, utilise des copies locales des DTD pour le XHTML,\n"
          "sinon les télécharge pour chaque fichier depuis le site Internet du W3C.",
          true, 1);
    ligne("CheckBoxSemantique", "QCheckBox", "Sémantique",
          "Vérifie la logique et les liens des fichiers.", true, 1);
    ligne("CheckBoxRecursif", "QCheckBox", "Récursif", "Vérifie les fichier XHTML liés", true, 0);
    ligne("CheckBoxLiensWeb", "QCheckBox", "Liens http", "Vérifie la validité des liens Web http://",
          true, 0);
    ligne("CheckBoxCache", "QCheckBox", "Cache mémoire",
          "Garde en mémoire tous les fichiers dont l'analyse n'est pas terminée.\n"
          "Deux fois plus rapide que sans cache, mais peut prendre beaucoup de mémoire",
          true, 0);
    ligne("BitBtnOuvrir", "QPushButton", "&Ouvrir...", "", true, -1);
    ligne("BitBtnRecharge", "QPushButton", "&Recharge", "", false, -1);
    ligne("LabelDom", "QLabel", "DOM :", "", true, -1);
    ligne("ComboBoxDomVendors", "QComboBox", "", "Choix de l'analyseur XML", true, -1);
    ligne("LabelSite", "QLabel", "https://marbelune.fr", "Site Web d'origine", true, -1);
    ligne("EditFichierCourant", "QLineEdit", "", "", true, -1);
    ligne("MemoSortie", "QPlainTextEdit", "", "", true, -1);
  }

  void controles() {
    QFETCH(QString, nom);
    QFETCH(QString, genre);
    QFETCH(QString, texte);
    QFETCH(QString, bulle);
    QFETCH(bool, actif);
    QFETCH(int, coche);
    BancFenetre banc;
    auto w = banc.Fenetre();
    // findChild searches the whole widget tree under the window by object name.
    QWidget* controle = w->findChild<QWidget*>(nom);
    QVERIFY(controle != nullptr);
    QCOMPARE(QString::fromLatin1(controle->metaObject()->className()), genre);
    QCOMPARE(controle->toolTip(), bulle);
    QCOMPARE(controle->isEnabled(), actif);
    QString vu;
    // The text is read according to the control's kind; kinds with none of these, the progress bar
    // and the combo box, leave vu empty, so their rows expect "".
    if (auto* bouton = qobject_cast<QAbstractButton*>(controle)) vu = bouton->text();
    if (auto* etiquette = qobject_cast<QLabel*>(controle)) vu = etiquette->text();
    if (auto* champ = qobject_cast<QLineEdit*>(controle)) vu = champ->text();
    if (auto* memo = qobject_cast<QPlainTextEdit*>(controle)) vu = memo->toPlainText();
    QCOMPARE(vu, texte);
    // coche of -1 skips this check for controls that are not check boxes.
    if (coche >= 0) QCOMPARE(qobject_cast<QCheckBox*>(controle)->isChecked(), coche == 1);
  }

  // Places in client coordinates; the controls sized by their text may grow and
  // move right on their row, never up, down or onto their neighbour.
  void places() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    // The progress bar runs the full client height, 234, along the left edge; the other wide
    // controls start at x 22, just past it.
    QCOMPARE(Controle<QWidget>(*w, "ProgressBar1")->geometry(), QRect(0, 0, 19, 234));
    QCOMPARE(Controle<QWidget>(*w, "EditAdresse")->geometry(), QRect(22, 0, 482, 21));
    QCOMPARE(Controle<QWidget>(*w, "EditFichierCourant")->geometry(), QRect(22, 80, 482, 21));
    QCOMPARE(Controle<QWidget>(*w, "MemoSortie")->geometry(), QRect(22, 104, 482, 132));

    struct Place {
      const char* nom;
      QRect table;
    };
    // Two rows, the check boxes and then the buttons with the chooser and labels; LabelDom's zero
    // size leaves only its top and left as real bounds.
    const std::vector<std::vector<Place>> lignes = {
        {{"CheckBoxDTDlocales", {24, 23, 87, 17}},
         {"CheckBoxSemantique", {115, 23, 82, 17}},
         {"CheckBoxRecursif", {205, 23, 65, 17}},
         {"CheckBoxLiensWeb", {272, 23, 73, 17}},
         {"CheckBoxCache", {376, 23, 97, 17}}},
        {{"BitBtnOuvrir", {22, 45, 97, 30}},
         {"BitBtnRecharge", {127, 45, 97, 30}},
         {"LabelDom", {232, 54, 0, 0}},
         {"ComboBoxDomVendors", {268, 49, 85, 21}},
         {"LabelSite", {359, 51, 138, 13}}},
    };
    for (const auto& ligne : lignes) {
      // Starts at 0, so the first control of a row must also start right of x 0.
      int finPrecedent = 0;
      for (const Place& p : ligne) {
        const QWidget* c = Controle<QWidget>(*w, p.nom);
        const QRect vu = c->geometry();
        QVERIFY2(vu.top() == p.table.top(), p.nom);
        QVERIFY2(vu.left() >= p.table.left(), p.nom);
        QVERIFY2(vu.width() >= p.table.width() && vu.height() >= p.table.height(), p.nom);
        // QRect::right() is left + width - 1: at its listed size DTD locales ends at 110, and
        // Sémantique, listed at 115, must start after wherever DTD locales actually ends.
        QVERIFY2(vu.left() > finPrecedent, p.nom);
        QVERIFY2(vu.width() >= c->sizeHint().width(), p.nom);  // the text is not cut
        finPrecedent = vu.right();
      }
    }
  }

  void etirement() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    const QRect caseAvant = Controle<QWidget>(*w, "CheckBoxCache")->geometry();
    // The window grows by 200 in width and 166 in height: the wide controls go from 482 to 682,
    // the memo from 132 to 298 in height and the bar to 400, while the check boxes stay where they
    // were.
    w->resize(704, 400);
    QTRY_COMPARE(w->size(), QSize(704, 400));
    QCOMPARE(Controle<QWidget>(*w, "ProgressBar1")->geometry(), QRect(0, 0, 19, 400));
    QCOMPARE(Controle<QWidget>(*w, "EditAdresse")->geometry(), QRect(22, 0, 682, 21));
    QCOMPARE(Controle<QWidget>(*w, "EditFichierCourant")->geometry(), QRect(22, 80, 682, 21));
    QCOMPARE(Controle<QWidget>(*w, "MemoSortie")->geometry(), QRect(22, 104, 682, 298));
    QCOMPARE(Controle<QWidget>(*w, "CheckBoxCache")->geometry(), caseAvant);
  }

  void apparence() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    auto* barre = Controle<QProgressBar>(*w, "ProgressBar1");
    QCOMPARE(barre->orientation(), Qt::Vertical);
    QCOMPARE(barre->value(), 0);
    // A QProgressBar whose minimum equals its maximum shows a busy indicator instead of a value.
    QVERIFY(barre->maximum() > barre->minimum());  // never the busy indicator

    auto* memo = Controle<QPlainTextEdit>(*w, "MemoSortie");
    QVERIFY(memo->isReadOnly());
    QVERIFY(QFontInfo(memo->font()).fixedPitch());
    QCOMPARE(memo->font().pointSize(), 9);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    auto* adresse = Controle<QLineEdit>(*w, "EditAdresse");
    auto* fichier = Controle<QLineEdit>(*w, "EditFichierCourant");
    QVERIFY(adresse->isReadOnly());
    QVERIFY(fichier->isReadOnly());
    // The current-file field has its own near-grey base: unlike the address field's, red and blue
    // within 24 of each other, and lightness between 150 and 230.
    const QColor gris = fichier->palette().color(QPalette::Base);
    QVERIFY(gris != adresse->palette().color(QPalette::Base));
    QVERIFY(qAbs(gris.red() - gris.blue()) < 24 && gris.lightness() < 230 && gris.lightness() > 150);

    auto* site = Controle<QLabel>(*w, "LabelSite");
    QCOMPARE(site->palette().color(QPalette::WindowText), QColor(Qt::blue));
    QVERIFY(site->font().underline());
    QCOMPARE(site->cursor().shape(), Qt::PointingHandCursor);
    // Drawn in blue, not merely holding blue in its palette.
    const QImage image = site->grab().toImage();
    int bleus = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        // Counts strongly blue pixels, high blue with low red and green, in the label's rendered
        // image; more than 20 means the text was actually painted blue.
        if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++bleus;
      }
    }
    QVERIFY(bleus > 20);
    // The window's background is the system's window (button-face) colour.
    QCOMPARE(w->backgroundRole(), QPalette::Window);

    // Recharge is the default button, and both buttons carry icons.
    QVERIFY(Controle<QPushButton>(*w, "BitBtnRecharge")->isDefault());
    QVERIFY(!Controle<QPushButton>(*w, "BitBtnOuvrir")->icon().isNull());
    QVERIFY(!Controle<QPushButton>(*w, "BitBtnRecharge")->icon().isNull());

    // Timer1 fires once, 100 ms after being started, and is idle before the window is shown.
    auto* timer = w->findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer != nullptr);
    QCOMPARE(timer->interval(), 100);
    QVERIFY(timer->isSingleShot());
    QVERIFY(!timer->isActive());
  }

  void analyseursProposes() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    auto* choix = Controle<QComboBox>(*w, "ComboBoxDomVendors");
    QVERIFY(!choix->isEditable());
    const auto& analyseurs = marbelune::XmlParsers();
    // The chooser lists the registered parsers' descriptions in registry order and starts, both on
    // screen and in the validator, at index 0.
    QCOMPARE(choix->count(), static_cast<int>(analyseurs.size()));
    for (int i = 0; i < choix->count(); ++i) {
      QCOMPARE(choix->itemText(i), Q(analyseurs[static_cast<std::size_t>(i)].description));
    }
    QCOMPARE(choix->currentIndex(), 0);
    QCOMPARE(w->Validateur().Controles().analyseur, 0);
  }

  void lienDuSite() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    QVERIFY(Montrer(*w));
    // A click on the site label records the address in the services' pages; a click on the DOM
    // label records none, so only the site label acts as a link.
    QTest::mouseClick(Controle<QLabel>(*w, "LabelSite"), Qt::LeftButton);
    QCOMPARE(banc.services->pages,
             QStringList{QStringLiteral("https://marbelune.fr/download/Marbelune/?r=Marbelune1.6")});
    QTest::mouseClick(Controle<QLabel>(*w, "LabelDom"), Qt::LeftButton);
    QCOMPARE(banc.services->pages.size(), 1);
  }

  void dossierDTD_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("présent") << true;
    QTest::newRow("absent") << false;
  }

  // The local DTD folder decides "DTD locales" for the window's whole life.
  void dossierDTD() {
    QFETCH(bool, present);
    // With present true the check box is checked and enabled and TagDTDlocales is 1; with present
    // false, unchecked, disabled and 0.
    BancFenetre banc(present);
    auto w = banc.Fenetre();
    auto& v = w->Validateur();
    QCOMPARE(v.DossierDTD, banc.dossier.Chemin() + "prog/http/");
    QCOMPARE(v.Controles().TagDTDlocales, present ? 1 : 0);
    auto* dtd = Controle<QCheckBox>(*w, "CheckBoxDTDlocales");
    QCOMPARE(dtd->isChecked(), present);
    QCOMPARE(dtd->isEnabled(), present);

    banc.services->surOuvrir = [&](QFileDialog&) { return QStringList{Q(banc.Valide("a.xml"))}; };
    QTest::mouseClick(Controle<QPushButton>(*w, "BitBtnOuvrir"), Qt::LeftButton);
    QVERIFY(Sortie(*w).contains(QStringLiteral("Le document est grammaticalement valide")));
    // A run does not change either state.
    QCOMPARE(dtd->isChecked(), present);
    QCOMPARE(dtd->isEnabled(), present);
  }

  void sortie() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    w->AjouterLigne("premier");
    // A "\r\n" in an added text starts a new line, so two calls give three blocks.
    w->AjouterLigne("deux\r\nlignes");
    QCOMPARE(Sortie(*w), QStringLiteral("premier\ndeux\nlignes"));
    QCOMPARE(Controle<QPlainTextEdit>(*w, "MemoSortie")->blockCount(), 3);
    w->ViderSortie();
    QCOMPARE(Sortie(*w), QString());

    w->AfficherAdresse("http://exemple.test/é");
    QCOMPARE(Controle<QLineEdit>(*w, "EditAdresse")->text(), QStringLiteral("http://exemple.test/é"));
    w->AfficherFichierCourant("/tmp/à.xml");
    QCOMPARE(Controle<QLineEdit>(*w, "EditFichierCourant")->text(), QStringLiteral("/tmp/à.xml"));

    auto* barre = Controle<QProgressBar>(*w, "ProgressBar1");
    w->AfficherProgression(3, 8);
    QCOMPARE(barre->maximum(), 8);
    QCOMPARE(barre->value(), 3);
    // (0, 0) brings the value back to 0 but keeps maximum above minimum, so the bar never turns
    // into a busy indicator.
    w->AfficherProgression(0, 0);
    QCOMPARE(barre->value(), 0);
    QVERIFY(barre->maximum() > barre->minimum());
  }

  // Pending events are processed on the first call, right after anything visible
  // changed, and again once a few milliseconds have passed.
  void traiterEvenements() {
    BancFenetre banc;
    auto w = banc.Fenetre();
    int traites = 0;
    const auto poster = [&] {
      // A queued call runs only when pending events are processed, so traites counts how many
      // times processing took place.
      QMetaObject::invokeMethod(w.get(), [&traites] { ++traites; }, Qt::QueuedConnection);
    };
    // The qualified call runs the base class's TraiterEvenements, bypassing any override.
    const auto traiter = [&] { w->marbelune::TFormPrinc::TraiterEvenements(); };
    poster();
    traiter();
    QCOMPARE(traites, 1);
    poster();
    // A visible change just before the call makes the second call process events, taking traites
    // from 1 to 2.
    w->AfficherFichierCourant("a.xml");
    traiter();
    QCOMPARE(traites, 2);
    poster();
    // 20 ms of sleep is enough for the third call to process events, taking traites to 3.
    QTest::qSleep(20);
    traiter();
    QCOMPARE(traites, 3);
  }
};

}  // namespace

// Gives code outside this file a way to create the test class, which lives in an anonymous
// namespace.
std::unique_ptr<QObject> CreerTestControlesFenetre() {
  return std::make_unique<TestControlesFenetre>();
}

#include "TestControlesFenetre.moc"
