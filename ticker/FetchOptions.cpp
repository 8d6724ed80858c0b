#include "ticker/FetchOptions.h"

#include <charconv>
#include <string_view>

namespace quillon {

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number& out) {
  Number value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
  out = value;
  return true;
}

}  // namespace

std::string ParseFetchOptions(const std::vector<std::string>& args, FetchOptions& o) {
  bool optionsEnded = false;
  for (const std::string& text : args) {
    const std::string_view arg = text;
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (optionsEnded || arg.empty() || arg[0] != '-') {
      if (o.hasUrl) return "more than one URL given";
      o.url = text;
      o.hasUrl = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string_view name = arg.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : arg.substr(equals + 1);
    bool ok = equals != std::string_view::npos;
    if (name == "--protocols") {
      ok = ok && !value.empty();
      o.protocols = value;
    } else if (name == "--connect-timeout-ms") {
      ok = ok && ParseNumber(value, o.connectTimeoutMs) && o.connectTimeoutMs > 0;
    } else if (name == "--timeout-ms") {
      ok = ok && ParseNumber(value, o.transferTimeoutMs) && o.transferTimeoutMs > 0;
    } else if (name == "--max-bytes") {
      ok = ok && ParseNumber(value, o.maxBytes);
    } else if (name == "--parent") {
      ok = ok && ParseNumber(value, o.parent) && o.parent > 0;
    } else {
      std::string error = "unknown option '";
      error += arg;
      error += "'";
      return error;
    }
    if (!ok) {
      std::string error = "invalid value in '";
      error += arg;
      error += "'";
      return error;
    }
  }
  if (!o.hasUrl) return "no URL given";
  return "";
}

}  // namespace quillon
