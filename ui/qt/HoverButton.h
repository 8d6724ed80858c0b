// A skinned push button: one of four pictures by state, lit while the pointer is over it.
#pragma once

#include <QAbstractButton>
#include <QPixmap>
#include <array>

namespace quillon {

class CHoverButton : public QAbstractButton {
  Q_OBJECT

 public:
  // The four pictures, named after the caption plus the letter in brackets.
  enum Image { Normal /*U*/, Selected /*D*/, Focus /*F, shown on hover*/, Disabled /*X*/ };

  explicit CHoverButton(QWidget* parent = nullptr);

  // Uses caption as the button's text and loads the compiled-in pictures caption + "U",
  // and only when that one exists, "D", "F" and "X"; then takes the size of the U picture.
  // Any pictures held before are released. False when the U picture is missing, in which
  // case the button has none and keeps its size.
  bool LoadBitmaps(const QString& caption);

  void SetImage(Image which, const QPixmap& pixmap);
  const QPixmap& GetImage(Image which) const { return images_[which]; }

  bool IsHovered() const { return hover_; }

  // The picture to draw: pressed wins over disabled, disabled over hovered. An empty
  // Selected or Disabled picture falls back to the hovered or normal one.
  Image ChooseImage() const;

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void UpdateOpaque();

  std::array<QPixmap, 4> images_;
  bool hover_ = false;
};

}  // namespace quillon
