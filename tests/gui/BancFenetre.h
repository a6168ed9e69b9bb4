// What the window's tests share: a program folder of their own, documents to
// validate, desktop services that tests answer, a window that lets a test act from
// inside a run, and synthesized drags.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DossierTemporaire.h"
#include "app/U_princ.h"
#include "app/Validateur.h"

// Dialogs answered by the test, errors and opened pages recorded.
class ServicesTest : public marbelune::TServicesBureau {
 public:
  std::optional<QStringList> OuvrirFichiers(QFileDialog& dialogue) override {
    ++dialogues;
    if (surOuvrir) return surOuvrir(dialogue);
    return std::nullopt;
  }
  void AfficherErreur(QWidget*, const QString& titre, const QString& texte) override {
    erreurs.emplace_back(titre, texte);
  }
  void OuvrirPage(const QUrl& adresse) override { pages.append(adresse.toString()); }

  std::function<std::optional<QStringList>(QFileDialog&)> surOuvrir;
  int dialogues = 0;
  std::vector<std::pair<QString, QString>> erreurs;
  QStringList pages;
};

// The real window, with a hook called each time the validator processes events.
class FenetreObservee : public marbelune::TFormPrinc {
 public:
  using TFormPrinc::TFormPrinc;
  void TraiterEvenements() override {
    ++evenements;
    if (pendant) pendant();
    TFormPrinc::TraiterEvenements();
  }
  std::function<void()> pendant;
  int evenements = 0;
};

class BancFenetre {
 public:
  explicit BancFenetre(bool avecDossierDTD = true) {
    std::filesystem::create_directories(dossier.Chemin() + "prog");
    if (avecDossierDTD) std::filesystem::create_directories(dossier.Chemin() + "prog/http");
  }

  std::string Programme() const { return dossier.Chemin() + "prog/marbelune"; }
  std::string Valide(const std::string& nom) {
    return dossier.Ecrire(nom, "<?xml version=\"1.0\"?>\n<racine><a/></racine>\n");
  }
  std::string Invalide(const std::string& nom) {
    return dossier.Ecrire(nom, "<?xml version=\"1.0\"?>\n<racine>\n<a></b>\n</racine>\n");
  }

  // The window; `services` stays readable through the returned pointer.
  std::unique_ptr<FenetreObservee> Fenetre(std::vector<std::string> arguments = {}) {
    auto propres = std::make_unique<ServicesTest>();
    services = propres.get();
    return std::make_unique<FenetreObservee>(std::move(arguments), Programme(), std::move(propres));
  }

  DossierTemporaire dossier;
  ServicesTest* services = nullptr;
};

// Controls by their object names.
template <class T>
T* Controle(QWidget& fenetre, const char* nom) {
  return fenetre.findChild<T*>(QString::fromLatin1(nom));
}

inline QString Sortie(QWidget& fenetre) {
  return Controle<QPlainTextEdit>(fenetre, "MemoSortie")->toPlainText();
}

inline QString Q(const std::string& texte) { return QString::fromStdString(texte); }

inline std::vector<std::string> Entrees(marbelune::TFormPrinc& fenetre) {
  const auto& liste = fenetre.Validateur().ListeEntrees.Entrees();
  return {liste.begin(), liste.end()};
}

inline bool Montrer(QWidget& fenetre) {
  fenetre.show();
  return QTest::qWaitForWindowExposed(&fenetre);
}

// A key pressed on the keyboard: it reaches the window's surface first.
inline void Touche(QWidget& fenetre, Qt::Key touche, Qt::KeyboardModifiers modifs = Qt::NoModifier) {
  QTest::keyClick(fenetre.windowHandle(), touche, modifs);
}

inline QMimeData* MimeFichiers(const QStringList& chemins) {
  auto* mime = new QMimeData;
  QList<QUrl> urls;
  for (const QString& chemin : chemins) urls.append(QUrl::fromLocalFile(chemin));
  mime->setUrls(urls);
  return mime;
}

inline QMimeData* MimeLien(const QString& adresse, const QString& titre = {}) {
  auto* mime = new QMimeData;
  mime->setUrls({QUrl(adresse)});
  if (!titre.isEmpty()) {
    const QString moz = adresse + QStringLiteral("\n") + titre;
    mime->setData(QStringLiteral("text/x-moz-url"),
                  QByteArray(reinterpret_cast<const char*>(moz.utf16()), moz.size() * 2));
  }
  return mime;
}

// A drag from another program over the window's surface at `position` (window
// coordinates): it enters and moves, then drops or leaves. Answers whether the
// window accepted the drag, and with which action.
struct ResultatGlisser {
  bool accepte = false;
  Qt::DropAction action = Qt::IgnoreAction;
};

inline ResultatGlisser Glisser(QWidget& fenetre, QPoint position, QMimeData* mime, bool deposer,
                               std::function<void()> pendantSurvol = {}) {
  std::unique_ptr<QMimeData> proprietaire(mime);
  QWindow* surface = fenetre.windowHandle();
  const Qt::DropActions actions = Qt::CopyAction | Qt::LinkAction;
  QDragEnterEvent entree(position, actions, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &entree);
  QDragMoveEvent survol(position, actions, mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(surface, &survol);
  ResultatGlisser resultat{survol.isAccepted(), survol.dropAction()};
  if (pendantSurvol) pendantSurvol();
  if (deposer) {
    QDropEvent depot(QPointF(position), actions, mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(surface, &depot);
    resultat = {depot.isAccepted(), depot.dropAction()};
  } else {
    QDragLeaveEvent sortie;
    QCoreApplication::sendEvent(surface, &sortie);
  }
  return resultat;
}

// The centre of a control in window coordinates.
inline QPoint Centre(QWidget& fenetre, const char* nom) {
  QWidget* controle = Controle<QWidget>(fenetre, nom);
  return controle->mapTo(&fenetre, controle->rect().center());
}
