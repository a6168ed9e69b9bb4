// The window's controls: names, kinds, texts, hints, places and first state, built
// once on the window, and the rule by which some of them follow its size.
#pragma once

#include <QPoint>
#include <QSize>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QWidget;

namespace marbelune {

struct TControles {
  QProgressBar* ProgressBar1 = nullptr;
  QLineEdit* EditAdresse = nullptr;
  QCheckBox* CheckBoxDTDlocales = nullptr;
  QCheckBox* CheckBoxSemantique = nullptr;
  QCheckBox* CheckBoxRecursif = nullptr;
  QCheckBox* CheckBoxLiensWeb = nullptr;
  QCheckBox* CheckBoxCache = nullptr;
  QPushButton* BitBtnOuvrir = nullptr;
  QPushButton* BitBtnRecharge = nullptr;
  QLabel* LabelDom = nullptr;
  QComboBox* ComboBoxDomVendors = nullptr;
  QLabel* LabelSite = nullptr;
  QLineEdit* EditFichierCourant = nullptr;
  QPlainTextEdit* MemoSortie = nullptr;
};

// Client area and first place of the window on the screen.
inline constexpr QSize kTailleClient{504, 234};
inline constexpr QPoint kPositionFenetre{322, 294};

// Caption, font, size and place of the window itself.
void PreparerFenetre(QWidget& fenetre);
// Creates every control as a child of `fenetre`, placed for the initial client size.
TControles CreerControles(QWidget& fenetre);
// Places the controls that stretch for a client area of `client`.
void EtirerControles(const TControles& controles, QSize client);

}  // namespace marbelune
