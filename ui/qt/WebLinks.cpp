#include "ui/qt/WebLinks.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace quillon {
namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

QUrl MakerPage(const QString& path) {
  QUrl url;
  url.setScheme("https");
  url.setHost(QString::fromStdString(MakerHost()));
  url.setPath(path);
  return url;
}

}  // namespace

QUrl RoomAddress(std::string_view tab) {
  QUrl url;
  url.setScheme("https");
  url.setHost(kGameSiteHost);
  url.setPath("/games/quillon");
  QUrlQuery query;
  query.addQueryItem("tab", QString::fromUtf8(tab.data(), static_cast<qsizetype>(tab.size())));
  url.setQuery(query);
  return url;
}

QUrl MakerWebSite() { return MakerPage("/"); }

QUrl SupportMailAddress() {
  return QUrl(QStringLiteral("mailto:") + QString::fromStdString(SupportEmail()));
}

void OpenWebAddress(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "mailto")) return;
  if (Opener()) {
    Opener()(url);
  } else {
    QDesktopServices::openUrl(url);
  }
}

UrlOpener SetUrlOpener(UrlOpener opener) {
  UrlOpener previous = std::move(Opener());
  Opener() = std::move(opener);
  return previous;
}

void SupportFeatureRequest() { OpenWebAddress(MakerPage("/support/feature-request")); }
void SupportForum() { OpenWebAddress(MakerPage("/forum")); }
void SupportHelp() { OpenWebAddress(MakerPage("/help")); }

void SupportBugReport(const char* caller, QWidget*) {
  QUrl url = MakerPage("/support/bug-report");
  QUrlQuery query;
  query.addQueryItem("from", QString::fromUtf8(caller ? caller : ""));
  url.setQuery(query);
  OpenWebAddress(url);
}

}  // namespace quillon
