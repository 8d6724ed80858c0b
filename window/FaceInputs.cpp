#include "window/FaceInputs.h"

#include "control/AutoplayController.h"
#include "control/BetTarget.h"
#include "control/HoldAdvisor.h"
#include "control/MonitorSurface.h"
#include "monitor/GameMonitor.h"
#include "settings/Settings.h"
#include "window/HandCoach.h"

namespace quillon {

StatePicture PictureForState(const PaintInputs& in) {
  switch (in.state) {
    case AwaitingBet:
    case ReadyToDeal:
      if (in.state == ReadyToDeal && in.bet == BetTarget(in.betValue, in.randomBet)) {
        return StatePicture::kDeal;
      }
      return in.betValue < 0 ? StatePicture::kBetMax : StatePicture::kBetOne;
    case LeaveGameDialog:
      return StatePicture::kNo;
    default:
      return StatePicture::kNone;
  }
}

bool PaintsAlike(const PaintInputs& a, const PaintInputs& b) {
  if (a.collapsed != b.collapsed || a.status != b.status || a.elapsed != b.elapsed) return false;
  if (a.collapsed) return true;  // only the background and the status strip show
  if (a.hands != b.hands || a.tokens != b.tokens || a.best != b.best || a.mistakes != b.mistakes ||
      a.coachLines != b.coachLines || a.state != b.state ||
      PictureForState(a) != PictureForState(b) || ArrowsShown(a) != ArrowsShown(b)) {
    return false;
  }
  return a.state != HandDealt || a.snapshot == b.snapshot;
}

FaceReading ReadFace(MonitorSurface& monitor, const Settings& settings,
                     AutoplayController& controller, const HoldAdvisor& advisor, bool collapsed,
                     const HandCoach* coach) {
  FaceReading face;
  PaintInputs& in = face.inputs;
  in.collapsed = collapsed;
  in.state = monitor.state();
  in.bet = monitor.bet();
  if (!collapsed) monitor.CopySnapshot(in.snapshot);
  in.alwaysHint = settings.AlwaysHint;
  in.betValue = settings.BetValue;
  in.hintRequested = controller.hintRequested;
  in.randomBet = controller.randomBet;
  if (!collapsed) {
    in.hands = controller.GetHandsText();
    in.tokens = controller.GetTokensText();
    in.best = controller.GetBestText();
  }
  in.status = controller.GetStatusText();
  in.elapsed = controller.GetElapsedText();

  if (advisor.bestChosen()) {
    face.toolTip = advisor.Describe();
    if (!collapsed && in.state == HandDealt) {
      face.toolTip = advisor.DescribeAdvice(in.snapshot, advisor.Advise(in.snapshot, in.bet));
    }
  }
  if (coach != nullptr) {
    if (!collapsed) in.mistakes = coach->MistakesText(settings);
    // The note is of the hand before: a new deal retires it.
    const CoachNote* note = in.state != HandDealt ? coach->Note(settings) : nullptr;
    if (note != nullptr) {
      face.toolTip = note->toolTip;
      if (settings.CoachPlace == "status") {
        in.status = note->statusText;
      } else if (!collapsed) {
        in.coachLines = note->panelLines;
      }
    }
  }
  return face;
}

}  // namespace quillon
