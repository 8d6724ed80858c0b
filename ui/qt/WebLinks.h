// Web addresses the window opens in the user's browser, and the one place that opens them.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <string_view>

#include "res/WebHosts.h"

class QWidget;

namespace quillon {

// "https://<game site>/games/quillon?tab=<tab>".
QUrl RoomAddress(std::string_view tab);
// The maker's home page, and mailto: for its support address.
QUrl MakerWebSite();
QUrl SupportMailAddress();

// Opens url with the desktop's default handler (browser, mail program). Only http, https
// and mailto addresses are opened; anything else is ignored. Failures are not reported.
void OpenWebAddress(const QUrl& url);

// Replaces what OpenWebAddress does (tests record the addresses instead of starting a
// browser); returns the previous opener. An empty function restores the desktop's.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

// The support actions of the Options and Help menus: they open the maker's pages.
void SupportFeatureRequest();
void SupportForum();
void SupportHelp();
// caller names the place the report comes from ("hlpmenu"); it travels in the address.
void SupportBugReport(const char* caller, QWidget* owner);

}  // namespace quillon
