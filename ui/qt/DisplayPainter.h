// Paints the whole client area of the assistant window: background, DISPLAY panel with the
// advice, STATS texts and status strip. It reads everything from a PaintInputs record and
// the art, keeps no state between paints, and draws with any QPainter, so tests can paint
// into a QImage.
#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

#include "core/Cards.h"
#include "ui/qt/BitmapFont.h"

class QPainter;

namespace quillon {

// Art of the window, decoded once.
struct PanelArt {
  QImage background;  // 201
  QImage no;          // 302
  QImage betOne;      // 299
  QImage betMax;      // 300
  QImage deal;        // 301
  QImage draw;        // 298
  QImage suits;       // 267
  QImage ranks;       // 306
  BitmapFont font;
};

// Loads the art from the compiled-in resources. A picture that fails to load stays null and
// is skipped when painting. Returns false when anything was missing.
bool LoadPanelArt(PanelArt& art);

// Everything one paint shows.
struct PaintInputs {
  bool collapsed = false;
  std::int32_t state = 0;
  std::int32_t bet = -1;
  GameSnapshot snapshot;  // a copy of the monitor's, not yet evaluated
  std::int32_t alwaysHint = 1;
  std::int32_t betValue = -1;
  bool hintRequested = false;
  std::int32_t randomBet = 1;
  QString hands, tokens, best, status, elapsed;
};

// Whether two inputs paint exactly the same pixels: compares what Paint reads in the state
// shown, so that, say, a new random bet drawn while cards are on screen changes nothing.
bool PaintsAlike(const PaintInputs& a, const PaintInputs& b);

// Geometry the advice follows (client coordinates of the expanded window).
inline constexpr int kPictureTop = 140;
inline constexpr int kCardTop = 60;
inline constexpr int kCardBottom = 105;  // exclusive
inline constexpr int kCardWidth = 24;

class DisplayPainter {
 public:
  explicit DisplayPainter(const PanelArt& art) : art_(art) {}

  // Paints the client rectangle (left and top 0).
  void Paint(QPainter& painter, const QRect& client, const PaintInputs& in) const;

 private:
  friend bool PaintsAlike(const PaintInputs& a, const PaintInputs& b);
  enum class Picture { kNone, kNo, kBetOne, kBetMax, kDeal };
  // The picture of the DISPLAY panel in a bet or dialog state (the dealt screen decides on
  // its own, from the advice).
  static Picture StatePicture(const PaintInputs& in);
  static bool ArrowsShown(const PaintInputs& in) { return in.alwaysHint != 0 || in.hintRequested; }

  void DrawBackground(QPainter& p, const QRect& client, bool collapsed) const;
  void DrawDisplayPanel(QPainter& p, const QRect& client, const PaintInputs& in) const;
  void DrawStatsTexts(QPainter& p, const QRect& client, const PaintInputs& in) const;
  void DrawStatusTexts(QPainter& p, const QRect& client, const PaintInputs& in) const;
  void DrawHand(QPainter& p, const QRect& client, const GameSnapshot& hand,
                const PaintInputs& in) const;
  void DrawCard(QPainter& p, std::int32_t rankIndex, std::int32_t suitIndex, int left) const;
  void DrawHintArrow(QPainter& p, int x, int y1, int y2, const PaintInputs& in) const;

  const PanelArt& art_;
};

}  // namespace quillon
