#include "ui/qt/HoverButton.h"

#include <QPainter>

#include "ui/qt/ResourceImage.h"

namespace quillon {

CHoverButton::CHoverButton(QWidget* parent) : QAbstractButton(parent) {}

void CHoverButton::SetImage(Image which, const QPixmap& pixmap) {
  images_[which] = pixmap;
  UpdateOpaque();
}

void CHoverButton::UpdateOpaque() {
  // With both always-reachable pictures present every repaint covers the button, so the
  // parent need not be painted beneath it on a hover change.
  setAttribute(Qt::WA_OpaquePaintEvent, !images_[Normal].isNull() && !images_[Focus].isNull());
}

bool CHoverButton::LoadBitmaps(const QString& caption) {
  setText(caption);
  images_ = {};
  UpdateOpaque();
  const std::string base = caption.toStdString();
  const QImage normal = LoadNamedImage(base + "U");
  if (normal.isNull()) return false;
  images_[Normal] = QPixmap::fromImage(normal);
  images_[Selected] = QPixmap::fromImage(LoadNamedImage(base + "D"));
  images_[Focus] = QPixmap::fromImage(LoadNamedImage(base + "F"));
  images_[Disabled] = QPixmap::fromImage(LoadNamedImage(base + "X"));
  UpdateOpaque();
  resize(normal.size());
  updateGeometry();
  return true;
}

CHoverButton::Image CHoverButton::ChooseImage() const {
  if (isDown() && !images_[Selected].isNull()) return Selected;
  if (!isEnabled() && !images_[Disabled].isNull()) return Disabled;
  return hover_ ? Focus : Normal;
}

QSize CHoverButton::sizeHint() const {
  return images_[Normal].isNull() ? QSize(98, 31) : images_[Normal].size();
}

void CHoverButton::paintEvent(QPaintEvent*) {
  const QPixmap& pixmap = images_[ChooseImage()];
  if (pixmap.isNull()) return;  // an empty slot leaves the button undrawn
  // One unscaled copy from the picture's origin; focus draws no frame.
  QPainter painter(this);
  painter.drawPixmap(QPoint(0, 0), pixmap, QRect(QPoint(0, 0), size()));
}

void CHoverButton::enterEvent(QEnterEvent* event) {
  QAbstractButton::enterEvent(event);
  hover_ = true;
  update();
}

void CHoverButton::leaveEvent(QEvent* event) {
  QAbstractButton::leaveEvent(event);
  hover_ = false;
  update();
}

}  // namespace quillon
