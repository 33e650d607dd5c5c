/*
 * Keeps the tray icon's state in plain fields and mirrors it onto a QSystemTrayIcon only while one
 * exists. Add creates that icon only when a tray host is available. Each setter therefore updates
 * the field first and the Qt icon only if present. Clicks reach the notify window through
 * PostMessage.
 */
#include "TrayIcon.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

CTrayIcon::CTrayIcon(unsigned iconId, WndHandle notifyWindow, unsigned callbackMessage, QObject* parent)
    : QObject(parent), m_iconId(iconId), m_notify(notifyWindow), m_callbackMessage(callbackMessage) {}

CTrayIcon::~CTrayIcon() = default;

bool CTrayIcon::HostAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

bool CTrayIcon::ShownByHost() const { return m_tray != nullptr && m_tray->isVisible() && HostAvailable(); }

bool CTrayIcon::Add() {
  m_added = true;
  // Without a host the icon still counts as added, so balloons and the state can be used headless.
  if (!HostAvailable()) return true;
  m_tray = std::make_unique<QSystemTrayIcon>(m_qicon);
  m_tray->setToolTip(m_tip);
  connect(m_tray.get(), &QSystemTrayIcon::activated, this,
          [this](QSystemTrayIcon::ActivationReason r) { OnActivated(static_cast<int>(r)); });
  m_tray->show();
  return true;
}

bool CTrayIcon::Remove() {
  const bool wasAdded = m_added;
  m_added = false;
  m_tray.reset();
  return wasAdded;
}

void CTrayIcon::SetIcon(const QIcon& icon, int iconNumber) {
  m_qicon = icon;
  m_iconNumber = iconNumber;
  if (m_tray) m_tray->setIcon(icon);
}

void CTrayIcon::SetTip(const QString& tip) {
  // Texts are cut to the fixed limits: a 200-character tip keeps its first 127.
  m_tip = tip.left(kTipChars);
  if (m_tray) m_tray->setToolTip(m_tip);
}

bool CTrayIcon::ShowBalloon(const QString& text, const QString& title) {
  if (!m_added) return false;
  m_balloonText = text.left(kBalloonTextChars);
  m_balloonTitle = title.left(kBalloonTitleChars);
  if (m_tray) m_tray->showMessage(m_balloonTitle, m_balloonText, QSystemTrayIcon::Information);
  return true;
}

QAction* CTrayIcon::TrackPopupMenu(QMenu& menu) {
  m_lastMenu.clear();
  for (QAction* action : menu.actions()) {
    // Separators are skipped, so LastMenu holds only items.
    if (action->isSeparator()) continue;
    m_lastMenu.push_back({action->data().toInt(), action->text(), action->isEnabled(), action->isChecked()});
  }
  return menu.exec(QCursor::pos());
}

void CTrayIcon::OnActivated(int reason) {
  // Only a click and a context request are forwarded; other reasons post nothing.
  if (reason == QSystemTrayIcon::Trigger) PostMessage(m_notify, m_callbackMessage, m_iconId, WM_LBUTTONUP);
  if (reason == QSystemTrayIcon::Context) PostMessage(m_notify, m_callbackMessage, m_iconId, WM_RBUTTONUP);
}
