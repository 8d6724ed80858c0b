#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/play/PlayOptions.h"

namespace quillon::play {
namespace {

TEST(PlayOptionsTest, ReadsLimitsSettingsAndDisplay) {
  PlayOptions options;
  std::string message;
  ASSERT_EQ(ParsePlayOptions(
                {"--hands", "10", "--seconds", "0", "--settings", "a b.ini", "--display", ":3",
                 "--references", "my refs"},
                options, message),
            ParseResult::kRun);
  EXPECT_EQ(options.references, "my refs");
  EXPECT_EQ(options.hands, 10);
  EXPECT_EQ(options.seconds, 0);
  EXPECT_EQ(options.settingsFile, "a b.ini");
  EXPECT_EQ(options.display, ":3");
  EXPECT_TRUE(options.strategy.empty());
  EXPECT_TRUE(options.payTable.empty());

  PlayOptions advice;
  ASSERT_EQ(ParsePlayOptions({"--strategy", "best", "--paytable", "17-7-5"}, advice, message),
            ParseResult::kRun);
  EXPECT_EQ(advice.strategy, "best");
  EXPECT_EQ(advice.payTable, "17-7-5");

#ifdef QUILLON_HAS_HISTORY
  PlayOptions history;
  ASSERT_EQ(ParsePlayOptions({"--history", "none"}, history, message), ParseResult::kRun);
  EXPECT_EQ(history.history, "none");
  EXPECT_EQ(ParsePlayOptions({"--history"}, history, message), ParseResult::kError);
  EXPECT_EQ(message, "--history needs a file name or none");
  EXPECT_NE(PlayUsage().find("--history FILE"), std::string::npos);
#endif

#ifndef _WIN32
  PlayOptions desktop;
  ASSERT_EQ(ParsePlayOptions({"--backend", "wayland", "--hands", "2"}, desktop, message),
            ParseResult::kRun);
  EXPECT_EQ(desktop.backend, DesktopBackend::kWayland);
  EXPECT_EQ(desktop.hands, 2);
  ASSERT_EQ(ParsePlayOptions({"--backend", "x11"}, desktop, message), ParseResult::kRun);
  EXPECT_EQ(desktop.backend, DesktopBackend::kX11);
  EXPECT_NE(PlayUsage().find("--backend x11|wayland"), std::string::npos);
#endif

  PlayOptions none;
  ASSERT_EQ(ParsePlayOptions({}, none, message), ParseResult::kRun);
  EXPECT_EQ(none.backend, DesktopBackend::kAuto);
  EXPECT_FALSE(none.history.has_value());
  EXPECT_EQ(none.hands, -1);
  EXPECT_EQ(none.seconds, -1);
  EXPECT_TRUE(none.settingsFile.empty());
  EXPECT_TRUE(none.references.empty());
}

TEST(PlayOptionsTest, BadArgumentsAreErrorsThatNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  };
  const Case cases[] = {
      {{"--hands"}, "--hands needs a value"},
      {{"--hands", "-1"}, "not '-1'"},
      {{"--hands", "ten"}, "not 'ten'"},
      {{"--seconds", "5s"}, "not '5s'"},
      {{"--seconds", ""}, "not ''"},
      {{"--hands", "99999999999999999999999"}, "whole number"},
      {{"--settings"}, "--settings needs a value"},
      {{"--settings", ""}, "--settings needs a value"},
      {{"--display"}, "--display needs a value"},
      {{"--fast"}, "unknown option '--fast'"},
      {{"--strategy"}, "--strategy needs rules or best"},
      {{"--strategy", "Best"}, "unknown strategy 'Best' (rules or best)"},
      {{"--paytable", ""}, "--paytable needs a value"},
      {{"--references"}, "--references needs a value"},
#ifndef _WIN32
      {{"--backend"}, "--backend needs x11, wayland, wayland-portal or wayland-mutter"},
      {{"--backend", "Wayland"},
       "unknown desktop 'Wayland' (x11, wayland, wayland-portal or wayland-mutter)"},
      {{"--backend", ""}, "unknown desktop '' (x11, wayland, wayland-portal or wayland-mutter)"},
#else
      {{"--backend", "x11"}, "unknown option '--backend'"},
#endif
  };
  for (const Case& c : cases) {
    PlayOptions options;
    std::string message;
    EXPECT_EQ(ParsePlayOptions(c.args, options, message), ParseResult::kError) << c.mentions;
    EXPECT_NE(message.find(c.mentions), std::string::npos) << message;
  }
}

TEST(PlayOptionsTest, HelpWinsWherever) {
  PlayOptions options;
  std::string message;
  EXPECT_EQ(ParsePlayOptions({"--hands", "3", "--help"}, options, message), ParseResult::kHelp);
  EXPECT_EQ(ParsePlayOptions({"-h"}, options, message), ParseResult::kHelp);
  EXPECT_NE(PlayUsage().find("--hands N"), std::string::npos);
}

}  // namespace
}  // namespace quillon::play
