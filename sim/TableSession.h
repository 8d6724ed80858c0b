// The practice table program without its window system: the game, the hand log, and what a
// press and release of the left button on the canvas or on the question's answers do. The
// X11 and the Win32 programs only create the windows, paint the pictures they are given and
// pass the clicks on.
#pragma once

#include <cstdio>
#include <string>

#include "platform/DesktopPort.h"
#include "sim/CanvasRenderer.h"
#include "sim/TableCommandLine.h"

namespace quillon::table {

// What the window side has to do after an event.
struct TableReaction {
  bool redrawCanvas = false;
  bool openDialog = false;  // show the "Leave Game?" question (its picture: DialogPixels)
  bool closeDialog = false;
  bool quit = false;  // the player left the table
};

class TableSession {
 public:
  explicit TableSession(TableProgramOptions options);
  ~TableSession();
  TableSession(const TableSession&) = delete;
  TableSession& operator=(const TableSession&) = delete;

  // Opens the hand log when one was asked for; false with the reason in `error`.
  bool OpenHandLog(std::string& error);

  const TableProgramOptions& options() const { return options_; }
  const TableGame& game() const { return game_; }
  std::string Title() const { return WindowTitle(options_.fun); }
  PixelRows CanvasPixels() const;
  PixelRows PagePixels() const;
  // The question as it reads now: out of tokens, or the number of hands played.
  PixelRows DialogPixels() const;

  // A click counts when the button goes down and comes up over the same target.
  void CanvasPress(int x, int y);
  TableReaction CanvasRelease(int x, int y);
  void DialogPress(int x, int y);
  TableReaction DialogRelease(int x, int y);
  // The question closed by the window manager: the same as staying at the table.
  TableReaction DialogClosed();

 private:
  TableReaction OnCanvasClick(CanvasTarget target);
  TableReaction OnDialogAnswer(DialogTarget answer);
  void LogHand();

  TableProgramOptions options_;
  TableGame game_;
  std::FILE* log_ = nullptr;
  CanvasTarget canvasPress_ = CanvasTarget::kNone;
  DialogTarget dialogPress_ = DialogTarget::kNone;
};

}  // namespace quillon::table
