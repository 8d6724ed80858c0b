#include "ui/qt/DisplayPainter.h"

#include <QPainter>
#include <QPen>

#include "core/HoldStrategy.h"
#include "monitor/GameMonitor.h"
#include "control/BetTarget.h"
#include "ui/qt/ResourceImage.h"
#include "ui/qt/WindowLayout.h"

namespace quillon {

namespace {

QImage LoadArt(int id, bool& ok) {
  QImage image = LoadBitmapImage(id);
  if (image.isNull()) ok = false;
  return image;
}

// Half-open GDI rectangle (left, top, right, bottom) as a QRect.
QRect GdiRect(int left, int top, int right, int bottom) {
  return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

const QColor kTextColor(0, 0, 0);

}  // namespace

bool LoadPanelArt(PanelArt& art) {
  bool ok = true;
  art.background = LoadArt(201, ok);
  art.no = LoadArt(302, ok);
  art.betOne = LoadArt(299, ok);
  art.betMax = LoadArt(300, ok);
  art.deal = LoadArt(301, ok);
  art.draw = LoadArt(298, ok);
  art.suits = LoadArt(267, ok);
  art.ranks = LoadArt(306, ok);
  if (!art.font.Load(LoadNamedImage("UIFONT"))) ok = false;
  return ok;
}

void DisplayPainter::Paint(QPainter& painter, const QRect& client, const PaintInputs& in) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  DrawBackground(painter, client, in.collapsed);
  if (!in.collapsed) {
    DrawDisplayPanel(painter, client, in);
    DrawStatsTexts(painter, client, in);
  }
  DrawStatusTexts(painter, client, in);
  painter.restore();
}

DisplayPainter::Picture DisplayPainter::StatePicture(const PaintInputs& in) {
  switch (in.state) {
    case AwaitingBet:
    case ReadyToDeal:
      if (in.state == ReadyToDeal && in.bet == BetTarget(in.betValue, in.randomBet)) {
        return Picture::kDeal;
      }
      return in.betValue < 0 ? Picture::kBetMax : Picture::kBetOne;
    case LeaveGameDialog:
      return Picture::kNo;
    default:
      return Picture::kNone;
  }
}

bool PaintsAlike(const PaintInputs& a, const PaintInputs& b) {
  using P = DisplayPainter;
  if (a.collapsed != b.collapsed || a.status != b.status || a.elapsed != b.elapsed) return false;
  if (a.collapsed) return true;  // only the background and the status strip show
  if (a.hands != b.hands || a.tokens != b.tokens || a.best != b.best || a.state != b.state ||
      P::StatePicture(a) != P::StatePicture(b) || P::ArrowsShown(a) != P::ArrowsShown(b)) {
    return false;
  }
  return a.state != HandDealt || a.snapshot == b.snapshot;
}

void DisplayPainter::DrawBackground(QPainter& p, const QRect& client, bool collapsed) const {
  if (art_.background.isNull()) {
    p.fillRect(client, QColor(0x2a, 0x15, 0x33));
    return;
  }
  const int sourceTop = collapsed ? kCollapsedTop : 0;
  p.drawImage(client.topLeft(), art_.background,
              QRect(0, sourceTop, client.width(), client.height()));
}

void DisplayPainter::DrawDisplayPanel(QPainter& p, const QRect& client,
                                      const PaintInputs& in) const {
  const int w = client.width();
  const int cx = client.left() + w / 2;
  const QImage* picture = nullptr;
  switch (StatePicture(in)) {
    case Picture::kDeal:
      picture = &art_.deal;
      break;
    case Picture::kBetMax:
      picture = &art_.betMax;
      break;
    case Picture::kBetOne:
      picture = &art_.betOne;
      break;
    case Picture::kNo:
      picture = &art_.no;
      break;
    default:
      break;
  }
  switch (in.state) {
    case HandDealt: {
      // The strategy runs on a private copy; the monitor's snapshot is untouched.
      GameSnapshot hand = in.snapshot;
      if (hand.handCode == 0) hand.handCode = HoldStrategy::evaluate(hand);
      DrawHand(p, client, hand, in);
      bool anyToggle = false;
      for (const CardSlot& slot : hand.slots) anyToggle = anyToggle || NeedsToggle(slot);
      if (!anyToggle) picture = &art_.draw;
      break;
    }
    default:
      break;
  }
  if (picture == nullptr) return;
  // A picture that failed to load is skipped, arrow and all.
  if (picture->isNull()) return;
  p.drawImage(QPoint(client.left() + (w - picture->width()) / 2, client.top() + kPictureTop),
              *picture);
  DrawHintArrow(p, cx, client.top() + 120, client.top() + 135, in);
}

void DisplayPainter::DrawHand(QPainter& p, const QRect& client, const GameSnapshot& hand,
                              const PaintInputs& in) const {
  int n = 0;
  for (const CardSlot& slot : hand.slots) n += slot.present ? 1 : 0;
  if (n == 0) return;
  // The row of n cards, 24 wide with 8-pixel gaps, centred; the present cards fill it in order
  // so that a hand with a missing card still shows every card it has.
  const int right = client.left() + client.width();
  const int x0 = (right - 32 * n - client.left() + 8) / 2;
  int position = 0;
  for (const CardSlot& slot : hand.slots) {
    if (!slot.present) continue;
    const int left = x0 + 32 * position;
    DrawCard(p, slot.rankIndex, slot.suitIndex, left);
    if (NeedsToggle(slot)) DrawHintArrow(p, left + 12, 30, 50, in);
    ++position;
  }
}

void DisplayPainter::DrawCard(QPainter& p, std::int32_t rankIndex, std::int32_t suitIndex,
                              int left) const {
  // White card with a grey 1-pixel outline and 2-pixel rounded corners.
  p.setPen(QPen(QColor(128, 128, 128), 0));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRect(left, kCardTop, kCardWidth - 1, kCardBottom - kCardTop - 1), 2, 2);
  p.setBrush(Qt::NoBrush);

  const bool validRank = rankIndex >= 0 && rankIndex < kRankCount;
  const bool validSuit = suitIndex >= 0 && suitIndex < kSuitCount;
  if (!art_.ranks.isNull() && validRank) {
    const bool red = suitIndex == 0 || suitIndex == 1;
    p.drawImage(QPoint(left + 7, 64), art_.ranks, QRect(10 * rankIndex, red ? 20 : 0, 10, 20));
  }
  if (!art_.suits.isNull() && validSuit && suitIndex != kJokerSuit) {
    p.drawImage(QPoint(left + 5, 91), art_.suits, QRect(15 * suitIndex, 0, 15, 10));
  }
}

void DisplayPainter::DrawHintArrow(QPainter& p, int x, int y1, int y2,
                                   const PaintInputs& in) const {
  if (!ArrowsShown(in)) return;
  p.setPen(QPen(QColor(255, 0, 0), 0));
  const QPoint outline[] = {{x - 2, y1},     {x - 2, y2 - 5}, {x - 4, y2 - 5}, {x, y2},
                            {x + 4, y2 - 5}, {x + 2, y2 - 5}, {x + 2, y1}};
  p.drawPolygon(outline, 7);
}

void DisplayPainter::DrawStatsTexts(QPainter& p, const QRect& client,
                                    const PaintInputs& in) const {
  const int right = client.left() + client.width();
  const QRect r = GdiRect(client.left() + 12, client.top() + 192, right - 12, client.top() + 223);
  art_.font.DrawText(p, r, in.hands, BitmapFont::kLeft | BitmapFont::kTop, kTextColor);
  art_.font.DrawText(p, r, in.tokens, BitmapFont::kRight | BitmapFont::kTop, kTextColor);
  art_.font.DrawText(p, r, in.best, BitmapFont::kLeft | BitmapFont::kBottom, kTextColor);
}

void DisplayPainter::DrawStatusTexts(QPainter& p, const QRect& client,
                                     const PaintInputs& in) const {
  const int right = client.left() + client.width();
  const int bottom = client.top() + client.height();
  const QRect r = GdiRect(client.left() + 5, client.top(), right - 5, bottom - 5);
  art_.font.DrawText(p, r, in.status, BitmapFont::kLeft | BitmapFont::kBottom, kTextColor);
  art_.font.DrawText(p, r, in.elapsed, BitmapFont::kRight | BitmapFont::kBottom, kTextColor);
}

}  // namespace quillon
