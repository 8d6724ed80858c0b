// The nine reference bitmaps the assistant compares the game screen with, cut from the
// practice table's canvas so that exact matching holds by construction.
#pragma once

#include <vector>

#include "monitor/DibImage.h"
#include "platform/DesktopPort.h"
#include "sim/TableGame.h"

namespace quillon::table {

struct ReferenceCut {
  int id = 0;          // resource id, res/bitmaps/<id>.bmp
  const char* what = "";
  PixelRows pixels;    // top-down BGR
};

// A copy of the rectangle `rect` of a rendered canvas (or dialog).
PixelRows Crop(const PixelRows& from, const PortRect& rect);

// A betting or dealt view with the given cards, for cutting and for tests.
TableView DealtView(const std::array<Card, 5>& cards, const std::array<bool, 5>& held, int bet);

// Renders the canvas in the states needed and cuts 205, 206, 296, 297, 303, 207, 304, 267
// and 290 from it, in that order.
std::vector<ReferenceCut> CutReferences();

}  // namespace quillon::table
