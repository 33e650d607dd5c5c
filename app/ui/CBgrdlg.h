// The program's main window: the skinned backdrop of the event panel, shown with it from the
// tray, and the owner of the tray icon and its menu, the panels, the power-saving set-up and
// the reaction to the scanner coming and going.
//
// Threads: UI thread only, except OnDeviceChangeCallback, which only posts to the host.
#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QIcon>
#include <QString>
#include <atomic>
#include <string>
#include <vector>

#include "MsgWindow.h"
#include "WindowMessages.h"

class ScanSession;
class CSettingDlg;
class CTrayIcon;
class CZvScanDlg;
class CZvScanTDlg;
class QMenu;

inline constexpr unsigned IDT_HIDE_HOST = 2;
inline constexpr unsigned IDT_AUTOSCAN = 6;
inline constexpr unsigned kTrayIconId = 193;
// The device-change callback's work, handed to the UI thread.
inline constexpr unsigned WM_DEVICE_CHANGED = WM_USER_BASE + 101;

enum TrayCommand : int {
  ID_MENU_SETTINGS = 32773,
  ID_MENU_PREFERENCES = 32776,
  ID_MENU_EXIT = 32772,
  ID_MENU_SHOW_TOOLTIPS = 32778,
};
enum IconNumber : int { kIconConnected = 128, kIconStart = 129, kIconNoScanner = 184 };

class CBgrdlg : public QDialog, public CMsgWindow {
  Q_OBJECT

 public:
  static constexpr int kWidth = 474;
  static constexpr int kHeight = 200;

  // models: the scanner model folder names found at start-up, in enumeration order.
  // session: the scan session, which the event panel asks about every press.
  CBgrdlg(std::vector<std::u16string> models, ScanSession& session);
  ~CBgrdlg() override;

  // The start sequence: tray icon, panels, the scanner, placement, the hide timer, power saving.
  void OnInitDialog();
  // Runs until the tray menu's Exit (or the exit signal) ends it.
  void RunModal();
  void EndModal();

  bool CreatePanels();
  void InitTrayIcon();
  void AddTrayIcon();
  void RemoveTrayIcon();
  void SetTrayState(bool bConnected);
  void RefreshUIText();
  bool ShowBalloon(const QString& text, const QString& title);
  // A message for the user: a box over an open window of the program, else a tray balloon.
  void ShowNotice(const QString& text);
  void ShowPanel();
  void ShowSettings();
  void LocalizeTrayMenu(QMenu& menu);

  LResult OnTrayNotify(WParam id, LParam mouse);
  void OnShowTooltips();
  void OnMenuPreferences();
  void OnMenuExit();
  void OnMenuSettings();
  void OnDeviceChange(bool bRemoved);

  CTrayIcon* Tray() const { return m_pTray; }
  CZvScanDlg* m_pScanDlg = nullptr;
  CZvScanTDlg* m_pScanTDlg = nullptr;
  // The settings window, created hidden with the panels.
  CSettingDlg* m_pSettingDlg = nullptr;
  bool m_bReady = false;
  bool m_bInPreferences = false;

 protected:
  LResult OnMessage(unsigned msg, WParam wParam, LParam lParam) override;
  void OnTimer(unsigned id) override;
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void PlacePanel();
  void ApplyPowerSavingPreference();
  void RunTrayCommand(int command);

  std::vector<std::u16string> m_vecModels;
  ScanSession& m_session;
  CTrayIcon* m_pTray = nullptr;
  QEventLoop m_loop;
};

// The hardware layer's device-change callback: any thread; the work runs on the UI thread.
void OnDeviceChangeCallback(int bRemoved);
