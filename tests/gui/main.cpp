// Runs the window's test classes: all of them, or the one named by the first
// argument (each has its own CTest entry).
#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "TestsFenetre.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments();
  QString seule;
  if (arguments.size() > 1 && !arguments[1].startsWith(QLatin1Char('-'))) seule = arguments.takeAt(1);

  const std::vector<std::pair<QString, std::function<std::unique_ptr<QObject>()>>> classes = {
      {QStringLiteral("TestControlesFenetre"), CreerTestControlesFenetre},
      {QStringLiteral("TestCommandes"), CreerTestCommandes},
      {QStringLiteral("TestDepots"), CreerTestDepots},
  };
  int echecs = 0;
  bool trouvee = false;
  for (const auto& [nom, creer] : classes) {
    if (!seule.isEmpty() && seule != nom) continue;
    trouvee = true;
    const std::unique_ptr<QObject> test = creer();
    echecs += QTest::qExec(test.get(), arguments);
  }
  return trouvee ? echecs : 2;
}
