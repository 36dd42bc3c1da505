/*
 * Checks BalloonMarkup, which, going by these cases, asks the notification server on a bus for its
 * capabilities and reports through readsMarkup() whether balloon text may carry markup. SetUp
 * starts a private dbus-daemon and reads its address from the daemon's first output line. Each
 * case opens a "server" connection that answers GetCapabilities through a virtual object, and a
 * "client" connection handed to BalloonMarkup. readsMarkup() starts false and turns true only
 * later, once a listing answer arrives. The test is skipped when no dbus-daemon is installed.
 */
#include "platform/widgets/BalloonMarkup.h"
#include "tests/support/WaitUntil.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A notification server that answers GetCapabilities with its list.
class NotificationServer final : public QDBusVirtualObject {
public:
    explicit NotificationServer(QStringList capabilities)
        : m_capabilities(std::move(capabilities))
    {
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Any other call is left unhandled by returning false, so only GetCapabilities gets a
        // reply.
        if (message.member() != u"GetCapabilities"_s)
            return false;
        connection.send(message.createReply(QVariant(m_capabilities)));
        return true;
    }

private:
    QStringList m_capabilities;
};

// A session bus of its own: the desktop's own bus is left alone.
class BalloonMarkupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        m_daemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        ASSERT_TRUE(m_daemon.waitForStarted());
        // --print-address writes the bus address as the first line; allow up to 10 s for it.
        ASSERT_TRUE(waitUntil([&] { return m_daemon.canReadLine(); }, 10000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    void TearDown() override
    {
        // Both named connections are dropped before the daemon is killed, since each case reuses
        // the same names.
        QDBusConnection::disconnectFromBus(u"server"_s);
        QDBusConnection::disconnectFromBus(u"client"_s);
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
    }

    QProcess m_daemon;
    QString m_address;
};

// Qt hands a balloon to the notification server only where a
// StatusNotifierWatcher answers; then the server's capabilities decide.
TEST_F(BalloonMarkupTest, OnlyANotificationServerThatListsBodyMarkupReadsIt)
{
    const struct {
        bool watcher;
        QStringList capabilities;
        bool markup;
    } cases[] = {
        {true, {u"body"_s, u"body-markup"_s, u"actions"_s}, true},
        {true, {u"body"_s, u"actions"_s}, false},
        {false, {u"body"_s, u"body-markup"_s}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            c.capabilities.join(u' ').toStdString() + (c.watcher ? " with" : " without") + " watcher");
        // The name is reused, so each case disconnects both names at its end; otherwise
        // connectToBus would hand back the previous case's connection.
        QDBusConnection server = QDBusConnection::connectToBus(m_address, u"server"_s);
        ASSERT_TRUE(server.isConnected()) << server.lastError().message().toStdString();
        NotificationServer notifications(c.capabilities);
        ASSERT_TRUE(server.registerVirtualObject(u"/org/freedesktop/Notifications"_s, &notifications));
        ASSERT_TRUE(server.registerService(u"org.freedesktop.Notifications"_s));
        if (c.watcher) {
            // Only the name is claimed, with no object behind it.
            ASSERT_TRUE(server.registerService(u"org.kde.StatusNotifierWatcher"_s));
        }
        QDBusConnection client = QDBusConnection::connectToBus(m_address, u"client"_s);
        ASSERT_TRUE(client.isConnected());

        BalloonMarkup markup(client);
        EXPECT_FALSE(markup.readsMarkup()) << "answered later, plain until then";
        if (c.markup)
            EXPECT_TRUE(waitUntil([&] { return markup.readsMarkup(); }, 5000));
        else
            EXPECT_TRUE(staysFalse([&] { return markup.readsMarkup(); }, 500));

        server.unregisterObject(u"/org/freedesktop/Notifications"_s);
        QDBusConnection::disconnectFromBus(u"server"_s);
        QDBusConnection::disconnectFromBus(u"client"_s);
    }
}

TEST(BalloonMarkup, WithoutABusTheBalloonIsPlain)
{
    // No bus at that path, so the connection fails and readsMarkup() stays false.
    const BalloonMarkup markup(QDBusConnection::connectToBus(u"unix:path=/nonexistent/bus"_s, u"none"_s));
    EXPECT_FALSE(markup.readsMarkup());
    QDBusConnection::disconnectFromBus(u"none"_s);
}

} // namespace
