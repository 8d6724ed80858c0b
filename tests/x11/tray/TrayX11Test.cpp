#include <gtest/gtest.h>
#include <stdlib.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QScreen>
#include <QMenu>
#include <QTimer>
#include <QDialog>
#include <QImage>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/XSession.h"
#include "tests/support/RecordingMonitor.h"
#include "ui/qt/Menus.h"
#include "ui/qt/TovikDlg.h"

namespace quillon {
namespace {

// Runs Qt's events until done() holds or a generous time has passed.
bool WaitFor(const std::function<bool()>& done, int seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// The test's own view of the desktop, as another client (the "user") sees it.
class Desktop {
 public:
  Desktop() : c_(xcb_connect(nullptr, nullptr)) {
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  }
  ~Desktop() { xcb_disconnect(c_); }
  bool ok() const { return xcb_connection_has_error(c_) == 0; }

  xcb_atom_t Atom(const char* name) {
    auto* r = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(r);
    return atom;
  }

  bool Viewable(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    const bool viewable = r && r->map_state == XCB_MAP_STATE_VIEWABLE;
    free(r);
    return viewable;
  }

  // Asks the window manager to iconify a client window, as its minimise button does.
  void Iconify(xcb_window_t w) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = Atom("WM_CHANGE_STATE");
    ev.data.data32[0] = 3;  // IconicState
    xcb_send_event(c_, 0, screen_->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c_);
  }

  // Viewable windows that take part in the XEmbed protocol and are docked somewhere below
  // the root without being managed clients (those carry WM_STATE), with their centres in
  // root coordinates: the icons in the tray.
  std::vector<std::pair<xcb_window_t, std::pair<int, int>>> DockedIcons() {
    std::vector<std::pair<xcb_window_t, std::pair<int, int>>> found;
    const xcb_atom_t xembed = Atom("_XEMBED_INFO");
    const xcb_atom_t wmState = Atom("WM_STATE");
    Walk(screen_->root, [&](xcb_window_t w, xcb_window_t parent) {
      if (parent == screen_->root || !Viewable(w) || !HasProperty(w, xembed) ||
          HasProperty(w, wmState))
        return;
      auto* g = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
      auto* t = xcb_translate_coordinates_reply(
          c_, xcb_translate_coordinates(c_, w, screen_->root, 0, 0), nullptr);
      if (g && t) found.push_back({w, {t->dst_x + g->width / 2, t->dst_y + g->height / 2}});
      free(g);
      free(t);
    });
    return found;
  }

  void Press(int x, int y, int button) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, x, y, 0);
    xcb_test_fake_input(c_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  void Release(int button) {
    xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c_);
  }
  void Click(int x, int y) {
    Press(x, y, 1);
    Release(1);
  }

  void DoubleClick(int x, int y) {
    xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen_->root, x, y, 0);
    for (int i = 0; i < 2; ++i) {
      xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c_);
  }

 private:
  bool HasProperty(xcb_window_t w, xcb_atom_t property) {
    auto* p = xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    const bool has = p && p->type != XCB_ATOM_NONE;
    free(p);
    return has;
  }

  void Walk(xcb_window_t w, const std::function<void(xcb_window_t, xcb_window_t)>& visit) {
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, w), nullptr);
    if (!r) return;
    const xcb_window_t* kids = xcb_query_tree_children(r);
    const int n = xcb_query_tree_children_length(r);
    std::vector<xcb_window_t> children(kids, kids + n);
    free(r);
    for (xcb_window_t k : children) {
      visit(k, w);
      Walk(k, visit);
    }
  }

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
};

// The assistant's window over a recording monitor, with a settings file that asks for
// minimising to the tray.
class TrayWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "quillon-tray-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ / "Brisolt.ini") << "[GENERAL]\nMinimizeToTray:=1\nAlwaysOnTop:=0\n";
    WindowEnvironment env = WindowEnvironment::Desktop();
    env.settingsFile = dir_ / "Brisolt.ini";
    window = std::make_unique<CTovikDlg>(monitor, env);
    ASSERT_TRUE(desktop.ok());
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }))
        << "fluxbox offers no system tray";
    window->show();
    id = static_cast<xcb_window_t>(window->winId());
    ASSERT_TRUE(WaitFor([&] { return desktop.Viewable(id); }));
    ASSERT_TRUE(desktop.DockedIcons().empty());
  }
  void TearDown() override {
    window.reset();
    std::filesystem::remove_all(dir_);
  }

  // Minimised through the window manager, as its minimise button does.
  void MinimiseToTray() {
    desktop.Iconify(id);
    ASSERT_TRUE(WaitFor([&] {
      return !window->isVisible() && !desktop.Viewable(id) && window->IconShown() &&
             desktop.DockedIcons().size() == 1;
    })) << "the window did not go to the tray";
  }
  bool Restored() {
    return window->isVisible() && !window->isMinimized() && desktop.Viewable(id) &&
           !window->IconShown() && desktop.DockedIcons().empty();
  }

  Desktop desktop;
  testing::RecordingMonitor monitor;
  std::unique_ptr<CTovikDlg> window;
  xcb_window_t id = 0;

 private:
  std::filesystem::path dir_;
};

TEST_F(TrayWindowTest, MinimiseDocksAnIconAndADoubleClickBringsTheWindowBack) {
  MinimiseToTray();

  // Nothing brings it back by itself.
  WaitFor([] { return false; }, 1);
  EXPECT_FALSE(desktop.Viewable(id));

  const auto icons = desktop.DockedIcons();
  ASSERT_EQ(icons.size(), 1u);
  desktop.DoubleClick(icons[0].second.first, icons[0].second.second);
  ASSERT_TRUE(WaitFor([&] { return Restored(); })) << "the double-click did not restore the window";
}

TEST_F(TrayWindowTest, RightButtonReleaseOpensTheMenuAtTheCursorAndRestoreWorks) {
  MinimiseToTray();
  const auto [x, y] = desktop.DockedIcons()[0].second;

  // Watches for the tray menu from inside its own event loop and picks Restore.
  QRect menuRect;
  bool openBeforeRelease = false;
  bool released = false;
  int ticks = 0;
  QTimer watch;
  watch.start(50);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu && !released) openBeforeRelease = true;
    if (menu && ++ticks > 200) menu->close();  // never hang in the menu's loop
    // Click only once the server shows the menu, so the click cannot land beneath it.
    if (!menu || !menu->isVisible() || menuRect.isValid() ||
        !desktop.Viewable(static_cast<xcb_window_t>(menu->winId())))
      return;
    menuRect = menu->geometry();
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() != ID_TRAY_RESTORE) continue;
      const QPoint at = menu->mapToGlobal(menu->actionGeometry(action).center());
      desktop.Click(at.x(), at.y());
    }
  });

  desktop.Press(x, y, 3);
  WaitFor([] { return false; }, 1);  // the menu waits for the release
  released = true;
  desktop.Release(3);
  ASSERT_TRUE(WaitFor([&] { return Restored(); }))
      << "Restore from the tray menu did not bring the window back; menu shown "
      << menuRect.isValid();
  EXPECT_FALSE(openBeforeRelease);
  ASSERT_TRUE(menuRect.isValid());
  // Bottom-right corner at the cursor; Qt lifts a menu above panels such as the toolbar
  // that holds the tray.
  const int lowest = QGuiApplication::primaryScreen()->availableGeometry().bottom();
  EXPECT_EQ(menuRect.bottomRight(), QPoint(x - 1, std::min(y - 1, lowest)));
}

}  // namespace
}  // namespace quillon

// The desktop must exist before Qt connects to it. Listing the tests needs neither.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  quillon::test::XSession session;
  std::string error;
  if (!session.Start(error)) {
    std::fprintf(stderr, "cannot start the test desktop: %s\n", error.c_str());
    return 1;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  int status = 0;
  {
    QApplication app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  session.Stop();
  return status;
}
