#include "sim/TableArt.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/OutsideFile.h"

namespace quillon::table {

namespace {

// A small reader for the header tokens of the two netpbm formats we write.
struct HeaderReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t pos = 0;

  bool SkipSpaceAndComments() {
    while (pos < size) {
      if (data[pos] == '#') {
        while (pos < size && data[pos] != '\n') ++pos;
      } else if (data[pos] == ' ' || data[pos] == '\n' || data[pos] == '\r' ||
                 data[pos] == '\t') {
        ++pos;
      } else {
        return true;
      }
    }
    return false;
  }
  std::string Word() {
    std::string w;
    if (!SkipSpaceAndComments()) return w;
    while (pos < size && data[pos] > ' ' && w.size() < 32) w += static_cast<char>(data[pos++]);
    return w;
  }
  bool Number(int& out) {
    const std::string w = Word();
    if (w.empty() || w.size() > 6) return false;
    out = 0;
    for (char c : w) {
      if (c < '0' || c > '9') return false;
      out = out * 10 + (c - '0');
    }
    return true;
  }
};

}  // namespace

bool ParseArt(const std::uint8_t* data, std::size_t size, ArtImage& out) {
  if (data == nullptr || size < 3 || data[0] != 'P') return false;
  HeaderReader in{data, size, 2};
  ArtImage image;
  int maxval = 0;
  if (data[1] == '5') {
    image.channels = 1;
    if (!in.Number(image.width) || !in.Number(image.height) || !in.Number(maxval)) return false;
  } else if (data[1] == '7') {
    int depth = 0;
    std::string tupleType;
    for (;;) {
      const std::string key = in.Word();
      if (key == "ENDHDR") break;
      if (key == "WIDTH") {
        if (!in.Number(image.width)) return false;
      } else if (key == "HEIGHT") {
        if (!in.Number(image.height)) return false;
      } else if (key == "DEPTH") {
        if (!in.Number(depth)) return false;
      } else if (key == "MAXVAL") {
        if (!in.Number(maxval)) return false;
      } else if (key == "TUPLTYPE") {
        tupleType = in.Word();
      } else {
        return false;
      }
    }
    if (depth != 4 || tupleType != "RGB_ALPHA") return false;
    image.channels = 4;
  } else {
    return false;
  }
  if (maxval != 255 || image.width <= 0 || image.height <= 0) return false;
  // Exactly one whitespace byte ends the header.
  if (in.pos >= size) return false;
  ++in.pos;
  const std::size_t bytes =
      static_cast<std::size_t>(image.width) * image.height * image.channels;
  if (size - in.pos != bytes) return false;
  image.data.assign(data + in.pos, data + size);
  out = std::move(image);
  return true;
}

namespace {

using ArtMap = std::map<std::string, ArtImage, std::less<>>;

const ArtMap& BuiltInArt() {
  static const ArtMap all = [] {
    ArtMap m;
    for (int i = 0; i < kEmbeddedArtCount; ++i) {
      ArtImage image;
      if (ParseArt(kEmbeddedArt[i].data, kEmbeddedArt[i].size, image)) {
        m.emplace(kEmbeddedArt[i].name, std::move(image));
      }
    }
    return m;
  }();
  return all;
}

// The art in use. A replaced set is kept, never freed, so a reference handed out by Art()
// stays valid; a program switches sets once or twice in its life.
std::atomic<const ArtMap*> g_current{nullptr};
std::mutex g_keepLock;
std::vector<std::unique_ptr<const ArtMap>> g_kept;

const ArtMap& CurrentArt() {
  const ArtMap* current = g_current.load();
  return current != nullptr ? *current : BuiltInArt();
}

}  // namespace

const ArtImage& Art(std::string_view name) {
  static const ArtImage none;
  const ArtMap& all = CurrentArt();
  const auto it = all.find(name);
  return it != all.end() ? it->second : none;
}

bool UseArtFolder(const std::string& folder, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = folder + ": not a folder";
    return false;
  }
  auto replaced = std::make_unique<ArtMap>(BuiltInArt());
  for (auto& [name, builtIn] : *replaced) {
    const std::string path =
        (fs::path(folder) / (name + (builtIn.channels == 1 ? ".pgm" : ".pam"))).string();
    std::string bytes, why;
    const FileReadStatus read = ReadOutsideFile(path, kArtFileLimit, bytes, why);
    if (read == FileReadStatus::kMissing) continue;
    if (read != FileReadStatus::kOk) {
      error = path + ": " + why;
      return false;
    }
    ArtImage image;
    if (!ParseArt(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), image)) {
      error = path + ": not a binary PGM (P5) or RGBA PAM (P7) with maxval 255";
      return false;
    }
    if (image.channels != builtIn.channels || image.width != builtIn.width ||
        image.height != builtIn.height) {
      error = path + ": is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
              (image.channels == 1 ? " mask" : " picture") + ", the table needs a " +
              std::to_string(builtIn.width) + "x" + std::to_string(builtIn.height) +
              (builtIn.channels == 1 ? " mask" : " picture");
      return false;
    }
    builtIn = std::move(image);
  }
  std::scoped_lock guard(g_keepLock);
  g_kept.push_back(std::move(replaced));
  g_current.store(g_kept.back().get());
  return true;
}

void UseBuiltInArt() {
  g_current.store(nullptr);
}

}  // namespace quillon::table
