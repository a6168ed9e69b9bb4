// The windowed program: the application, its title and the main window.
// MARBELUNE_CAPTURE=<file.png> saves a picture of the window after its first run
// and closes it (used to check the look under a virtual display).
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Projet.h"
#include "app/U_princ.h"
#include "validation/Fichiers.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QString::fromUtf8(marbelune::kNomApplication));
  QApplication::setDesktopFileName(QStringLiteral("marbelune"));

  std::vector<std::string> arguments;
  const QStringList ligne = QApplication::arguments();
  for (qsizetype i = 1; i < ligne.size(); ++i) arguments.push_back(ligne[i].toStdString());

  marbelune::TFormPrinc FormPrinc(arguments, marbelune::CheminProgramme());
  if (const char* capture = std::getenv("MARBELUNE_CAPTURE")) {
    const QString fichier = QString::fromLocal8Bit(capture);
    QObject::connect(&FormPrinc, &marbelune::TFormPrinc::RunTermine, &FormPrinc, [&FormPrinc, fichier] {
      QTimer::singleShot(200, &FormPrinc, [&FormPrinc, fichier] {
        FormPrinc.grab().save(fichier);
        FormPrinc.close();
      });
    }, Qt::QueuedConnection);
  }
  FormPrinc.show();
  return QApplication::exec();
}
