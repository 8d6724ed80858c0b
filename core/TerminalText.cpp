#include "core/TerminalText.h"

#include <cstdint>

namespace quillon {
namespace {

// Length of the well-formed UTF-8 sequence at the start of s and its code point; 0 when the
// bytes there are not one (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8(std::string_view s, char32_t& cp) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(0);
  std::size_t len = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2, cp = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3, cp = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4, cp = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Characters that reorder or hide the text around them when shown.
bool IsFormatControl(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9F) || (cp >= 0x202A && cp <= 0x202E) ||
         (cp >= 0x2066 && cp <= 0x2069) || cp == 0x200E || cp == 0x200F || cp == 0x061C;
}

void AppendHex(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      if (c == '\\') out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    char32_t cp = 0;
    std::size_t len = c >= 0x80 ? DecodeUtf8(text.substr(i), cp) : 0;
    if (len > 0 && !IsFormatControl(cp)) {
      out.append(text.substr(i, len));
    } else {
      if (len == 0) len = 1;
      for (std::size_t k = 0; k < len; ++k) AppendHex(out, static_cast<unsigned char>(text[i + k]));
    }
    i += len;
  }
  return out;
}

std::string Clipped(std::string_view input, std::size_t maxBytes) {
  if (input.size() <= maxBytes) return std::string(input);
  std::size_t cut = maxBytes;
  // Back to the start of a UTF-8 sequence, so the clipped text does not end in half a one.
  for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(input[cut]) & 0xC0) == 0x80; ++k)
    --cut;
  return std::string(input.substr(0, cut)) + "... (" + std::to_string(input.size()) + " bytes)";
}

void PrintLine(std::FILE* out, std::string_view text) {
  const std::string line = Printable(text) + '\n';
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}

void PrintMessage(std::FILE* out, std::string_view program, std::string_view message) {
  std::string line(program);
  line += ": ";
  line += message;
  PrintLine(out, line);
}

}  // namespace quillon
