#include "ui/qt/HoverButton.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>

namespace quillon {
namespace {

QImage Rgb(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }

// What the button puts on the screen.
QImage Shown(CHoverButton& button) { return Rgb(button.grab().toImage()); }

void Enter(CHoverButton& button) {
  QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&button, &event);
}
void Leave(CHoverButton& button) {
  QEvent event(QEvent::Leave);
  QCoreApplication::sendEvent(&button, &event);
}

TEST(HoverButton, EveryCaptionHasFourDistinctPictures) {
  for (const char* caption : {"HINT", "PLAY", "START", "STOP", "COLLAPSE", "EXPAND"}) {
    SCOPED_TRACE(caption);
    CHoverButton button;
    ASSERT_TRUE(button.LoadBitmaps(caption));
    EXPECT_EQ(button.size(), QSize(98, 31));
    EXPECT_EQ(button.text(), caption);
    QImage pictures[4];
    for (int i = 0; i < 4; ++i) {
      pictures[i] = Rgb(button.GetImage(static_cast<CHoverButton::Image>(i)).toImage());
      ASSERT_EQ(pictures[i].size(), QSize(98, 31)) << "picture " << i;
      for (int j = 0; j < i; ++j) EXPECT_NE(pictures[i], pictures[j]) << i << " vs " << j;
    }
  }
}

TEST(HoverButton, DrawsPressedThenDisabledThenHoveredThenNormal) {
  CHoverButton button;
  ASSERT_TRUE(button.LoadBitmaps("START"));
  const struct {
    const char* name;
    bool down, enabled, hover;
    CHoverButton::Image shown;
  } cases[] = {
      {"normal", false, true, false, CHoverButton::Normal},
      {"hovered", false, true, true, CHoverButton::Focus},
      {"pressed", true, true, false, CHoverButton::Selected},
      {"pressed while hovered", true, true, true, CHoverButton::Selected},
      {"disabled", false, false, false, CHoverButton::Disabled},
      {"disabled under the pointer", false, false, true, CHoverButton::Disabled},
      {"pressed and disabled", true, false, true, CHoverButton::Selected},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    button.setEnabled(c.enabled);
    button.setDown(c.down);
    c.hover ? Enter(button) : Leave(button);
    EXPECT_EQ(button.IsHovered(), c.hover);
    EXPECT_EQ(button.ChooseImage(), c.shown);
    EXPECT_EQ(Shown(button), Rgb(button.GetImage(c.shown).toImage()));
  }
}

TEST(HoverButton, KeyboardFocusChangesNothing) {
  CHoverButton button;
  ASSERT_TRUE(button.LoadBitmaps("HINT"));
  button.show();
  QApplication::setActiveWindow(&button);
  button.setFocus();
  for (int i = 0; i < 100 && !button.hasFocus(); ++i) QCoreApplication::processEvents();
  ASSERT_TRUE(button.hasFocus());
  EXPECT_EQ(Shown(button), Rgb(button.GetImage(CHoverButton::Normal).toImage()));
}

TEST(HoverButton, EmptySlotsFallBackOrLeaveTheButtonUndrawn) {
  const auto solid = [](QRgb colour) {
    QImage image(98, 31, QImage::Format_RGB32);
    image.fill(colour);
    return QPixmap::fromImage(image);
  };
  CHoverButton button;
  button.resize(98, 31);
  button.SetImage(CHoverButton::Focus, solid(0xffffff00));

  // Pressed and disabled without their own pictures show the hovered one...
  Enter(button);
  button.setDown(true);
  EXPECT_EQ(button.ChooseImage(), CHoverButton::Focus);
  button.setDown(false);
  button.setEnabled(false);
  EXPECT_EQ(button.ChooseImage(), CHoverButton::Focus);
  EXPECT_EQ(Shown(button).pixel(40, 15), 0xffffff00u);

  // ...and the normal one once the pointer has left, which is empty: nothing is drawn.
  Leave(button);
  EXPECT_EQ(button.ChooseImage(), CHoverButton::Normal);
  EXPECT_NE(Shown(button).pixel(40, 15), 0xffffff00u);
}

TEST(HoverButton, MissingPicturesLeaveTheButtonBareAndItsSize) {
  CHoverButton button;
  ASSERT_TRUE(button.LoadBitmaps("PLAY"));
  button.resize(60, 20);
  EXPECT_FALSE(button.LoadBitmaps("NOSUCH"));
  EXPECT_EQ(button.size(), QSize(60, 20));
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(button.GetImage(static_cast<CHoverButton::Image>(i)).isNull()) << i;
}

}  // namespace
}  // namespace quillon
