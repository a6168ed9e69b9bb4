// The desktop's own dialogs and browser, as the running program uses them.
#include "app/gui_ServicesBureau.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QUrl>

namespace marbelune {

std::optional<QStringList> TServicesBureau::OuvrirFichiers(QFileDialog& dialogue) {
  if (dialogue.exec() != QDialog::Accepted) return std::nullopt;
  return dialogue.selectedFiles();
}

void TServicesBureau::AfficherErreur(QWidget* parent, const QString& titre, const QString& texte) {
  QMessageBox::critical(parent, titre, texte);
}

void TServicesBureau::OuvrirPage(const QUrl& adresse) { QDesktopServices::openUrl(adresse); }

}  // namespace marbelune
