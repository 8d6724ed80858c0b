#include "window/WebAddresses.h"

#include "res/WebHosts.h"

namespace quillon {
namespace {

std::string MakerPage(std::string_view path) {
  return "https://" + MakerHost() + std::string(path);
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string EncodeQueryValue(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string RoomAddress(std::string_view tab) {
  return std::string("https://") + kGameSiteHost + "/games/quillon?tab=" + EncodeQueryValue(tab);
}

std::string MakerWebSiteAddress() {
  return MakerPage("/");
}
std::string SupportMailAddress() {
  return "mailto:" + SupportEmail();
}
std::string FeatureRequestAddress() {
  return MakerPage("/support/feature-request");
}
std::string ForumAddress() {
  return MakerPage("/forum");
}
std::string HelpAddress() {
  return MakerPage("/help");
}

std::string BugReportAddress(std::string_view caller) {
  return MakerPage("/support/bug-report") + "?from=" + EncodeQueryValue(caller);
}

bool OpensInBrowser(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos) return false;
  return IsBrowserScheme(address.substr(0, colon));
}

bool IsBrowserScheme(std::string_view scheme) {
  std::string lower;
  for (const char c : scheme) lower += Lower(c);
  return lower == "http" || lower == "https" || lower == "mailto";
}

}  // namespace quillon
