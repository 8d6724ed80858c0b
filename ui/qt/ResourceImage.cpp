#include "ui/qt/ResourceImage.h"

#include <limits>

#include "res/Resources.h"

namespace quillon {
namespace {

QImage Decode(const ResourceBlob& blob) {
  if (blob.data == nullptr || blob.size > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return {};
  return QImage::fromData(blob.data, static_cast<int>(blob.size));
}

}  // namespace

QImage LoadNamedImage(std::string_view name) {
  ResourceBlob blob;
  return FindNamedResource(name, blob) ? Decode(blob) : QImage();
}

QImage LoadBitmapImage(int id) {
  ResourceBlob blob;
  return FindBitmapResource(id, blob) ? Decode(blob) : QImage();
}

}  // namespace quillon
