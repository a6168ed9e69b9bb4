// Reading drags: the file manager's lists of files, the browsers' links and titles.
#include "app/gui_Depots.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <algorithm>

namespace marbelune {
namespace {

// The limit is counted in characters, not UTF-16 units, because CouperNomDepose counts a surrogate
// pair as one character.
constexpr qsizetype kLongueurNomDepose = 255;
// Formats by which browsers give a link with its title: "address\ntitle".
constexpr const char* kFormatMozUrl = "text/x-moz-url";    // UTF-16
constexpr const char* kFormatNetscape = "_NETSCAPE_URL";  // UTF-8

// A host is required and the scheme is compared in lower case, so an address without a host, such
// as "http:foo", is not counted as a web address.
bool EstAdresseWeb(const QUrl& url) {
  const QString schema = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() &&
         (schema == u"http" || schema == u"https" || schema == u"ftp");
}

// A plain text counts as a link only when it is one address and nothing else.
QString LienDuTexte(const QString& texte) {
  // The text is trimmed first, so a trailing line break added by the source does not count as a
  // second line.
  const QString t = texte.trimmed();
  // A space or an inner line break means prose or several addresses, and either one is rejected.
  if (t.isEmpty() || t.contains(QChar(u' ')) || t.contains(QChar(u'\n'))) return {};
  // StrictMode makes QUrl mark malformed percent-encodings and invalid characters as errors
  // instead of correcting them, so isValid in EstAdresseWeb rejects them.
  const QUrl url(t, QUrl::StrictMode);
  return EstAdresseWeb(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

QString TitreFourni(const QMimeData& donnees) {
  QString texte;
  if (donnees.hasFormat(QString::fromLatin1(kFormatMozUrl))) {
    const QByteArray octets = donnees.data(QString::fromLatin1(kFormatMozUrl));
    // The data is read as raw UTF-16 in host byte order; dividing the size by 2 drops an odd
    // trailing byte.
    texte = QString::fromUtf16(reinterpret_cast<const char16_t*>(octets.constData()),
                               octets.size() / 2);
  } else if (donnees.hasFormat(QString::fromLatin1(kFormatNetscape))) {
    texte = QString::fromUtf8(donnees.data(QString::fromLatin1(kFormatNetscape)));
  }
  // The first line holds the address and the second the title. With neither format present, texte
  // is empty, split returns one empty item, and no title comes back.
  const QStringList lignes = texte.split(QChar(u'\n'));
  return lignes.size() >= 2 ? lignes[1].trimmed() : QString();
}

// For an Internet shortcut the name without its extension serves as the title, so "Accueil.url"
// gives "Accueil"; any other file keeps its full name.
QString TitreDuFichier(const QString& chemin) {
  const QFileInfo info(chemin);
  return info.suffix().compare(u"url", Qt::CaseInsensitive) == 0 ? info.completeBaseName()
                                                                 : info.fileName();
}

}  // namespace

TContenuDepot AnalyserDepot(const QMimeData* donnees) {
  TContenuDepot contenu;
  if (donnees == nullptr) return contenu;
  // Empty URLs are removed first, so a drag whose list holds only empty entries is judged by its
  // text instead.
  QList<QUrl> urls = donnees->urls();
  urls.erase(std::remove_if(urls.begin(), urls.end(), [](const QUrl& u) { return u.isEmpty(); }),
             urls.end());
  if (!urls.isEmpty()) {
    // A single URL that is not a local file turns the whole drag into Liens; local files in such a
    // mixed drag are kept as paths among the addresses.
    const bool fichiersSeuls =
        std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
    for (const QUrl& url : urls) {
      contenu.elements.append(url.isLocalFile() ? url.toLocalFile()
                                                : url.toString(QUrl::FullyEncoded));
    }
    contenu.genre = fichiersSeuls ? TContenuDepot::Genre::Fichiers : TContenuDepot::Genre::Liens;
  } else if (donnees->hasText()) {
    const QString lien = LienDuTexte(donnees->text());
    if (lien.isEmpty()) return contenu;
    contenu.elements.append(lien);
    contenu.genre = TContenuDepot::Genre::Liens;
  } else {
    return contenu;
  }
  // The title falls back in order: the browser's title, then the address itself for text or web
  // links, then the file's name when the first element is a local file in a mixed drag.
  if (contenu.genre == TContenuDepot::Genre::Liens) {
    contenu.titre = TitreFourni(*donnees);
    if (contenu.titre.isEmpty()) {
      contenu.titre = urls.isEmpty() || !urls.first().isLocalFile()
                          ? contenu.elements.first()
                          : TitreDuFichier(contenu.elements.first());
    }
  }
  return contenu;
}

// The loop walks at most 255 characters and steps over a surrogate pair as one, so the cut never
// splits a pair; for example, 300 emoji (600 UTF-16 units) are cut after 255 emoji. toStdString
// then encodes the result as UTF-8.
std::string CouperNomDepose(const QString& nom) {
  qsizetype fin = 0;
  for (qsizetype caracteres = 0; fin < nom.size() && caracteres < kLongueurNomDepose;
       ++caracteres) {
    const bool paire = nom.at(fin).isHighSurrogate() && fin + 1 < nom.size() &&
                       nom.at(fin + 1).isLowSurrogate();
    fin += paire ? 2 : 1;
  }
  return nom.left(fin).toStdString();
}

TDropURLTarget::TDropURLTarget(QObject* proprietaire) : QObject(proprietaire) {
  setObjectName(QStringLiteral("DropURLTarget1"));
}

void TDropURLTarget::Enregistrer(QWidget& zone) {
  zone.setAcceptDrops(true);
  // The filter receives the zone's drag events before the widget does; every registered widget
  // shares this one object's fields.
  zone.installEventFilter(this);
}

bool TDropURLTarget::eventFilter(QObject* objet, QEvent* evenement) {
  switch (evenement->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both event types.
      auto* glisse = static_cast<QDragMoveEvent*>(evenement);
      const TContenuDepot contenu = AnalyserDepot(glisse->mimeData());
      // The drag is analysed again on every move, so a change in Accepte's answer takes effect
      // while the drag is still in progress.
      if (contenu.genre == TContenuDepot::Genre::Rien || (Accepte && !Accepte())) {
        glisse->ignore();
        return true;
      }
      if (contenu.genre == TContenuDepot::Genre::Liens) {
        if (glisse->possibleActions() & Qt::LinkAction) glisse->setDropAction(Qt::LinkAction);
        glisse->accept();
        // URL, Title and OnEnter are set once per accepted link drag: either on enter, or on a
        // move when no accepted link drag has been recorded yet.
        if (evenement->type() == QEvent::DragEnter || !liensEnCours_) {
          URL = contenu.elements.first();
          Title = contenu.titre;
          URLs = contenu.elements;
          liensEnCours_ = true;
          if (OnEnter) OnEnter();
        }
      } else {
        // File drags are accepted without touching URL or Title and without calling OnEnter; they
        // are handed over only at the drop.
        glisse->acceptProposedAction();
      }
      return true;
    }
    case QEvent::DragLeave:
      // OnLeave fires only when a link drag was recorded, so each OnLeave follows an OnEnter.
      if (liensEnCours_) {
        liensEnCours_ = false;
        if (OnLeave) OnLeave();
      }
      return true;
    case QEvent::Drop: {
      auto* depot = static_cast<QDropEvent*>(evenement);
      // The flag is saved before the reset so that the drop knows whether URL and Title were
      // already filled during the drag.
      const bool liensVus = liensEnCours_;
      liensEnCours_ = false;
      const TContenuDepot contenu = AnalyserDepot(depot->mimeData());
      if (contenu.genre == TContenuDepot::Genre::Rien || (Accepte && !Accepte())) {
        depot->ignore();
        return true;
      }
      if (contenu.genre == TContenuDepot::Genre::Fichiers) {
        depot->acceptProposedAction();
        if (OnDropFiles) OnDropFiles(contenu.elements);
        return true;
      }
      if (depot->possibleActions() & Qt::LinkAction) depot->setDropAction(Qt::LinkAction);
      depot->accept();
      // Values set during the drag are kept; only URLs is refreshed, from the drop's own data.
      if (!liensVus) {
        URL = contenu.elements.first();
        Title = contenu.titre;
      }
      URLs = contenu.elements;
      if (OnDrop) OnDrop();
      return true;
    }
    default:
      // Any other event goes to the base filter, which does not stop it.
      return QObject::eventFilter(objet, evenement);
  }
}

}  // namespace marbelune
