// What a drag over the window carries, sorted the way the window serves it, and
// the link drop target `DropURLTarget1` that watches the report pane.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>

class QEvent;
class QMimeData;
class QWidget;

namespace marbelune {

struct TContenuDepot {
  // Fichiers: local files only, as the file manager drags them. Liens: at least one
  // address that is not a local file, or a text that is one address.
  enum class Genre { Rien, Fichiers, Liens };
  Genre genre = Genre::Rien;
  QStringList elements;  // the files' paths, or the links' addresses in the drag's order
  QString titre;         // the dragged item's title (links only)
};

TContenuDepot AnalyserDepot(const QMimeData* donnees);

// A dropped file's name as the drop notice hands it over: at most 255 characters.
std::string CouperNomDepose(const QString& nom);

// Serves every drag over its drop area: links for itself (address and title while
// dragging, the list of addresses on the drop), local files for `OnDropFiles`.
class TDropURLTarget : public QObject {
  Q_OBJECT

 public:
  explicit TDropURLTarget(QObject* proprietaire);
  // Adds a widget to the drop area (a scroll area and its viewport, say).
  void Enregistrer(QWidget& zone);

  // Read as soon as a drag of links enters: its first address and title, and all
  // its addresses; the drop handler empties `URLs` once it has taken them.
  QString URL;
  QString Title;
  QStringList URLs;

  std::function<bool()> Accepte;  // false: every drag is refused (a run is active)
  std::function<void()> OnEnter;
  std::function<void()> OnLeave;
  std::function<void()> OnDrop;
  std::function<void(const QStringList&)> OnDropFiles;

 protected:
  bool eventFilter(QObject* objet, QEvent* evenement) override;

 private:
  bool liensEnCours_ = false;  // an accepted drag of links is over the area
};

}  // namespace marbelune
