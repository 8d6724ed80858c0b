#include "sim/CanvasRenderer.h"

#include <algorithm>
#include <string_view>

#include "sim/TableArt.h"

namespace quillon::table {

namespace {

struct Rgb {
  std::uint8_t r, g, b;
};

constexpr Rgb kGold{232, 184, 56};
constexpr Rgb kDarkOutline{40, 16, 6};
constexpr Rgb kCardRed{200, 16, 32};
constexpr Rgb kCardBlack{18, 18, 22};
constexpr Rgb kPayText{255, 214, 64};
constexpr Rgb kButtonBar{14, 26, 36};    // the colour around the button pictures' corners
constexpr Rgb kTokenGreen{6, 58, 30};
constexpr Rgb kBetPurple{52, 14, 74};
constexpr Rgb kDigitWhite{255, 255, 255};
constexpr int kBarTop = 310;

constexpr int kSmallCellW = 6, kSmallCellH = 7;
constexpr int kBigCellW = 8, kBigCellH = 9;

// A canvas being drawn: every coordinate is shifted by dx before it lands in the buffer, and
// everything outside the buffer is clipped.
class Frame {
 public:
  Frame(int width, int height, int dx, int dy = 0) : dx_(dx), dy_(dy) {
    rows_.width = width;
    rows_.height = height;
    rows_.bgr.assign(static_cast<std::size_t>(width) * height * 3, 0);
  }

  PixelRows Take() { return std::move(rows_); }

  // Backgrounds that only change from row to row are filled across the whole buffer,
  // so that a shifted canvas has no gap at its right edge.
  void FillRowsRaw(int top, int bottom, Rgb from, Rgb to) {
    for (int y = std::max(top, -dy_); y < std::min(bottom, rows_.height - dy_); ++y) {
      const Rgb c = Mix(from, to, y - top, std::max(1, bottom - top - 1));
      for (int x = 0; x < rows_.width; ++x) SetRaw(x, y + dy_, c);
    }
  }

  void Set(int x, int y, Rgb c) { SetRaw(x + dx_, y + dy_, c); }

  void Blend(int x, int y, Rgb c, int alpha) {
    if (alpha <= 0) return;
    if (alpha >= 255) return Set(x, y, c);
    x += dx_;
    y += dy_;
    if (!Inside(x, y)) return;
    std::uint8_t* p = Pixel(x, y);
    p[0] = static_cast<std::uint8_t>((c.b * alpha + p[0] * (255 - alpha) + 127) / 255);
    p[1] = static_cast<std::uint8_t>((c.g * alpha + p[1] * (255 - alpha) + 127) / 255);
    p[2] = static_cast<std::uint8_t>((c.r * alpha + p[2] * (255 - alpha) + 127) / 255);
  }

  void Fill(int left, int top, int right, int bottom, Rgb c) {
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) Set(x, y, c);
  }

  void Gradient(int left, int top, int right, int bottom, Rgb from, Rgb to) {
    for (int y = top; y < bottom; ++y) {
      const Rgb c = Mix(from, to, y - top, std::max(1, bottom - top - 1));
      for (int x = left; x < right; ++x) Set(x, y, c);
    }
  }

  // A one-pixel outline just inside the rectangle.
  void Box(int left, int top, int right, int bottom, Rgb c) {
    Fill(left, top, right, top + 1, c);
    Fill(left, bottom - 1, right, bottom, c);
    Fill(left, top, left + 1, bottom, c);
    Fill(right - 1, top, right, bottom, c);
  }

  // Inks the cell (sx, sy, w, h) of a mask in colour c at (x, y), optionally scaled up by
  // an integer factor or turned upside down.
  void Mask(const ArtImage& mask, int sx, int sy, int w, int h, int x, int y, Rgb c,
            int scale = 1, bool upsideDown = false) {
    if (mask.channels != 1 || Outside(x, y, w * scale, h * scale)) return;
    for (int j = 0; j < h; ++j) {
      for (int i = 0; i < w; ++i) {
        if (sx + i >= mask.width || sy + j >= mask.height) continue;
        const int a = *mask.At(sx + i, sy + j);
        if (a == 0) continue;
        const int di = upsideDown ? w - 1 - i : i;
        const int dj = upsideDown ? h - 1 - j : j;
        for (int v = 0; v < scale; ++v)
          for (int u = 0; u < scale; ++u) Blend(x + di * scale + u, y + dj * scale + v, c, a);
      }
    }
  }

  void Picture(const ArtImage& pic, int x, int y) {
    if (pic.channels != 4 || Outside(x, y, pic.width, pic.height)) return;
    for (int j = 0; j < pic.height; ++j) {
      for (int i = 0; i < pic.width; ++i) {
        const std::uint8_t* p = pic.At(i, j);
        Blend(x + i, y + j, Rgb{p[0], p[1], p[2]}, p[3]);
      }
    }
  }

 private:
  static Rgb Mix(Rgb a, Rgb b, int t, int n) {
    auto m = [t, n](int u, int v) { return static_cast<std::uint8_t>(u + (v - u) * t / n); };
    return Rgb{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
  }
  // True when the w x h area at canvas (x, y) misses the buffer entirely.
  bool Outside(int x, int y, int w, int h) const {
    x += dx_;
    y += dy_;
    return x + w <= 0 || y + h <= 0 || x >= rows_.width || y >= rows_.height;
  }
  bool Inside(int x, int y) const {
    return x >= 0 && y >= 0 && x < rows_.width && y < rows_.height;
  }
  std::uint8_t* Pixel(int x, int y) {
    return rows_.bgr.data() + (static_cast<std::size_t>(y) * rows_.width + x) * 3;
  }
  void SetRaw(int x, int y, Rgb c) {
    if (!Inside(x, y)) return;
    std::uint8_t* p = Pixel(x, y);
    p[0] = c.b;
    p[1] = c.g;
    p[2] = c.r;
  }

  PixelRows rows_;
  int dx_;
  int dy_;
};

// ---- lettering -------------------------------------------------------------------------

enum class Font { kSmall, kBig };

const ArtImage& FontArt(Font font) { return Art(font == Font::kSmall ? "font_small" : "font_big"); }

// The small font is set in fixed cells; the big one by each glyph's inked width.
int GlyphWidth(Font font, char ch) {
  if (font == Font::kSmall) return 5;
  // Measured once per font picture (the art can be replaced at start) and thread.
  thread_local const ArtImage* measured = nullptr;
  thread_local std::array<int, 64> widths{};
  const ArtImage& art = FontArt(Font::kBig);
  if (measured != &art) {
    widths.fill(0);
    for (int code = 32; code <= 95 && !art.empty(); ++code) {
      for (int y = 0; y < kBigCellH; ++y)
        for (int x = 0; x < kBigCellW; ++x)
          if (*art.At((code - 32) * kBigCellW + x, y) != 0)
            widths[code - 32] = std::max(widths[code - 32], x + 1);
    }
    widths[0] = 3;  // space
    measured = &art;
  }
  const int code = static_cast<unsigned char>(ch);
  return code >= 32 && code <= 95 ? widths[code - 32] : 0;
}

int TextWidth(Font font, std::string_view text, int scale = 1) {
  int w = 0;
  for (char ch : text) w += (GlyphWidth(font, ch) + 1) * scale;
  return text.empty() ? 0 : w - scale;
}

void Text(Frame& f, Font font, std::string_view text, int x, int y, Rgb c, int scale = 1) {
  const ArtImage& art = FontArt(font);
  const int cw = font == Font::kSmall ? kSmallCellW : kBigCellW;
  const int ch = font == Font::kSmall ? kSmallCellH : kBigCellH;
  for (char t : text) {
    const int code = static_cast<unsigned char>(t);
    if (code >= 32 && code <= 95) f.Mask(art, (code - 32) * cw, 0, cw, ch, x, y, c, scale);
    x += (GlyphWidth(font, t) + 1) * scale;
  }
}

void OutlinedText(Frame& f, Font font, std::string_view text, int x, int y, Rgb c,
                  Rgb outline, int scale = 1) {
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (dx != 0 || dy != 0) Text(f, font, text, x + dx, y + dy, outline, scale);
  Text(f, font, text, x, y, c, scale);
}

void CentredText(Frame& f, Font font, std::string_view text, int centreX, int y, Rgb c,
                 Rgb outline, int scale = 1) {
  OutlinedText(f, font, text, centreX - TextWidth(font, text, scale) / 2, y, c, outline, scale);
}

// ---- parts of the canvas -----------------------------------------------------------------

void DrawBackground(Frame& f) {
  f.FillRowsRaw(0, 152, Rgb{18, 28, 84}, Rgb{8, 14, 48});
  f.FillRowsRaw(152, 154, kGold, kGold);
  f.FillRowsRaw(154, kBarTop, Rgb{14, 112, 58}, Rgb{8, 76, 38});
  f.FillRowsRaw(kBarTop, kBarTop + 1, kGold, kGold);
  f.FillRowsRaw(kBarTop + 1, kCanvasHeight, kButtonBar, kButtonBar);
}

void DrawLogo(Frame& f) {
  f.Gradient(8, 8, 126, 148, Rgb{34, 12, 66}, Rgb{12, 6, 34});
  f.Box(8, 8, 126, 148, kGold);
  f.Picture(Art("emblem"), kLogoSquare.left - 13, kLogoSquare.top - 13);
  CentredText(f, Font::kBig, "JOKER", 67, 92, kGold, kDarkOutline, 2);
  CentredText(f, Font::kBig, "POKER", 67, 118, kGold, kDarkOutline, 2);
}

void DrawPayTable(Frame& f, const TableView& view) {
  constexpr int left = 132, top = 8, right = 532, bottom = 148;
  constexpr int colX = 244, colW = 57, rowTop = 23, rowH = 11;
  f.Fill(left, top, right, bottom, Rgb{10, 18, 62});
  f.Box(left, top, right, bottom, kGold);
  if (view.bet >= 1 && view.bet <= 5) {
    const int x0 = colX + colW * (view.bet - 1);
    f.Fill(x0, top + 2, x0 + colW - 2, bottom - 2, Rgb{140, 16, 28});
  }
  Text(f, Font::kSmall, "WINNING HANDS", 140, 12, kGold);
  for (int k = 0; k < 5; ++k) {
    const std::string head = "BET " + std::to_string(k + 1);
    Text(f, Font::kSmall, head, colX + colW * k + (colW - 2 - TextWidth(Font::kSmall, head)) / 2,
         12, kGold);
  }
  for (std::size_t i = 0; i < kPayTable.size(); ++i) {
    const PayRow& row = kPayTable[i];
    const int y = rowTop + rowH * static_cast<int>(i);
    const bool won = view.lastHandShown && view.lastCategory == row.category;
    const bool showing = view.phase == TablePhase::kDealt && view.showing == row.category;
    if (won || showing) f.Fill(left + 2, y - 2, right - 2, y + rowH - 2, Rgb{36, 76, 170});
    const Rgb c = won || showing ? Rgb{255, 246, 210} : kPayText;
    Text(f, Font::kSmall, row.name, 140, y, c);
    for (int k = 0; k < 5; ++k) {
      const std::string pays = std::to_string(Payout(row.category, k + 1));
      Text(f, Font::kSmall, pays, colX + colW * (k + 1) - 8 - TextWidth(Font::kSmall, pays), y, c);
    }
  }
}

void DrawCardFace(Frame& f, int cardX, Card card) {
  const int y0 = kCardTop;
  f.Picture(Art("card_face"), cardX, y0);
  const Rgb ink = card.IsJoker() || card.IsRed() ? kCardRed : kCardBlack;
  const int rank = card.IsJoker() ? kJokerRankIndex : card.rank;
  const int suit = card.IsJoker() ? kJokerSuitIndex : card.suit;
  const ArtImage& ranks = Art("rank_glyphs");
  const ArtImage& suits = Art("suits_small");
  // The corner index, where the assistant reads the card, and its upside-down twin.
  f.Mask(ranks, 10 * rank, 0, 10, 20, cardX + 2, y0 + 2, ink);
  f.Mask(suits, 15 * suit, 0, 15, 10, cardX + 14, y0 + 8, ink);
  f.Mask(ranks, 10 * rank, 0, 10, 20, cardX + 57, y0 + 70, ink, 1, true);
  f.Mask(suits, 15 * suit, 0, 15, 10, cardX + 40, y0 + 74, ink, 1, true);
  if (card.IsJoker()) {
    f.Picture(Art("jester"), cardX + 12, y0 + 19);
    return;
  }
  const bool court = card.rank >= 9 && card.rank <= 11;
  if (court) {
    f.Fill(cardX + 14, y0 + 19, cardX + 55, y0 + 68, Rgb{252, 238, 200});
    f.Box(cardX + 14, y0 + 19, cardX + 55, y0 + 68, Rgb{200, 150, 40});
    f.Box(cardX + 16, y0 + 21, cardX + 53, y0 + 66, ink);
    constexpr const char* kCourt = "JQK";
    const char letter[2] = {kCourt[card.rank - 9], 0};
    Text(f, Font::kBig, letter, cardX + 35 - GlyphWidth(Font::kBig, letter[0]) / 2, y0 + 56, ink);
    f.Mask(Art("suits_big"), 32 * card.suit, 0, 32, 32, cardX + 19, y0 + 23, ink);
  } else {
    f.Mask(Art("suits_big"), 32 * card.suit, 0, 32, 32, cardX + 18, y0 + 28, ink);
  }
}

void DrawCards(Frame& f, const TableView& view) {
  for (int i = 0; i < 5; ++i) {
    const int cardX = kCardX[i];
    // A soft shadow under each card.
    f.Fill(cardX + 3, kCardTop + kCardHeight, cardX + kCardWidth, kCardTop + kCardHeight + 2,
           Rgb{6, 56, 28});
    f.Fill(cardX + kCardWidth, kCardTop + 4, cardX + kCardWidth + 2, kCardTop + kCardHeight + 2,
           Rgb{6, 56, 28});
    if (!view.cardsShown) {
      f.Picture(Art("card_back"), cardX, kCardTop);
      continue;
    }
    DrawCardFace(f, cardX, view.cards[i]);
    if (view.phase == TablePhase::kDealt && view.held[i]) {
      f.Picture(Art("held"), HeldRect(cardX).left, HeldRect(cardX).top);
    }
  }
}

void DrawLastHandPanel(Frame& f, const TableView& view) {
  constexpr int left = 392, top = kCardTop, right = 531, bottom = kCardTop + kCardHeight;
  f.Fill(left, top, right, bottom, Rgb{6, 54, 28});
  f.Box(left, top, right, bottom, kGold);
  constexpr int cx = (left + right) / 2;
  CentredText(f, Font::kSmall, "HANDS PLAYED", cx, top + 7, kGold, Rgb{6, 54, 28});
  CentredText(f, Font::kBig, std::to_string(view.handsPlayed), cx, top + 17, Rgb{255, 240, 200},
              kDarkOutline);
  CentredText(f, Font::kSmall, "LAST HAND", cx, top + 36, kGold, Rgb{6, 54, 28});
  const bool any = view.handsPlayed > 0;
  const PayRow* row = FindPayRow(view.lastCategory);
  const std::string name = !any ? "-" : row != nullptr ? row->name : "NO WIN";
  CentredText(f, Font::kSmall, name, cx, top + 46, Rgb{255, 240, 200}, Rgb{6, 54, 28});
  CentredText(f, Font::kSmall, "PAID", cx, top + 62, kGold, Rgb{6, 54, 28});
  CentredText(f, Font::kBig, any ? std::to_string(view.lastPayout) : "-", cx, top + 72,
              Rgb{255, 240, 200}, kDarkOutline);
}

std::string StatusLine(const TableView& view) {
  if (view.phase == TablePhase::kDealt) {
    const PayRow* row = FindPayRow(view.showing);
    return row != nullptr ? row->name : "CLICK CARDS TO HOLD, THEN DRAW";
  }
  if (view.lastHandShown) {
    const PayRow* row = FindPayRow(view.lastCategory);
    if (row != nullptr) return std::string(row->name) + " - YOU WIN " + std::to_string(view.lastPayout);
    return "NO WIN - PRESS DEAL TO PLAY AGAIN";
  }
  if (view.bet == 0) return "PRESS BET ONE OR BET MAX";
  return "PRESS DEAL TO PLAY";
}

void DrawTokens(Frame& f, const TableView& view) {
  const PortRect field = kTokenField;
  OutlinedText(f, Font::kBig, "TOKENS", field.left - 8 - TextWidth(Font::kBig, "TOKENS"),
               field.top + 2, kGold, kDarkOutline);
  f.Box(field.left - 1, field.top - 1, field.right + 1, field.bottom + 1, kGold);
  f.Fill(field.left, field.top, field.right, field.bottom, kTokenGreen);
  // Right-aligned in 10-pixel cells; the field holds eleven digits.
  std::string digits = std::to_string(std::max<std::int64_t>(view.tokens, 0));
  if (digits.size() > 11) digits = std::string(11, '9');
  const ArtImage& strip = Art("token_digits");
  int x = field.right - 10 * static_cast<int>(digits.size());
  for (char d : digits) {
    f.Mask(strip, 10 * (d - '0'), 0, 10, 13, x, field.top, kDigitWhite);
    x += 10;
  }
}

void DrawButtons(Frame& f, const TableView& view) {
  const bool betting = view.phase == TablePhase::kBetting;
  f.Picture(Art(betting ? "button_bet_one" : "button_bet_one_off"), kBetOneRect.left,
            kBetOneRect.top);
  f.Picture(Art(betting ? "button_bet_max" : "button_bet_max_off"), kBetMaxRect.left,
            kBetMaxRect.top);
  const char* deal = !betting ? "button_draw" : view.bet > 0 ? "button_deal" : "button_deal_off";
  f.Picture(Art(deal), kDealRect.left, kDealRect.top);

  // The bet: a purple window between the two bet buttons.
  f.Fill(118, 312, 147, 340, kBetPurple);
  f.Box(118, 312, 147, 340, kGold);
  Text(f, Font::kSmall, "BET", 124, 314, kGold);
  if (view.bet >= 1 && view.bet <= 5) {
    f.Mask(Art("bet_digits"), 6 * (view.bet - 1), 0, 6, 9, kBetField.left, kBetField.top,
           kDigitWhite);
  }
  Text(f, Font::kSmall, "PRACTICE TABLE", 400, 324, Rgb{110, 130, 150});
}

bool Contains(const PortRect& r, int x, int y) {
  return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

}  // namespace

PixelRows RenderCanvas(const TableView& view, const RenderOptions& options) {
  Frame f(kCanvasWidth, kCanvasHeight, options.shiftLeft ? -kShiftLeftPixels : 0);
  DrawBackground(f);
  DrawLogo(f);
  DrawPayTable(f, view);
  DrawCards(f, view);
  DrawLastHandPanel(f, view);
  CentredText(f, Font::kBig, StatusLine(view), 200, 268, Rgb{255, 226, 90}, kDarkOutline);
  DrawTokens(f, view);
  DrawButtons(f, view);
  return f.Take();
}

PixelRows RenderPage(bool fun) {
  Frame f(kPageWidth, kPageHeight, 0);
  f.FillRowsRaw(0, 36, Rgb{46, 48, 56}, Rgb{30, 32, 38});
  f.FillRowsRaw(36, 37, kGold, kGold);
  f.FillRowsRaw(37, kPageHeight, Rgb{24, 26, 30}, Rgb{16, 17, 20});
  OutlinedText(f, Font::kBig, "LUMO GAMES", 12, 14, kGold, kDarkOutline);
  const std::string_view section = fun ? "JOKER POKER - FUN PLAY" : "JOKER POKER";
  Text(f, Font::kSmall, section, kPageWidth - 12 - TextWidth(Font::kSmall, section), 16,
       Rgb{190, 196, 210});
  f.Box(kCanvasLeftOnPage - 1, kCanvasTopOnPage - 1, kCanvasLeftOnPage + kCanvasWidth + 1,
        kCanvasTopOnPage + kCanvasHeight + 1, Rgb{90, 80, 40});
  return f.Take();
}

PixelRows RenderTokenField(std::int64_t tokens) {
  Frame f(kTokenField.width(), kTokenField.height(), -kTokenField.left, -kTokenField.top);
  TableView view;
  view.tokens = tokens;
  DrawTokens(f, view);
  return f.Take();
}

PixelRows RenderLeaveDialog(const std::string& reason) {
  Frame f(kDialogWidth, kDialogHeight, 0);
  f.FillRowsRaw(0, kDialogHeight, Rgb{236, 236, 240}, Rgb{208, 208, 214});
  f.Box(0, 0, kDialogWidth, kDialogHeight, Rgb{120, 120, 130});
  CentredText(f, Font::kBig, "LEAVE GAME?", kDialogWidth / 2, 12, Rgb{20, 30, 90},
              Rgb{236, 236, 240});
  Text(f, Font::kSmall, reason, (kDialogWidth - TextWidth(Font::kSmall, reason)) / 2, 32,
       Rgb{60, 60, 70});
  f.Picture(Art("answer_yes"), kLeaveAnswer.left, kLeaveAnswer.top);
  f.Picture(Art("answer_no"), kStayAnswer.left, kStayAnswer.top);
  const std::string_view hint = "YES LEAVES THE TABLE, NO PLAYS ON.";
  Text(f, Font::kSmall, hint, (kDialogWidth - TextWidth(Font::kSmall, hint)) / 2, 82,
       Rgb{90, 90, 100});
  return f.Take();
}

CanvasTarget HitTestCanvas(int x, int y, const RenderOptions& options) {
  if (options.shiftLeft) x += kShiftLeftPixels;
  auto in = [x, y](const PortRect& r) { return Contains(r, x, y); };
  if (in(kBetOneRect)) return CanvasTarget::kBetOne;
  if (in(kBetMaxRect)) return CanvasTarget::kBetMax;
  if (in(kDealRect)) return CanvasTarget::kDeal;
  for (int i = 0; i < 5; ++i) {
    if (in(CardClickRect(kCardX[i]))) {
      return static_cast<CanvasTarget>(static_cast<int>(CanvasTarget::kCard0) + i);
    }
  }
  return CanvasTarget::kNone;
}

DialogTarget HitTestDialog(int x, int y) {
  auto in = [x, y](const PortRect& r) { return Contains(r, x, y); };
  if (in(kLeaveAnswer)) return DialogTarget::kLeave;
  if (in(kStayAnswer)) return DialogTarget::kStay;
  return DialogTarget::kNone;
}

}  // namespace quillon::table
