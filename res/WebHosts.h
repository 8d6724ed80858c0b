// The web hosts the program talks about: the game site, and the maker's site, which serves
// its pages, its support address and the news ticker's file. Every such address is built
// from here.
#pragma once

#include <string>

namespace quillon {

inline constexpr char kGameSiteHost[] = "www.lumo-games.com";
inline constexpr char kMakerDomain[] = "quillon-poker.com";

inline std::string MakerHost() { return std::string("www.") + kMakerDomain; }
inline std::string SupportEmail() { return std::string("support@") + kMakerDomain; }
// The built-in address of the ticker file on the maker's web server.
inline std::string TickerFileUrl() { return "https://" + MakerHost() + "/tickertext/ticker.txt"; }

}  // namespace quillon
