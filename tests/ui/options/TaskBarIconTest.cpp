#include "ui/qt/TaskBarIcon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

#include "ui/qt/TrayMinimize.h"

namespace quillon {
namespace {

using Notification = TrayShell::Notification;

// Records what reaches the desktop's tray.
class RecordingShell : public TrayShell {
 public:
  struct Call {
    std::string op;
    bool hasTip;
    QString tip;
  };
  bool available = true;
  bool answer = true;
  std::vector<Call>* calls;

  explicit RecordingShell(std::vector<Call>* log) : calls(log) {}
  bool Available() const override { return available; }
  bool Add(const QIcon&, const QString* tip) override { return Record("add", tip); }
  bool Modify(const QIcon&, const QString* tip) override { return Record("modify", tip); }
  bool Delete() override { return Record("delete", nullptr); }
  void Send(Notification n) { Notify(n); }

 private:
  bool Record(const char* op, const QString* tip) {
    calls->push_back({op, tip != nullptr, tip ? *tip : QString()});
    return answer;
  }
};

class RecordingIcon : public CTaskBarIcon {
 public:
  explicit RecordingIcon(std::unique_ptr<TrayShell> shell) : CTaskBarIcon(std::move(shell)) {}
  std::vector<std::string> handled;
  void OnMouseMove() override { handled.push_back("move"); }
  void OnLButtonDown() override { handled.push_back("ldown"); }
  void OnLButtonUp() override { handled.push_back("lup"); }
  void OnRButtonDown() override { handled.push_back("rdown"); }
  void OnRButtonUp() override { handled.push_back("rup"); }
  void OnLButtonDblClk() override { handled.push_back("ldbl"); }
  void OnRButtonDblClk() override { handled.push_back("rdbl"); }
};

class TaskBarIcon : public ::testing::Test {
 protected:
  TaskBarIcon() {
    auto s = std::make_unique<RecordingShell>(&calls);
    shell = s.get();
    icon = std::make_unique<RecordingIcon>(std::move(s));
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    picture = QIcon(QPixmap::fromImage(image));
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (const auto& c : calls) ops.push_back(c.op);
    return ops;
  }

  std::vector<RecordingShell::Call> calls;
  RecordingShell* shell = nullptr;
  std::unique_ptr<RecordingIcon> icon;
  QIcon picture;
};

TEST_F(TaskBarIcon, AddsOnceThenModifiesAndRemovesOnlyWhatIsShown) {
  EXPECT_FALSE(icon->RemoveIcon());
  EXPECT_TRUE(calls.empty()) << "nothing is sent when no icon is shown";

  EXPECT_TRUE(icon->SetIcon(picture, "Quillon"));
  EXPECT_TRUE(icon->SetIcon(picture, "Quillon"));
  EXPECT_TRUE(icon->IconShown());
  EXPECT_TRUE(icon->RemoveIcon());
  EXPECT_FALSE(icon->IconShown());
  EXPECT_FALSE(icon->RemoveIcon());
  EXPECT_EQ(Ops(), (std::vector<std::string>{"add", "modify", "delete"}));
}

TEST_F(TaskBarIcon, FailedAddIsTriedAgain) {
  shell->answer = false;
  EXPECT_FALSE(icon->SetIcon(picture, "Quillon"));
  EXPECT_FALSE(icon->IconShown());
  shell->answer = true;
  EXPECT_TRUE(icon->SetIcon(picture, "Quillon"));
  EXPECT_EQ(Ops(), (std::vector<std::string>{"add", "add"}));
}

TEST_F(TaskBarIcon, TipIsCutToWhatTheTrayTakes) {
  const QString longTip = QString(200, QChar('x'));
  // 126 letters and then a character outside the basic plane, whose halves straddle the cut.
  const QString pairTip = QString(126, QChar('y')) + QString::fromUtf8("\xF0\x9F\x82\xA1") + "z";
  icon->SetIcon(picture, "Quillon");
  icon->SetIcon(picture, longTip);
  icon->SetIcon(picture, pairTip);
  icon->SetIcon(picture, nullptr);
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].tip, "Quillon");
  EXPECT_EQ(calls[1].tip, QString(127, QChar('x')));
  EXPECT_EQ(calls[2].tip, QString(126, QChar('y')));
  EXPECT_FALSE(calls[3].hasTip) << "no tip keeps the one shown";
}

TEST_F(TaskBarIcon, NotificationsReachTheirHandlers) {
  const Notification all[] = {Notification::MouseMove,   Notification::LButtonDown,
                              Notification::LButtonUp,   Notification::RButtonDown,
                              Notification::RButtonUp,   Notification::LButtonDblClk,
                              Notification::RButtonDblClk};
  for (Notification n : all) shell->Send(n);
  EXPECT_EQ(icon->handled, (std::vector<std::string>{"move", "ldown", "lup", "rdown", "rup",
                                                     "ldbl", "rdbl"}));
}

TEST_F(TaskBarIcon, DestroyingTheOwnerTakesTheIconAway) {
  icon->SetIcon(picture, "Quillon");
  icon.reset();
  EXPECT_EQ(Ops(), (std::vector<std::string>{"add", "delete"}));
}

TEST_F(TaskBarIcon, MinimisingHidesTheWindowOnlyWhereThereIsATray) {
  QWidget window;
  window.show();
  shell->available = false;
  EXPECT_FALSE(MinimizeToTray(window, *icon, picture));
  EXPECT_TRUE(window.isVisible()) << "with no tray the window minimises as usual";
  EXPECT_TRUE(calls.empty());

  shell->available = true;
  EXPECT_TRUE(MinimizeToTray(window, *icon, picture));
  EXPECT_FALSE(window.isVisible());
  ASSERT_EQ(Ops(), std::vector<std::string>{"add"});
  EXPECT_EQ(calls[0].tip, "Quillon");

  RestoreFromTray(window, *icon);
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(icon->IconShown());
  EXPECT_EQ(Ops(), (std::vector<std::string>{"add", "delete"}));
}

TEST(QtTrayShell, WithoutATrayNothingIsShown) {
  // The offscreen platform has no notification area.
  CTaskBarIcon icon;
  ASSERT_FALSE(icon.TrayAvailable());
  EXPECT_FALSE(icon.SetIcon(QIcon(), "Quillon"));
  EXPECT_FALSE(icon.IconShown());
  EXPECT_FALSE(icon.RemoveIcon());
}

}  // namespace
}  // namespace quillon
