// The nine reference bitmaps the monitor compares the game screen with: the compiled-in set,
// cut from the practice table, and folders on disk that replace it file by file (made by
// quillon-calibrate from the user's own game).
#pragma once

#include <string>
#include <vector>

#include "monitor/DibImage.h"

namespace quillon {

enum ReferenceIndex : int {
  kRefLogo,
  kRefBetOne,
  kRefDeal,
  kRefDraw,
  kRefTokenDigits,
  kRefBetDigits,
  kRefSuits,
  kRefRanks,
  kRefHeld,
  kReferenceCount,
};

struct ReferenceSpec {
  const char* file;  // name in a reference folder
  int id;            // compiled-in resource id
  int width;
  int height;
  const char* what;
};

// In ReferenceIndex order.
extern const ReferenceSpec kReferenceSpecs[kReferenceCount];

struct ReferenceSet {
  DibImage images[kReferenceCount];
  // Where each image came from: "compiled-in" or the path of its file.
  std::string origins[kReferenceCount];
};

// The compiled-in set. False when a resource is missing (a broken build).
bool LoadCompiledReferences(ReferenceSet& set);

// The compiled-in set with every usable file of `folder` in place of its picture. A missing
// file is silently left compiled-in; a file that cannot be read, is not a 24-bit BMP or has
// the wrong size is not used, and `problems` gets one line naming it and saying why.
void LoadReferenceFolder(const std::string& folder, ReferenceSet& set,
                         std::vector<std::string>& problems);

// $XDG_DATA_HOME/quillon/references, or ~/.local/share/quillon/references; on Windows
// %APPDATA%\quillon\references first. Empty when none of the variables is set.
std::string DefaultReferenceFolder();

// The folder a program reads: `option` (from --references) when given, else the default
// folder when it exists, else empty (the compiled-in set alone).
std::string ChooseReferenceFolder(const std::string& option);

// A copy of the image (an empty image copies as empty).
bool CopyImage(const DibImage& from, DibImage& to);

}  // namespace quillon
