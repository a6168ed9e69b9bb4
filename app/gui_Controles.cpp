// The window's controls as the product defines them: every name, text, hint and
// place in one table-like unit, so that the look can be read and compared at once.
#include "app/gui_Controles.h"

#include <algorithm>
#include <initializer_list>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

#include "app/Projet.h"

namespace marbelune {
namespace {

// --- Texts ---
constexpr const char* kTexteDTDlocales = "DTD locales";
// This text and every other one here holds accented letters and goes through Texte, which reads it
// as UTF-8, so these literals only display correctly while the source stays UTF-8.
constexpr const char* kTexteSemantique = "Sémantique";
constexpr const char* kTexteRecursif = "Récursif";
constexpr const char* kTexteLiensWeb = "Liens http";
constexpr const char* kTexteCache = "Cache mémoire";
constexpr const char* kTexteOuvrir = "&Ouvrir...";
constexpr const char* kTexteRecharge = "&Recharge";
constexpr const char* kTexteDom = "DOM :";

// --- Hints (a line break separates the lines of a two-line hint) ---
constexpr const char* kBulleDTDlocales =
    "Si coché, utilise des copies locales des DTD pour le XHTML,\n"
    "sinon les télécharge pour chaque fichier depuis le site Internet du W3C.";
constexpr const char* kBulleSemantique = "Vérifie la logique et les liens des fichiers.";
constexpr const char* kBulleRecursif = "Vérifie les fichier XHTML liés";
constexpr const char* kBulleLiensWeb = "Vérifie la validité des liens Web http://";
constexpr const char* kBulleCache =
    "Garde en mémoire tous les fichiers dont l'analyse n'est pas terminée.\n"
    "Deux fois plus rapide que sans cache, mais peut prendre beaucoup de mémoire";
constexpr const char* kBulleDomVendors = "Choix de l'analyseur XML";
constexpr const char* kBulleSite = "Site Web d'origine";

// --- Fonts ---
constexpr const char* kPoliceFenetre = "MS Sans Serif";
// PreparerFenetre applies this point size to the whole window, and all the hand-set places below
// assume it; when the font actually in use is wider, AjusterLigne makes room.
constexpr int kTaillePoliceFenetre = 8;
constexpr const char* kPoliceSortie = "Courier New";
// PoliceSortie uses this size for the preferred family and also for the system fallback, so the
// report keeps one scale whichever font is found.
constexpr int kTaillePoliceSortie = 9;

// Classic button-face grey behind the current document's name.
const QColor kFondFichierCourant(212, 208, 200);

// Every visible text and hint goes through here; object names use fromLatin1 instead because they
// are plain ASCII identifiers.
QString Texte(const char* utf8) { return QString::fromUtf8(utf8); }

// The check box is created with fenetre as its parent, so Qt deletes it with the window;
// TControles only keeps the raw pointer.
QCheckBox* CaseACocher(QWidget& fenetre, const char* nom, const char* texte, const char* bulle,
                       QRect place, bool coche) {
  auto* boite = new QCheckBox(Texte(texte), &fenetre);
  boite->setObjectName(QString::fromLatin1(nom));
  boite->setToolTip(Texte(bulle));
  boite->setGeometry(place);
  boite->setChecked(coche);
  return boite;
}

// The field is read-only, so the program fills it and the user can select and copy the text but
// not edit it.
QLineEdit* ChampLecture(QWidget& fenetre, const char* nom, QRect place) {
  auto* champ = new QLineEdit(&fenetre);
  champ->setObjectName(QString::fromLatin1(nom));
  champ->setReadOnly(true);
  champ->setGeometry(place);
  // Drops over the field belong to the window (files), not to the field (text).
  champ->setAcceptDrops(false);
  return champ;
}

// The icon comes from the current style's standard set, so the image follows the platform theme
// instead of coming from a bundled file.
QPushButton* Bouton(QWidget& fenetre, const char* nom, const char* texte,
                    QStyle::StandardPixmap image, QRect place) {
  auto* bouton = new QPushButton(fenetre.style()->standardIcon(image), Texte(texte), &fenetre);
  bouton->setObjectName(QString::fromLatin1(nom));
  bouton->setGeometry(place);
  return bouton;
}

// "Courier New" when the system has it, else the system's fixed-width font.
QFont PoliceSortie() {
  QFont police(QString::fromLatin1(kPoliceSortie), kTaillePoliceSortie);
  // The Monospace hint lets font matching prefer a fixed-width face when the named family is
  // missing; QFontInfo then reports the face that was actually matched.
  police.setStyleHint(QFont::Monospace);
  // If matching fell back to a proportional face, the report's columns would lose their alignment,
  // so the system's fixed font replaces it.
  if (QFontInfo(police).fixedPitch()) return police;
  QFont systeme = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The system font comes with its own size, so it is set to the same 9 points as the preferred
  // font.
  systeme.setPointSize(kTaillePoliceSortie);
  return systeme;
}

// The places were measured with a narrow 8-point bitmap font; where the system's
// font is wider, a control grows to its text and those after it on its row move
// right, so that no text is cut and no control covers another.
void AjusterLigne(std::initializer_list<QWidget*> ligne, int ecart) {
  // Starting at 0 lets the first control of a row keep its own left edge whenever that edge is at
  // least ecart.
  int finPrecedent = 0;
  for (QWidget* controle : ligne) {
    const QSize voulu = controle->sizeHint();
    QRect place = controle->geometry();
    // Controls only ever move right. For example, DTD locales at 24 with width 87 ends at 110, so
    // the next free pixel is 111 and 111+4 = 115 leaves Sémantique at 115; if the first box's text
    // needs width 100 instead, it ends at 123 and Sémantique moves to 128.
    place.moveLeft(std::max(place.left(), finPrecedent + ecart));
    // Width and height only grow toward the size hint; a control already larger than its hint
    // keeps its measured size.
    place.setWidth(std::max(place.width(), voulu.width()));
    place.setHeight(std::max(place.height(), voulu.height()));
    controle->setGeometry(place);
    // QRect::right() is left+width-1, hence the +1 to get the first free pixel.
    finPrecedent = place.right() + 1;
  }
}

// The rows are chained so that shifts carry through: LabelDom closes the button row and then
// starts its own pair, and ComboBoxDomVendors is adjusted only after LabelDom has moved, so the
// order of these calls matters.
void AjusterAuxTextes(const TControles& c) {
  AjusterLigne({c.CheckBoxDTDlocales, c.CheckBoxSemantique, c.CheckBoxRecursif,
                c.CheckBoxLiensWeb, c.CheckBoxCache},
               4);
  // The gap of 8 reproduces the measured layout: Recharge spans 127 to 223, the next free pixel is
  // 224, and 224+8 = 232 is LabelDom's left edge.
  AjusterLigne({c.BitBtnOuvrir, c.BitBtnRecharge, c.LabelDom}, 8);
  AjusterLigne({c.LabelDom, c.ComboBoxDomVendors}, 4);
  // The combo box ends at 268+85-1 = 352, so 353+6 = 359 is exactly LabelSite's measured left
  // edge; the label only moves when the combo box widens.
  AjusterLigne({c.ComboBoxDomVendors, c.LabelSite}, 6);
}

}  // namespace

void PreparerFenetre(QWidget& fenetre) {
  fenetre.setObjectName(QStringLiteral("FormPrinc"));
  fenetre.setWindowTitle(Texte(kTitreFenetre));
  QFont police = QApplication::font();
  // The preferred family comes first and the application font's family follows as a fallback for
  // systems without it.
  police.setFamilies({QString::fromLatin1(kPoliceFenetre), police.family()});
  police.setPointSize(kTaillePoliceFenetre);
  fenetre.setFont(police);
  // For a top-level widget, resize sets the size without the frame, so kTailleClient is the same
  // inner size that EtirerControles measures its margins from.
  fenetre.resize(kTailleClient);
  fenetre.move(kPositionFenetre);
}

// Every control is parented to fenetre, so Qt owns and deletes them and TControles holds
// non-owning pointers. Placement runs in two passes: AjusterAuxTextes first fits the real fonts,
// then EtirerControles applies the client size.
TControles CreerControles(QWidget& fenetre) {
  TControles c;

  c.ProgressBar1 = new QProgressBar(&fenetre);
  c.ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
  // The bar stands vertically along the left edge; EtirerControles gives it x=0, width 19 and the
  // full client height, which is why the other controls start at x=22 or later.
  c.ProgressBar1->setOrientation(Qt::Vertical);
  c.ProgressBar1->setTextVisible(false);
  // A range of 0..1 with value 0 shows an empty bar.
  c.ProgressBar1->setRange(0, 1);
  c.ProgressBar1->setValue(0);

  c.EditAdresse = ChampLecture(fenetre, "EditAdresse", QRect(22, 0, 482, 21));

  c.CheckBoxDTDlocales = CaseACocher(fenetre, "CheckBoxDTDlocales", kTexteDTDlocales,
                                     kBulleDTDlocales, QRect(24, 23, 87, 17), true);
  c.CheckBoxSemantique = CaseACocher(fenetre, "CheckBoxSemantique", kTexteSemantique,
                                     kBulleSemantique, QRect(115, 23, 82, 17), true);
  c.CheckBoxRecursif = CaseACocher(fenetre, "CheckBoxRecursif", kTexteRecursif, kBulleRecursif,
                                   QRect(205, 23, 65, 17), false);
  c.CheckBoxLiensWeb = CaseACocher(fenetre, "CheckBoxLiensWeb", kTexteLiensWeb, kBulleLiensWeb,
                                   QRect(272, 23, 73, 17), false);
  c.CheckBoxCache = CaseACocher(fenetre, "CheckBoxCache", kTexteCache, kBulleCache,
                                QRect(376, 23, 97, 17), false);

  c.BitBtnOuvrir = Bouton(fenetre, "BitBtnOuvrir", kTexteOuvrir, QStyle::SP_DialogOpenButton,
                          QRect(22, 45, 97, 30));
  // A focused "Ouvrir" takes Enter for itself, as the focused button does on the
  // original platform; otherwise Enter goes to the window's default button.
  c.BitBtnOuvrir->setAutoDefault(true);
  c.BitBtnRecharge = Bouton(fenetre, "BitBtnRecharge", kTexteRecharge, QStyle::SP_BrowserReload,
                            QRect(127, 45, 97, 30));
  c.BitBtnRecharge->setDefault(true);
  c.BitBtnRecharge->setEnabled(false);

  c.LabelDom = new QLabel(Texte(kTexteDom), &fenetre);
  c.LabelDom->setObjectName(QStringLiteral("LabelDom"));
  // The label is moved first and then sized to its text, so it keeps its left edge; AjusterLigne
  // later reads that geometry.
  c.LabelDom->move(232, 54);
  c.LabelDom->adjustSize();

  c.ComboBoxDomVendors = new QComboBox(&fenetre);
  c.ComboBoxDomVendors->setObjectName(QStringLiteral("ComboBoxDomVendors"));
  c.ComboBoxDomVendors->setEditable(false);
  c.ComboBoxDomVendors->setToolTip(Texte(kBulleDomVendors));
  c.ComboBoxDomVendors->setGeometry(268, 49, 85, 21);

  c.LabelSite = new QLabel(Texte(kAdresseSite), &fenetre);
  c.LabelSite->setObjectName(QStringLiteral("LabelSite"));
  c.LabelSite->setToolTip(Texte(kBulleSite));
  QPalette paletteSite = c.LabelSite->palette();
  // The blue colour, the underline and the pointing cursor make the label look like a web link;
  // setting the foreground role makes sure the recoloured WindowText role is the one painted.
  paletteSite.setColor(QPalette::WindowText, Qt::blue);
  c.LabelSite->setPalette(paletteSite);
  c.LabelSite->setForegroundRole(QPalette::WindowText);
  QFont policeSite = c.LabelSite->font();
  policeSite.setUnderline(true);
  c.LabelSite->setFont(policeSite);
  c.LabelSite->setCursor(Qt::PointingHandCursor);
  c.LabelSite->setGeometry(359, 51, 138, 13);

  c.EditFichierCourant = ChampLecture(fenetre, "EditFichierCourant", QRect(22, 80, 482, 21));
  QPalette paletteFichier = c.EditFichierCourant->palette();
  // Base is the role a line edit paints behind its text, so this greys the field's background
  // only.
  paletteFichier.setColor(QPalette::Base, kFondFichierCourant);
  c.EditFichierCourant->setPalette(paletteFichier);

  c.MemoSortie = new QPlainTextEdit(&fenetre);
  c.MemoSortie->setObjectName(QStringLiteral("MemoSortie"));
  c.MemoSortie->setReadOnly(true);
  // With no wrapping and both scroll bars always shown, each report line stays on one row and
  // stays aligned in the fixed-width font.
  c.MemoSortie->setLineWrapMode(QPlainTextEdit::NoWrap);
  c.MemoSortie->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  c.MemoSortie->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  c.MemoSortie->setFont(PoliceSortie());
  c.MemoSortie->setGeometry(22, 104, 482, 132);

  // Fitting has to come before stretching: EtirerControles only resizes widths and heights and
  // keeps the left edges set by AjusterAuxTextes.
  AjusterAuxTextes(c);
  EtirerControles(c, kTailleClient);
  return c;
}

void EtirerControles(const TControles& c, QSize client) {
  // Each stretching control keeps its distance to the right and bottom edges.
  const int largeur = client.width() - (kTailleClient.width() - 482);
  const int hauteurSortie = client.height() - (kTailleClient.height() - 132);
  // Only the progress bar is repositioned; it always covers the full client height at the left
  // edge.
  c.ProgressBar1->setGeometry(0, 0, 19, client.height());
  // Only the width of the two fields changes, and their height stays at 21.
  c.EditAdresse->resize(largeur, 21);
  c.EditFichierCourant->resize(largeur, 21);
  c.MemoSortie->resize(largeur, hauteurSortie);
}

}  // namespace marbelune
