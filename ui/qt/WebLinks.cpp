#include "ui/qt/WebLinks.h"

#include <QDesktopServices>

namespace quillon {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

void OpenWebAddress(const QUrl& url) {
  if (!url.isValid() || !IsBrowserScheme(url.scheme().toStdString())) return;
  if (Opener()) {
    Opener()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

void OpenWebAddress(const std::string& address) {
  OpenWebAddress(QUrl(QString::fromStdString(address)));
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

}  // namespace quillon
