// The web addresses the assistant window opens in the user's browser or mail program, and
// which addresses it opens at all. Every front opens exactly these.
#pragma once

#include <string>
#include <string_view>

namespace quillon {

// "https://<game site>/games/quillon?tab=<tab>".
std::string RoomAddress(std::string_view tab);
// The maker's home page, and mailto: for its support address.
std::string MakerWebSiteAddress();
std::string SupportMailAddress();
// The support actions of the Options and Help menus.
std::string FeatureRequestAddress();
std::string ForumAddress();
std::string HelpAddress();
// caller names the place the report comes from ("hlpmenu"); it travels in the address.
std::string BugReportAddress(std::string_view caller);

// Whether an address may be handed to the desktop: only http, https and mailto (any case).
bool OpensInBrowser(std::string_view address);
bool IsBrowserScheme(std::string_view scheme);

// A query value with everything but letters, digits and -._~ percent-encoded, so that no
// value can add a parameter or end the query.
std::string EncodeQueryValue(std::string_view value);

}  // namespace quillon
