// Records the addresses the program would open in the browser, for as long as it lives.
#pragma once

#include <QStringList>

#include "ui/qt/WebLinks.h"

namespace quillon::test {

class UrlRecorder {
 public:
  UrlRecorder() : previous_(SetUrlOpener([this](const QUrl& url) { opened.append(url.toString()); })) {}
  ~UrlRecorder() { SetUrlOpener(std::move(previous_)); }
  UrlRecorder(const UrlRecorder&) = delete;
  UrlRecorder& operator=(const UrlRecorder&) = delete;

  QStringList opened;

 private:
  UrlOpener previous_;
};

}  // namespace quillon::test
