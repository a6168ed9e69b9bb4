// What the window asks of the desktop and of the user in modal dialogs: the open
// dialog, the general error handler's message box, the browser. Tests replace it.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QFileDialog;
class QUrl;
class QWidget;

namespace marbelune {

class TServicesBureau {
 public:
  virtual ~TServicesBureau() = default;

  // Shows the prepared open dialog; the chosen files in the dialog's order, or
  // nothing when the user cancels.
  virtual std::optional<QStringList> OuvrirFichiers(QFileDialog& dialogue);
  // The general error handler's message box.
  virtual void AfficherErreur(QWidget* parent, const QString& titre, const QString& texte);
  // Opens a web page with the desktop's default browser.
  virtual void OuvrirPage(const QUrl& adresse);
};

}  // namespace marbelune
