#include "CSessionWatch.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <utility>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

CSessionWatch::CSessionWatch(ChangeHandler onChange, QObject* parent) : QObject(parent), m_onChange(std::move(onChange)) {}

QString CSessionWatch::FindSessionPath() const {
  QDBusInterface manager(kLogin1, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                         QDBusConnection::systemBus());
  if (!manager.isValid()) return QString();
  const QDBusReply<QDBusObjectPath> reply =
      manager.call(QStringLiteral("GetSessionByPID"), static_cast<uint>(QCoreApplication::applicationPid()));
  return reply.isValid() ? reply.value().path() : QString();
}

bool CSessionWatch::Register() {
  if (!QDBusConnection::systemBus().isConnected()) return false;
  m_strSessionPath = FindSessionPath();
  if (m_strSessionPath.isEmpty()) return false;
  return QDBusConnection::systemBus().connect(kLogin1, m_strSessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                                              SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
}

bool CSessionWatch::Unregister() {
  if (m_strSessionPath.isEmpty()) return false;
  return QDBusConnection::systemBus().disconnect(kLogin1, m_strSessionPath, kProperties, QStringLiteral("PropertiesChanged"),
                                                 this, SLOT(OnPropertiesChanged(QString, QVariantMap, QStringList)));
}

void CSessionWatch::OnPropertiesChanged(const QString& interfaceName, const QVariantMap& changed,
                                        const QStringList& invalidated) {
  if (interfaceName != kSessionInterface) return;
  if (changed.contains(QStringLiteral("Active"))) {
    Report(changed.value(QStringLiteral("Active")).toBool());
    return;
  }
  if (!invalidated.contains(QStringLiteral("Active"))) return;
  QDBusInterface session(kLogin1, m_strSessionPath, kSessionInterface, QDBusConnection::systemBus());
  Report(session.property("Active").toBool());
}

void CSessionWatch::Report(bool bActive) { m_onChange(bActive ? WTS_CONSOLE_CONNECT : WTS_CONSOLE_DISCONNECT); }
