/*
 * Runs the main window as a hidden host that owns the tray icon and the panel windows, and shows
 * it, with the event panel on top, when the tray icon is clicked. OnInitDialog builds the tray
 * icon and panels, starts the scanners and registers the device-change callback, which posts
 * WM_DEVICE_CHANGED so that OnDeviceChange runs on the UI thread. RunModal then spins a local
 * event loop until Exit or reject quits it. The event panel follows the backdrop through
 * showEvent, hideEvent and moveEvent, but only once the start-up hide timer has set m_bReady.
 */
#include "CBgrdlg.h"

#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "platform/core/ProgramLog.h"
#include "CCfgObject.h"
#include "ConsoleQuestions.h"
#include "CDestinationDlg.h"
#include "CPreferencesDlg.h"
#include "CHLDObject.h"
#include "CScannerStatusDlg.h"
#include "CSettingDlg.h"
#include "CZvScanDlg.h"
#include "CZvScanTDlg.h"
#include "MessageBox.h"
#include "app/core/BrastelStartup.h"
#include "PowerSaving.h"
#include "app/core/ScanJobCallbacks.h"
#include "ScanSessionFlags.h"
#include "Shell.h"
#include "TrayIcon.h"
#include "WindowShape.h"
#include "widgets/UiEnv.h"
#include "UiThread.h"

namespace {

// The host's handle for the device-change callback, which may come on any thread.
std::atomic<std::uint64_t> g_hBgrdlg{0};

// Where the event panel sits inside the backdrop, in pixels from its top-left corner; PlacePanel
// adds them to the backdrop's position.
constexpr int kPanelOffsetX = 6;
constexpr int kPanelOffsetY = 25;

// Reads the stored preference on each call, so the tray menu's check mark reflects the latest
// saved value.
bool PreferenceShowTip() { return CCfgObject::GetInstance()->GetPreference().nShowTip != 0; }

}  // namespace

// Any non-zero flag is posted as 1, so OnMessage sees only 0 or 1; once the destructor has cleared
// g_hBgrdlg, the handle posted to is 0.
void OnDeviceChangeCallback(int bRemoved) {
  PostMessage(WndHandle{g_hBgrdlg.load()}, WM_DEVICE_CHANGED, bRemoved != 0 ? 1 : 0, 0);
}

CBgrdlg::CBgrdlg(std::vector<std::u16string> models, ScanSession& session)
    : QDialog(nullptr, Qt::Tool | Qt::FramelessWindowHint),
      CMsgWindow(this),
      m_vecModels(std::move(models)),
      m_session(session) {
  // Lets paintEvent clear the window to transparent, so only the skin image's opaque pixels show.
  setAttribute(Qt::WA_TranslucentBackground);
  setWindowTitle(QStringLiteral("Quillon"));
  setWindowIcon(LoadProgramIcon(kIconStart));
  // Published for OnDeviceChangeCallback, which can run on any thread and so reads this atomic
  // instead of touching the object.
  g_hBgrdlg = Handle().id;
}

CBgrdlg::~CBgrdlg() {
  // Cleared before the panels are deleted, so a device change arriving during teardown no longer
  // targets this window.
  g_hBgrdlg = 0;
  delete m_pSettingDlg;
  m_pSettingDlg = nullptr;
  delete m_pScanDlg;
  m_pScanDlg = nullptr;
  delete m_pScanTDlg;
  m_pScanTDlg = nullptr;
}

// CreatePanels runs before the device-change callback is registered, because OnDeviceChange uses
// m_pScanDlg without a null check.
void CBgrdlg::OnInitDialog() {
  setWindowIcon(LoadProgramIcon(kIconConnected));
  InitTrayIcon();
  AddTrayIcon();
  CreatePanels();
  // When the scanners fail to start, the tray switches to the no-scanner icon and tip in place of
  // the connected ones set by InitTrayIcon.
  if (!g_pHLDObject->InitAllScanners(m_vecModels)) SetTrayState(false);
  g_pHLDObject->setDeviceChangeCallback(OnDeviceChangeCallback);
  const QRect area = WorkArea();
  // Anchors the window 471 px left of and 170 px above the work area's bottom-right corner; for a
  // 1920x1040 area at 0,0 it lands at 1449,870.
  setGeometry(area.left() + area.width() - 471, area.top() + area.height() - 170, kWidth, kHeight);
  // RunModal shows the window before this 1 ms timer fires; until then m_bReady is false, so
  // showEvent skips the event panel, and the timer's handler hides the window again.
  SetTimer(IDT_HIDE_HOST, 1);
  ApplyPowerSavingPreference();
}

// Blocks in the local loop until EndModal quits it; the start-up hide timer fires inside this
// loop.
void CBgrdlg::RunModal() {
  show();
  m_loop.exec();
}

void CBgrdlg::EndModal() { m_loop.quit(); }

// Each panel is made only while its pointer is null, so a second call keeps the existing windows;
// the result is always true.
bool CBgrdlg::CreatePanels() {
  if (m_pScanDlg == nullptr) {
    m_pScanDlg = new CZvScanDlg(
        this, m_vecModels, m_session,
        {[this] { ShowSettings(); }, [this](const QString& text, const QString& title) { ShowBalloon(text, title); }});
  }
  if (m_pScanTDlg == nullptr) m_pScanTDlg = new CZvScanTDlg(this);
  if (m_pSettingDlg == nullptr) m_pSettingDlg = new CSettingDlg([this] { ShowPanel(); });
  return true;
}

void CBgrdlg::InitTrayIcon() {
  m_pTray = new CTrayIcon(kTrayIconId, Handle(), WM_TRAY_NOTIFY, this);
  m_pTray->SetIcon(LoadProgramIcon(kIconConnected), kIconConnected);
  m_pTray->SetTip(UiText(3));
}

void CBgrdlg::AddTrayIcon() { m_pTray->Add(); }

void CBgrdlg::RemoveTrayIcon() {
  if (m_pTray != nullptr) m_pTray->Remove();
}

void CBgrdlg::SetTrayState(bool bConnected) {
  const int icon = bConnected ? kIconConnected : kIconNoScanner;
  m_pTray->SetIcon(LoadProgramIcon(icon), icon);
  m_pTray->SetTip(UiText(bConnected ? 3 : 151));
}

// Only a visible event panel refreshes its text; a hidden one is left as it is.
void CBgrdlg::RefreshUIText() {
  m_pTray->SetTip(UiText(3));
  if (m_pScanDlg != nullptr && m_pScanDlg->isVisible()) m_pScanDlg->RefreshUIText();
}

// The message goes to the console as well, and the result is the tray balloon's.
bool CBgrdlg::ShowBalloon(const QString& text, const QString& title) {
  TellOnConsole(title, text);
  return m_pTray->ShowBalloon(text, title);
}

// If both the event panel and the status dialog are open, the box goes over the status dialog,
// because it is checked last.
void CBgrdlg::ShowNotice(const QString& text) {
  QWidget* open = nullptr;
  if (m_pScanDlg != nullptr && m_pScanDlg->isVisible()) open = m_pScanDlg;
  if (g_pScannerStatusDlg != nullptr && g_pScannerStatusDlg->isVisible()) open = g_pScannerStatusDlg;
  if (open == nullptr) {
    ShowBalloon(text, QStringLiteral("Quillon"));
    return;
  }
  ShowMessageBox(open, text, QStringLiteral("Quillon"), MB_OK | MB_ICONWARNING);
}

// Nothing happens while the settings window is open or no scanner is connected; InitBrastel runs
// on every show that gets past those checks.
void CBgrdlg::ShowPanel() {
  if (m_pSettingDlg != nullptr && m_pSettingDlg->isVisible()) return;
  if (!g_pHLDObject->m_bConnected) return;
  InitBrastel();
  show();
  raise();
}

void CBgrdlg::ShowSettings() {
  if (m_pSettingDlg == nullptr) return;
  m_pSettingDlg->show();
  m_pSettingDlg->raise();
  m_pSettingDlg->activateWindow();
}

// Actions are matched by the command id in their data, so their English labels are replaced
// whatever they say; unknown ids keep their label.
void CBgrdlg::LocalizeTrayMenu(QMenu& menu) {
  for (QAction* action : menu.actions()) {
    switch (action->data().toInt()) {
      case ID_MENU_SETTINGS: action->setText(UiText(0)); break;
      case ID_MENU_PREFERENCES: action->setText(UiText(1)); break;
      case ID_MENU_EXIT: action->setText(UiText(2)); break;
      case ID_MENU_SHOW_TOOLTIPS: action->setText(UiText(203)); break;
      default: break;
    }
  }
}

LResult CBgrdlg::OnTrayNotify(WParam id, LParam mouse) {
  // Only left and right button releases on this icon are handled; anything else returns 0 as not
  // handled.
  if (id != kTrayIconId || (mouse != WM_LBUTTONUP && mouse != WM_RBUTTONUP)) return 0;
  QMenu menu(QStringLiteral("Orbelin Button Manger"));
  const std::pair<int, const char*> items[] = {
      {ID_MENU_SHOW_TOOLTIPS, "Show Tooltips"}, {ID_MENU_PREFERENCES, "Preference...s"}, {ID_MENU_EXIT, "Exit"}};
  for (const auto& [command, text] : items) menu.addAction(QString::fromLatin1(text))->setData(command);
  LocalizeTrayMenu(menu);
  for (QAction* action : menu.actions()) {
    const int command = action->data().toInt();
    if (command == ID_MENU_SHOW_TOOLTIPS) {
      action->setCheckable(true);
      action->setChecked(PreferenceShowTip());
    }
    // Preferences is greyed out while no scanner is connected.
    if (command == ID_MENU_PREFERENCES) action->setEnabled(g_pHLDObject->m_bConnected);
  }
  // The menu pops up only on a right click while no scan is running; a left click opens the event
  // panel instead.
  if (mouse == WM_RBUTTONUP && !g_bScanRunning) {
    if (QAction* chosen = m_pTray->TrackPopupMenu(menu)) RunTrayCommand(chosen->data().toInt());
  }
  if (mouse == WM_LBUTTONUP) ShowPanel();
  return 1;
}

void CBgrdlg::RunTrayCommand(int command) {
  switch (command) {
    case ID_MENU_SHOW_TOOLTIPS: OnShowTooltips(); break;
    case ID_MENU_PREFERENCES: OnMenuPreferences(); break;
    case ID_MENU_EXIT: OnMenuExit(); break;
    case ID_MENU_SETTINGS: OnMenuSettings(); break;
    default: break;
  }
}

void CBgrdlg::OnShowTooltips() {
  CCfgObject* cfg = CCfgObject::GetInstance();
  PreferenceCfg preference = cfg->GetPreference();
  // Toggles: any non-zero value becomes 0 and 0 becomes 1, and the preference is saved at once.
  preference.nShowTip = preference.nShowTip != 0 ? 0 : 1;
  cfg->SetPreference(preference);
  cfg->SavePreference();
}

void CBgrdlg::OnMenuPreferences() {
  // exec() runs its own event loop in which the tray can be clicked again; the flag keeps a second
  // Preferences dialog from opening.
  if (m_bInPreferences) return;
  m_bInPreferences = true;
  CPreferencesDlg dialog([this] { RefreshUIText(); });
  dialog.exec();
  // After the dialog closes, the auto-scan callback is registered if direct scan is enabled, and
  // power saving is applied again.
  if (CCfgObject::GetInstance()->GetPreference().bEnableDirectScan != 0) {
    g_pHLDObject->SetAutoScanCallBack(OnAutoScanCallback);
  }
  ApplyPowerSavingPreference();
  m_bInPreferences = false;
}

// Whatever question is open, even one whose local loop runs inside this window's own, takes
// its exit answer, so the program ends.
void CBgrdlg::OnMenuExit() {
  // Open questions end first so that their local loops unwind; then the tray icon goes, and last
  // the main loop quits.
  EndModals();
  RemoveTrayIcon();
  EndModal();
}

void CBgrdlg::OnMenuSettings() { ShowSettings(); }

// Escape or closing the window quits the main loop, without closing open questions or removing the
// tray icon.
void CBgrdlg::reject() { EndModal(); }

void CBgrdlg::ApplyPowerSavingPreference() {
  ApplyPowerSaving(*g_pHLDObject, CCfgObject::GetInstance()->GetPreference().nPowerSaving);
}

void CBgrdlg::OnDeviceChange(bool bRemoved) {
  LogLine(LOG_INFO, "CBgrdlg: scanner %s, button polling %s", bRemoved ? "removed" : "present",
          bRemoved ? "stopped" : "started");
  // On removal, sub-dialogs close and the connection is marked lost before the settings window
  // hides and polling stops; on arrival, m_bConnected becomes true only after polling restarts.
  if (bRemoved) {
    if (m_pSettingDlg != nullptr) m_pSettingDlg->CloseSubDialogs();
    // An open template dialog, picker or its folder dialog ends as Cancel.
    CDestinationDlg::CloseAllSubDialogs();
    g_pHLDObject->m_bConnected = false;
    if (m_pSettingDlg != nullptr) m_pSettingDlg->hide();
    SetTrayState(false);
    m_pScanDlg->StopButtonPolling();
    // A visible panel re-reads its model selection so that it shows the new connection state.
    if (m_pScanDlg->isVisible()) m_pScanDlg->OnCbnSelchangeModel();
    return;
  }
  SetTrayState(true);
  m_pScanDlg->StartButtonPolling();
  if (m_pScanDlg->isVisible()) m_pScanDlg->OnCbnSelchangeModel();
  g_pHLDObject->m_bConnected = true;
}

LResult CBgrdlg::OnMessage(unsigned msg, WParam wParam, LParam lParam) {
  if (msg == WM_TRAY_NOTIFY) return OnTrayNotify(wParam, lParam);
  if (msg == WM_DEVICE_CHANGED) {
    OnDeviceChange(wParam != 0);
    return 0;
  }
  return CMsgWindow::OnMessage(msg, wParam, lParam);
}

void CBgrdlg::OnTimer(unsigned id) {
  if (id == IDT_HIDE_HOST) {
    m_bReady = true;
    KillTimer(IDT_HIDE_HOST);
    hide();
  }
  // The two timer ids are checked separately; each IDT_AUTOSCAN tick runs one AutoScan.
  if (id == IDT_AUTOSCAN) g_pHLDObject->AutoScan();
}

void CBgrdlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Source composition with a transparent fill clears the whole window; the skin is read from disk
  // on each paint, and a missing file leaves the window fully transparent.
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(rect(), Qt::transparent);
  const QImage skin(SkinFolder() + QStringLiteral("Event Panel_474x200.png"));
  if (!skin.isNull()) painter.drawImage(QPoint(0, 0), skin);
}

void CBgrdlg::PlacePanel() {
  if (m_pScanDlg != nullptr) {
    m_pScanDlg->setGeometry(x() + kPanelOffsetX, y() + kPanelOffsetY, CZvScanDlg::kWidth, CZvScanDlg::kHeight);
  }
}

void CBgrdlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!m_bReady || m_pScanDlg == nullptr) return;
  // The panel is placed before it is shown, so it appears at its spot over the backdrop.
  PlacePanel();
  m_pScanDlg->show();
  m_pScanDlg->raise();
}

void CBgrdlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  if (m_bReady && m_pScanDlg != nullptr) m_pScanDlg->hide();
}

void CBgrdlg::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // Dragging the backdrop moves the panel with it, but only while the panel is visible.
  if (m_pScanDlg != nullptr && m_pScanDlg->isVisible()) PlacePanel();
}

void CBgrdlg::mousePressEvent(QMouseEvent* event) {
  // Presses that DragByCaption does not take, given the skin's caption height, go to QDialog as
  // usual.
  if (!DragByCaption(this, event, kSkinCaptionHeight)) QDialog::mousePressEvent(event);
}
