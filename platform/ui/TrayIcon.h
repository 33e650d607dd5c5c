// The notification-area icon: icon, tip, balloon and the menu it pops up.
//
// The state (shown or not, icon, tip, last balloon, last menu) is kept here even where no tray
// host runs (offscreen, a bare X server), so that tests and callers can read it. A click on the
// icon is posted to the notify window as (callback message, icon id, WM_LBUTTONUP or
// WM_RBUTTONUP), the way a tray notification arrives.
//
// Threads: UI thread only.
#pragma once

#include "MsgWindow.h"

#include <QIcon>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

class CTrayIcon : public QObject {
  Q_OBJECT

 public:
  static constexpr int kTipChars = 127;
  static constexpr int kBalloonTitleChars = 63;
  static constexpr int kBalloonTextChars = 255;

  struct MenuItem {
    int command = 0;
    QString text;
    bool enabled = true;
    bool checked = false;
  };

  CTrayIcon(unsigned iconId, WndHandle notifyWindow, unsigned callbackMessage, QObject* parent = nullptr);
  ~CTrayIcon() override;

  bool Add();
  bool Remove();
  // `iconNumber` names the picture (the program's icon numbers) for readers of the state.
  void SetIcon(const QIcon& icon, int iconNumber);
  void SetTip(const QString& tip);
  bool ShowBalloon(const QString& text, const QString& title);
  // Pops `menu` up at the cursor and returns the chosen action, or null. Each action's
  // data() holds its command number; the menu as shown is kept for LastMenu.
  QAction* TrackPopupMenu(QMenu& menu);

  bool IsAdded() const { return m_added; }
  bool HostAvailable() const;
  // Whether a tray host shows the icon now, so that a click on it can be given.
  bool ShownByHost() const;
  unsigned IconId() const { return m_iconId; }
  int IconNumber() const { return m_iconNumber; }
  QIcon Icon() const { return m_qicon; }
  QString Tip() const { return m_tip; }
  QString BalloonText() const { return m_balloonText; }
  QString BalloonTitle() const { return m_balloonTitle; }
  const std::vector<MenuItem>& LastMenu() const { return m_lastMenu; }

 private:
  void OnActivated(int reason);

  unsigned m_iconId;
  WndHandle m_notify;
  unsigned m_callbackMessage;
  bool m_added = false;
  int m_iconNumber = 0;
  QIcon m_qicon;
  QString m_tip;
  QString m_balloonText;
  QString m_balloonTitle;
  std::vector<MenuItem> m_lastMenu;
  std::unique_ptr<QSystemTrayIcon> m_tray;
};
