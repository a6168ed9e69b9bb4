// Paints the icon at the usual sizes from the 64-unit drawing of marbelune.svg.
#include "app/gui_Icone.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace marbelune {
namespace {

const QColor kFond(0x1f, 0x3b, 0x73);
const QColor kLune(0xf5, 0xe6, 0xb8);
const QColor kCoche(0x4c, 0xc3, 0x5a);

// The drawing works in a 64-unit space scaled to cote, so each size is painted directly instead of
// being resized from one bitmap; at 16 pixels the scale is 0.25 and the 60-unit square covers 15
// pixels.
QPixmap Dessiner(int cote) {
  QPixmap image(cote, cote);
  image.fill(Qt::transparent);
  QPainter peintre(&image);
  peintre.setRenderHint(QPainter::Antialiasing);
  peintre.scale(cote / 64.0, cote / 64.0);
  peintre.setPen(Qt::NoPen);
  peintre.setBrush(kFond);
  peintre.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  peintre.setBrush(kLune);
  peintre.drawEllipse(QPointF(28, 30), 20, 20);
  // A second disc in the background colour, drawn over the first and offset from it, cuts the
  // crescent out of the full moon.
  peintre.setBrush(kFond);
  peintre.drawEllipse(QPointF(37, 24), 17, 17);
  QPen trait(kCoche, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  peintre.setPen(trait);
  peintre.setBrush(Qt::NoBrush);
  const QPointF coche[] = {{24, 38}, {33, 48}, {52, 24}};
  peintre.drawPolyline(coche, 3);
  return image;
}

}  // namespace

QIcon IconeMarbelune() {
  QIcon icone;
  // QIcon picks the closest of these six pixmaps for each size it is asked to show.
  for (int cote : {16, 24, 32, 48, 64, 128}) icone.addPixmap(Dessiner(cote));
  return icone;
}

}  // namespace marbelune
