// Compiled-in bitmaps as Qt images.
#pragma once

#include <QImage>
#include <string_view>

namespace quillon {

// The compiled-in file named name (see res/Resources.h) decoded as an image; a null image
// when there is no such resource or it does not decode.
QImage LoadNamedImage(std::string_view name);
// res/bitmaps/<id>.bmp; a null image when absent or undecodable.
QImage LoadBitmapImage(int id);

}  // namespace quillon
