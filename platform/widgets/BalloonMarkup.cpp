/*
 * Finds out, without blocking, whether tray balloons are read as markup. The constructor chains
 * two asynchronous bus calls, the second made only when the first reports a watcher, and ask runs
 * the handler for each reply.
 */
#include "platform/widgets/BalloonMarkup.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

} // namespace

BalloonMarkup::BalloonMarkup(QDBusConnection bus)
    : m_bus(std::move(bus))
{
    // Without a connection, readsMarkup stays false.
    if (!m_bus.isConnected())
        return;
    ask(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("NameHasOwner"))
            << QStringLiteral("org.kde.StatusNotifierWatcher"),
        [this](const QDBusMessage& watcher) {
            if (!watcher.arguments().value(0).toBool())
                return;
            ask(QDBusMessage::createMethodCall(kNotifications,
                    QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
                    QStringLiteral("GetCapabilities")),
                [this](const QDBusMessage& capabilities) {
                    m_readsMarkup = capabilities.arguments().value(0).toStringList().contains(
                        QStringLiteral("body-markup"));
                });
        });
}

void BalloonMarkup::ask(const QDBusMessage& question, std::function<void(const QDBusMessage&)> then)
{
    // The watcher is parented to this object, so a pending answer goes with it. A failed call
    // skips the handler and leaves the flag as it was.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(question), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        if (!watcher->isError())
            then(watcher->reply());
    });
}
