// The one place the Qt front opens web and mail addresses (window/WebAddresses.h builds
// them and says which may be opened).
#pragma once

#include <QUrl>
#include <functional>
#include <string>

#include "window/WebAddresses.h"

namespace quillon {

// Opens url with the desktop's default handler (browser, mail program). Only http, https
// and mailto addresses are opened; anything else is ignored. Failures are not reported.
void OpenWebAddress(const QUrl& url);
void OpenWebAddress(const std::string& address);

// Replaces what OpenWebAddress does (tests record the addresses instead of starting a
// browser); returns the previous opener. An empty function restores the desktop's.
using UrlOpener = std::function<void(const QUrl&)>;
UrlOpener SetUrlOpener(UrlOpener opener);

}  // namespace quillon
