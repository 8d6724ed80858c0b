#include "ui/qt/AboutDlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "tests/ui/options/UrlRecorder.h"
#include "res/Strings.h"

namespace quillon {
namespace {

void Click(QWidget* w, QPoint at) {
  const QPointF local(at), global(w->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

void Press(QWidget* w, int key) {
  QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &down);
}

TEST(AboutDlg, ShowsTheNoticesInTheSmallFontAndTheLinksInBold) {
  CAboutDlg about;
  about.show();
  EXPECT_EQ(about.windowTitle(), "About Quillon");
  const struct {
    int id;
    int string;
  } notices[] = {{CAboutDlg::IDC_WARNING, IDS_LEGAL_WARNING}, {CAboutDlg::IDC_TRADEMARK, IDS_TRADEMARK}};
  for (const auto& n : notices) {
    QLabel* label = about.Control(n.id);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), LoadString(n.string));
    EXPECT_EQ(label->font().pixelSize(), 10);
  }
  for (int id : {CAboutDlg::IDC_EMAIL_LINK, CAboutDlg::IDC_WEB_LINK}) {
    QLabel* link = about.Control(id);
    EXPECT_EQ(link->font().weight(), QFont::Bold) << id;
    EXPECT_EQ(link->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << id;
    // The whole address is visible.
    EXPECT_GE(link->width(), link->sizeHint().width()) << id;
  }
}

// The build's version, as CMake worked it out for the package and --version, in full.
TEST(AboutDlg, ShowsTheBuildsVersion) {
  CAboutDlg about;
  about.show();
  QLabel* version = about.Control(CAboutDlg::IDC_VERSION);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text().toStdString(), std::string("Version ") + QUILLON_VERSION);
  EXPECT_GE(version->width(), version->sizeHint().width());
}

TEST(AboutDlg, LinksOpenOnClickAndOnEnter) {
  CAboutDlg about;
  about.show();
  QLabel* mail = about.Control(CAboutDlg::IDC_EMAIL_LINK);
  QLabel* web = about.Control(CAboutDlg::IDC_WEB_LINK);

  test::UrlRecorder browser;
  Click(mail, QPoint(6, mail->height() / 2));
  Click(web, QPoint(6, web->height() / 2));
  Press(web, Qt::Key_Return);
  Press(mail, Qt::Key_Enter);
  Press(mail, Qt::Key_Space);  // only Enter opens
  EXPECT_EQ(browser.opened,
            (QStringList{"mailto:support@quillon-poker.com", "https://www.quillon-poker.com/",
                         "https://www.quillon-poker.com/", "mailto:support@quillon-poker.com"}));
}

TEST(AboutDlg, OkClosesIt) {
  CAboutDlg about;
  about.show();
  about.OkButton()->click();
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Rejected) << "the only button carries the cancel id";
}

}  // namespace
}  // namespace quillon
