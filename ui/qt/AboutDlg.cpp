#include "ui/qt/AboutDlg.h"

#include <QKeyEvent>
#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>

#include "cli/common/Version.h"
#include "res/Strings.h"
#include "res/WebHosts.h"
#include "ui/qt/DialogUnits.h"
#include "ui/qt/ResourceImage.h"
#include "ui/qt/WebLinks.h"

namespace quillon {
namespace {

QString Text(int id) {
  const std::string_view text = LoadString(id);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A link control: shows anchor markup, and opens the link's address when it is clicked or
// when Enter is pressed while it has the focus. It is a tab stop.
class LinkControl : public QLabel {
 public:
  LinkControl(const QString& markup, QWidget* parent) : QLabel(markup, parent) {
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setOpenExternalLinks(false);
    setFocusPolicy(Qt::TabFocus);
    const QRegularExpression href(R"re(href\s*=\s*"([^"]*)")re");
    address_ = href.match(markup).captured(1);
    connect(this, &QLabel::linkActivated, this, [](const QString& link) { OpenWebAddress(QUrl(link)); });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      OpenWebAddress(QUrl(address_));
      event->accept();
      return;
    }
    QLabel::keyPressEvent(event);
  }
  void paintEvent(QPaintEvent* event) override {
    QLabel::paintEvent(event);
    if (hasFocus()) {
      // Show where Enter goes, as a dotted frame round the text.
      QPainter painter(this);
      painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
      painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
  }

 private:
  QString address_;
};

// At its place, widened when the bold address needs more room than the template gives.
void PlaceLink(QLabel* link, QRect rect) {
  rect.setWidth(std::max(rect.width(), link->sizeHint().width()));
  link->setGeometry(rect);
}

QLabel* Notice(const QString& text, const QRect& rect, const QFont& font, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setGeometry(rect);
  label->setFont(font);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setWordWrap(true);
  label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  label->setMargin(1);
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle("About Quillon");
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(236, 165));

  ok_ = new QPushButton("OK", this);
  ok_->setGeometry(du.Rect(174, 10, 50, 14));
  ok_->setDefault(true);
  // The template's only button carries the cancel id.
  connect(ok_, &QPushButton::clicked, this, &QDialog::reject);

  auto* title = new QLabel("Quillon 2.1 - Lumo version", this);
  title->setGeometry(du.Rect(42, 10, 126, 17));
  title->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  // Which build this is, as --version and the package say it.
  version_ = new QLabel(QStringLiteral("Version ") + QString::fromLatin1(kQuillonVersion), this);
  version_->setGeometry(du.Rect(42, 30, 126, 8));
  version_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* icon = new QLabel(this);
  icon->setGeometry(du.Rect(11, 19, 20, 20));
  icon->setPixmap(QPixmap::fromImage(LoadNamedImage("128")));
  icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* contact = new QLabel("Contact", this);
  contact->setGeometry(du.Rect(50, 55, 26, 8));
  auto* website = new QLabel("Website", this);
  website->setGeometry(du.Rect(154, 55, 27, 8));

  QFont bold = font();
  bold.setWeight(QFont::Bold);
  const QString email = QString::fromStdString(SupportEmail());
  emailLink_ = new LinkControl(
      QString("<a href=\"%1\">%2</a>").arg(QString::fromStdString(SupportMailAddress()), email),
      this);
  emailLink_->setFont(bold);
  PlaceLink(emailLink_, du.Rect(13, 65, 95, 11));
  webLink_ = new LinkControl(
      QString("<a href=\"%1\">%2</a>")
          .arg(QString::fromStdString(MakerWebSiteAddress()), QString::fromStdString(MakerHost())),
      this);
  webLink_->setFont(bold);
  PlaceLink(webLink_, du.Rect(130, 65, 86, 11));

  QFont small = font();
  small.setPixelSize(10);
  warning_ = Notice(Text(IDS_LEGAL_WARNING), du.Rect(4, 83, 228, 34), small, this);
  trademark_ = Notice(Text(IDS_TRADEMARK), du.Rect(4, 119, 228, 45), small, this);

  setTabOrder(ok_, emailLink_);
  setTabOrder(emailLink_, webLink_);
}

QLabel* CAboutDlg::Control(int id) const {
  switch (id) {
    case IDC_EMAIL_LINK: return emailLink_;
    case IDC_WEB_LINK: return webLink_;
    case IDC_WARNING: return warning_;
    case IDC_TRADEMARK: return trademark_;
    case IDC_VERSION: return version_;
    default: return nullptr;
  }
}

}  // namespace quillon
