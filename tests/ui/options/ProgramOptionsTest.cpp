// The window's side of the options: the menu command, saving and applying on OK only, and
// minimising to the tray.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "tests/support/RecordingMonitor.h"
#include "tests/support/SettingsPrint.h"
#include "settings/Config.h"
#include "ui/qt/Menus.h"
#include "ui/qt/OptionsDlg.h"
#include "ui/qt/TovikDlg.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class FakeTray : public TrayShell {
 public:
  bool available = true;
  int adds = 0;
  bool Available() const override { return available; }
  bool Add(const QIcon&, const QString*) override { return ++adds, available; }
  bool Modify(const QIcon&, const QString*) override { return true; }
  bool Delete() override { return true; }
};

class ProgramOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "quillon-options-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    file = dir / "Brisolt.ini";
  }
  void TearDown() override {
    window.reset();
    fs::remove_all(dir);
  }
  void Open(bool trayAvailable = true) {
    WindowEnvironment env;
    env.reportSaveError = [this](const QString& f, const QString& reason) {
      saveErrors.push_back(f + " | " + reason);
    };
    env.tickCount = [] { return 1000u; };
    env.cursorPos = [] { return PortPoint{}; };
    env.settingsFile = file;
    env.trayShell = [this, trayAvailable] {
      auto shell = std::make_unique<FakeTray>();
      shell->available = trayAvailable;
      tray = shell.get();
      return shell;
    };
    window = std::make_unique<CTovikDlg>(monitor, env);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  template <typename T>
  static T* Control(COptionsDlg& dlg, int id) {
    return qobject_cast<T*>(dlg.Control(id));
  }
  // The options dialog, one option changed (AlwaysHint) and OK.
  void OkAfterTogglingAlwaysHint() {
    window->runOptionsDialog = [](COptionsDlg& dlg) {
      dlg.show();
      Control<QCheckBox>(dlg, COptionsDlg::IDC_ALWAYS_HINT)->click();
      Control<QPushButton>(dlg, COptionsDlg::IDOK_BUTTON)->click();
      return dlg.result();
    };
    window->OnProgramOptions();
  }

  fs::path dir, file;
  testing::RecordingMonitor monitor;
  FakeTray* tray = nullptr;
  std::unique_ptr<CTovikDlg> window;
  std::vector<QString> saveErrors;
};

TEST_F(ProgramOptions, OkSavesTheFileAndAppliesSpeedAndTopmost) {
  Open();
  ASSERT_FALSE(fs::exists(file));
  ASSERT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  window->runOptionsDialog = [](COptionsDlg& dlg) {
    dlg.show();
    Control<QCheckBox>(dlg, COptionsDlg::IDC_ALWAYS_ON_TOP)->click();
    Control<QSlider>(dlg, COptionsDlg::IDC_SPEED)->setValue(5);
    Control<QPushButton>(dlg, COptionsDlg::IDOK_BUTTON)->click();
    return dlg.result();
  };
  window->OnProgramOptions();
  EXPECT_EQ(window->settings().PlaySpeed, 2000);
  EXPECT_EQ(window->settings().AlwaysOnTop, 0);
  EXPECT_EQ(monitor.commandDelayMs, 2000);
  EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  Settings saved;
  LoadSettings(saved, file);
  EXPECT_EQ(saved, window->settings());
}

TEST_F(ProgramOptions, AFailedSaveIsToldOnceAndTheOptionsStillHold) {
  // Where the settings folder should be there is a file of the user's: nothing can be
  // created under it, even by root, and it must survive.
  const fs::path blocker = dir / "config";
  std::ofstream(blocker) << "mine";
  file = blocker / "quillon" / "Brisolt.ini";
  Open();
  window->runOptionsDialog = [](COptionsDlg& dlg) {
    dlg.show();
    Control<QSlider>(dlg, COptionsDlg::IDC_SPEED)->setValue(3);
    Control<QPushButton>(dlg, COptionsDlg::IDOK_BUTTON)->click();
    return dlg.result();
  };
  window->OnProgramOptions();
  ASSERT_EQ(saveErrors.size(), 1u);
  EXPECT_TRUE(saveErrors[0].startsWith(QString::fromStdString(file.string()) + " | "))
      << saveErrors[0].toStdString();
  EXPECT_TRUE(saveErrors[0].contains("cannot create the folder")) << saveErrors[0].toStdString();
  EXPECT_EQ(window->settings().PlaySpeed, 1000);
  EXPECT_EQ(monitor.commandDelayMs, 1000);
  EXPECT_EQ(Read(blocker), "mine");

  // Cancel saves nothing, so it tells nothing.
  window->runOptionsDialog = [](COptionsDlg& dlg) {
    dlg.show();
    Control<QPushButton>(dlg, COptionsDlg::IDCANCEL_BUTTON)->click();
    return dlg.result();
  };
  window->OnProgramOptions();
  EXPECT_EQ(saveErrors.size(), 1u);
}

TEST_F(ProgramOptions, DefaultThenCancelTouchesNeitherSettingsNorFile) {
  const std::string mine = "; mine\n[SPEED]\nPlaySpeed:=3000\n[GAME]\nBetValue:=2\n";
  std::ofstream(file, std::ios::binary) << mine;
  Open();
  const Settings before = window->settings();
  ASSERT_EQ(before.PlaySpeed, 3000);
  int runs = 0;
  window->runOptionsDialog = [&](COptionsDlg& dlg) {
    ++runs;
    dlg.show();
    Control<QPushButton>(dlg, COptionsDlg::IDC_DEFAULT)->click();
    Control<QPushButton>(dlg, COptionsDlg::IDCANCEL_BUTTON)->click();
    return dlg.result();
  };
  // Through the menu bar's "Program options", as the user reaches it.
  auto* bar = window->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  for (QAction* top : bar->actions())
    for (QAction* item : top->menu()->actions())
      if (item->data().toInt() == ID_PROGRAM_OPTIONS) item->trigger();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(window->settings(), before);
  EXPECT_EQ(monitor.commandDelayMs, 3000);
  EXPECT_EQ(Read(file), mine);
}

// OK after changing one option writes back every value the user did not edit as it was read:
// a sound file name that is not UTF-8 or longer than the line edit holds, and a play time
// that is not one of the dialog's choices (which means no limit).
TEST_F(ProgramOptions, OkKeepsWhatTheUserDidNotTouch) {
  struct Case {
    const char* name;
    std::string sound;      // SoundFile: as stored
    std::string playTime;   // PlayTime: as stored
    std::string savedTime;  // PlayTime: after OK
  };
  const Case cases[] = {
      {"latin-1 name", "jos\xe9.wav", "8", "8"},
      {"invalid UTF-8 and a control byte", "a\xff\xc3(\x01.wav", "0", "0"},
      {"carriage return and NUL inside", std::string("x\ry\0z.wav", 10), "1", "1"},
      {"name longer than the line edit", "/tmp/" + std::string(40000, 'n') + ".wav", "2", "2"},
      {"play time far below the list", "ding.wav", "-99999999999", "0"},
      {"play time between the choices", "ding.wav", "3", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "[AUTO-PLAY]\nAlwaysPlayAgain:=1\nPlayTime:=" << c.playTime
        << "\n[SOUND]\nPlaySoundOnStart2:=1\nSoundFile:=" << c.sound << "\n";
    Open();
    EXPECT_EQ(window->settings().SoundFile, c.sound);
    OkAfterTogglingAlwaysHint();
    EXPECT_EQ(window->settings().AlwaysHint, 0);
    const std::string saved = Read(file);
    EXPECT_NE(saved.find("\nSoundFile:=" + c.sound + "\n"), std::string::npos);
    EXPECT_NE(saved.find("\nPlayTime:=" + c.savedTime + "\n"), std::string::npos) << saved;
  }
}

// A value in Latin-1 survives OK byte for byte wherever it stands when nobody touched it:
// the two names the dialog shows (the sound file, the pay table) and keys of every section
// that the program does not know.
TEST_F(ProgramOptions, OkKeepsLatinOneValuesOfEverySection) {
  const std::string latin = "caf\xe9";
  const std::string table = "/tmp/t\xe9.txt";
  const std::vector<std::string> lines = {
      "[SPEED]",
      "PlaySpeed:=500",
      "Note:=" + latin,
      "[GENERAL]",
      "AlwaysHint:=1",
      "Note:=" + latin,
      "[AUTO-PLAY]",
      "PlayTime:=0",
      "Note:=" + latin,
      "[SOUND]",
      "SoundFile:=" + latin + ".wav",
      "Note:=" + latin,
      "[GAME]",
      "BetValue:=-1",
      "Note:=" + latin,
      "[STRATEGY]",
      "Strategy:=rules",
      "PayTable:=" + table,
      "Note:=" + latin,
      "[" + latin + "]",
      "Note:=" + latin,
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  Open();
  EXPECT_EQ(window->settings().PayTable, table);
  OkAfterTogglingAlwaysHint();
  EXPECT_EQ(window->settings().AlwaysHint, 0);
  EXPECT_EQ(window->settings().PayTable, table);
  // The keys the file lacked are added to their sections, nothing else changes.
  const std::string saved = std::string(1, '\n').append(Read(file));
  for (const std::string& line : lines) {
    if (line == "AlwaysHint:=1") continue;
    EXPECT_NE(saved.find("\n" + line + "\n"), std::string::npos) << line << "\n" << saved;
  }
  EXPECT_NE(saved.find("\nAlwaysHint:=0\n"), std::string::npos) << saved;
}

// Typing into the sound file box still takes what was typed.
TEST_F(ProgramOptions, AnEditedSoundFileIsSavedAsTyped) {
  std::ofstream(file, std::ios::binary) << "[SOUND]\nPlaySoundOnStart2:=1\nSoundFile:=jos\xe9\n";
  Open();
  window->runOptionsDialog = [](COptionsDlg& dlg) {
    dlg.show();
    Control<QLineEdit>(dlg, COptionsDlg::IDC_SOUND_FILE)->setText(QString::fromUtf8("josé.wav"));
    Control<QPushButton>(dlg, COptionsDlg::IDOK_BUTTON)->click();
    return dlg.result();
  };
  window->OnProgramOptions();
  EXPECT_EQ(window->settings().SoundFile, "jos\xc3\xa9.wav");
  EXPECT_NE(Read(file).find("SoundFile:=jos\xc3\xa9.wav\n"), std::string::npos);
}

TEST_F(ProgramOptions, MinimisingHidesToTheTrayOnlyWhereThereIsOne) {
  std::ofstream(file) << "[GENERAL]\nMinimizeToTray:=1\n";
  for (bool available : {true, false}) {
    SCOPED_TRACE(available ? "tray" : "no tray");
    Open(available);
    window->show();
    window->setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(window->isVisible(), !available);
    EXPECT_EQ(window->IconShown(), available);
    EXPECT_EQ(tray->adds, available ? 1 : 0);
    if (available) {
      window->OnLButtonDblClk();
      EXPECT_TRUE(window->isVisible());
      EXPECT_FALSE(window->IconShown());
    }
  }
}

TEST_F(ProgramOptions, MinimisingWithoutTheOptionNeverUsesTheTray) {
  Open();
  window->show();
  window->setWindowState(Qt::WindowMinimized);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(tray->adds, 0);
}

}  // namespace
}  // namespace quillon
