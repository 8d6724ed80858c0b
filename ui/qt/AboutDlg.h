// CAboutDlg: the program's name and icon, the maker's e-mail and web links, and the two
// notices.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quillon {

class CAboutDlg : public QDialog {
 public:
  // IDC_VERSION: the build's version, the one --version and the package carry.
  enum ControlId {
    IDC_EMAIL_LINK = 1020,
    IDC_WEB_LINK = 1021,
    IDC_WARNING = 1022,
    IDC_TRADEMARK = 1028,
    IDC_VERSION = 1029
  };

  explicit CAboutDlg(QWidget* parent = nullptr);

  // The control with a template id, for tests.
  QLabel* Control(int id) const;
  QPushButton* OkButton() const { return ok_; }

 private:
  QLabel* emailLink_ = nullptr;
  QLabel* webLink_ = nullptr;
  QLabel* warning_ = nullptr;
  QLabel* trademark_ = nullptr;
  QLabel* version_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace quillon
