// CTaskBarIcon: an icon in the desktop's notification area (system tray) while the main
// window is hidden there, with the icon's mouse notifications turned into virtual calls.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

namespace quillon {

// The desktop's side of the tray icon: one icon, added, modified and deleted. The real one
// is QSystemTrayIcon; tests record the calls.
class TrayShell {
 public:
  enum class Notification {
    MouseMove,
    LButtonDown,
    LButtonUp,
    RButtonDown,
    RButtonUp,
    LButtonDblClk,
    RButtonDblClk
  };
  using Listener = std::function<void(Notification)>;

  virtual ~TrayShell() = default;
  // Whether the desktop has a notification area at all.
  virtual bool Available() const = 0;
  // A null tip leaves the tip as it is.
  virtual bool Add(const QIcon& icon, const QString* tip) = 0;
  virtual bool Modify(const QIcon& icon, const QString* tip) = 0;
  virtual bool Delete() = 0;
  void SetListener(Listener listener) { listener_ = std::move(listener); }

 protected:
  void Notify(Notification n) {
    if (listener_) listener_(n);
  }

 private:
  Listener listener_;
};

// The tray icon through QSystemTrayIcon.
std::unique_ptr<TrayShell> CreateQtTrayShell();

class CTaskBarIcon {
 public:
  // The longest tip the notification area takes, in UTF-16 units.
  static constexpr int kMaxTipLength = 127;

  CTaskBarIcon();
  explicit CTaskBarIcon(std::unique_ptr<TrayShell> shell);
  virtual ~CTaskBarIcon();
  CTaskBarIcon(const CTaskBarIcon&) = delete;
  CTaskBarIcon& operator=(const CTaskBarIcon&) = delete;

  // Shows the icon, or updates it when it is already shown. A null tip keeps the tip; a
  // longer one is cut to kMaxTipLength. Returns the shell's answer; after a failed add the
  // next call tries to add again.
  bool SetIcon(const QIcon& icon, const QString* tip);
  bool SetIcon(const QIcon& icon, const QString& tip) { return SetIcon(icon, &tip); }
  // Takes the icon away; false, with nothing sent to the shell, when none is shown.
  bool RemoveIcon();

  bool IconShown() const { return iconShown_; }
  bool TrayAvailable() const { return shell_->Available(); }

  static QString CutTip(const QString& tip);

  virtual void OnMouseMove() {}
  virtual void OnLButtonDown() {}
  virtual void OnLButtonUp() {}
  virtual void OnRButtonDown() {}
  virtual void OnRButtonUp() {}
  virtual void OnLButtonDblClk() {}
  virtual void OnRButtonDblClk() {}

 private:
  void Dispatch(TrayShell::Notification n);

  std::unique_ptr<TrayShell> shell_;
  bool iconShown_ = false;
};

}  // namespace quillon
