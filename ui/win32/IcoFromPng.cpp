// Wraps PNG pictures into one Windows icon file (.ico), each picture an entry of its own as
// Windows Vista and later (and Wine) read them, so that windres can compile the program's
// icons from the PNG files under res/icons.
//   quillon_ico_from_png OUT.ico IN.png [IN.png...]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::uint32_t BigEndian32(const std::vector<unsigned char>& b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xffff);
  Put16(out, v >> 16);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT.ico IN.png...\n", argv[0]);
    return 2;
  }
  std::vector<std::vector<unsigned char>> pictures;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 33 || !std::equal(std::begin(kSignature), std::end(kSignature),
                                         bytes.begin())) {
      std::fprintf(stderr, "%s: not a PNG file\n", argv[i]);
      return 1;
    }
    pictures.push_back(std::move(bytes));
  }
  std::string out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // icons
  Put16(out, static_cast<unsigned>(pictures.size()));
  std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pictures.size());
  for (const auto& png : pictures) {
    const std::uint32_t width = BigEndian32(png, 16), height = BigEndian32(png, 20);
    out += static_cast<char>(width >= 256 ? 0 : width);  // 0 stands for 256
    out += static_cast<char>(height >= 256 ? 0 : height);
    out += '\0';  // no palette
    out += '\0';
    Put16(out, 1);   // planes
    Put16(out, 32);  // bits per pixel
    Put32(out, static_cast<std::uint32_t>(png.size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(png.size());
  }
  for (const auto& png : pictures) out.append(png.begin(), png.end());
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  if (!file) {
    std::fprintf(stderr, "%s: cannot write\n", argv[1]);
    return 1;
  }
  return 0;
}
