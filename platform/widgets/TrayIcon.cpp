#include "platform/widgets/TrayIcon.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

namespace {

const QString kNotifications = QStringLiteral("org.freedesktop.Notifications");

// Where a StatusNotifierWatcher answers, Qt puts the icon on the session bus
// and hands each balloon to the notification server as it is; elsewhere it
// draws the balloon itself, as plain text. Both answers come back later:
// the GUI thread never waits on the bus.
class BalloonMarkup : public QObject {
public:
    BalloonMarkup()
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        ask(bus,
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
                QStringLiteral("NameHasOwner"))
                << QStringLiteral("org.kde.StatusNotifierWatcher"),
            [this, bus](const QDBusMessage& answer) {
                if (!answer.arguments().value(0).toBool())
                    return;
                ask(bus,
                    QDBusMessage::createMethodCall(kNotifications,
                        QStringLiteral("/org/freedesktop/Notifications"), kNotifications,
                        QStringLiteral("GetCapabilities")),
                    [this](const QDBusMessage& capabilities) {
                        m_readsMarkup = capabilities.arguments().value(0).toStringList().contains(
                            QStringLiteral("body-markup"));
                    });
            });
    }

    bool readsMarkup() const { return m_readsMarkup; }

private:
    template<typename Then>
    void ask(QDBusConnection bus, const QDBusMessage& question, Then then)
    {
        auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(question), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, then] {
            watcher->deleteLater();
            if (!watcher->isError())
                then(watcher->reply());
        });
    }

    bool m_readsMarkup = false;
};

class SystemTrayIcon final : public TrayIcon {
public:
    SystemTrayIcon()
    {
        connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            switch (reason) {
            case QSystemTrayIcon::Trigger:
                emit activated(Activation::Trigger);
                break;
            case QSystemTrayIcon::DoubleClick:
                emit activated(Activation::DoubleClick);
                break;
            case QSystemTrayIcon::Context:
                emit activated(Activation::Context);
                break;
            default:
                emit activated(Activation::Other);
                break;
            }
        });
        connect(&m_icon, &QSystemTrayIcon::messageClicked, this, &TrayIcon::messageClicked);
    }

    bool isSystemTrayAvailable() const override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    void show() override { m_icon.show(); }
    void hide() override { m_icon.hide(); }
    void setToolTip(const QString& tip) override { m_icon.setToolTip(tip); }
    void setIcon(const QIcon& icon) override { m_icon.setIcon(icon); }
    void showMessage(const QString& title, const QString& text, int balloonIcon, int timeoutMs) override
    {
        const QSystemTrayIcon::MessageIcon icon = balloonIcon == Warning ? QSystemTrayIcon::Warning
            : balloonIcon == Information                                 ? QSystemTrayIcon::Information
                                                                         : QSystemTrayIcon::NoIcon;
        m_icon.showMessage(title, text, icon, timeoutMs);
    }
    bool readsMarkup() const override { return m_markup.readsMarkup(); }

private:
    QSystemTrayIcon m_icon;
    BalloonMarkup m_markup;
};

std::function<std::unique_ptr<TrayIcon>()>& installedFactory()
{
    static std::function<std::unique_ptr<TrayIcon>()> factory;
    return factory;
}

} // namespace

std::unique_ptr<TrayIcon> CreateTrayIcon()
{
    if (const auto& factory = installedFactory())
        return factory();
    return std::make_unique<SystemTrayIcon>();
}

void SetTrayIconFactory(std::function<std::unique_ptr<TrayIcon>()> factory)
{
    installedFactory() = std::move(factory);
}
