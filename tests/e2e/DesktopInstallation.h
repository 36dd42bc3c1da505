#pragma once

#include "tests/support/FakeSystemctl.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/XDesktop.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

class ChannelListener;

// A throw-away installation after its first run, with the service in plain
// mode (no unit installed), for tests that start the real desktop program.
// Whatever a test starts here ends with it: the desktops it started are
// killed and the service is sent UNLOAD.
class DesktopInstallation : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static void set(const QString& subkey, const QString& name, const QString& value);
    // Incoming calls shown in the pop-up window as soon as they ring.
    static void showCallsInThePopUp();

    // Offscreen unless the run names a platform (the X server's run does).
    QProcessEnvironment desktopEnvironment() const;
    // The same with the desktop's debug lines ("caller shown: ...") on.
    QProcessEnvironment debugEnvironment() const;
    // What the desktop said on standard error so far.
    QByteArray said();
    // Until the desktop has greeted the service and the service has reported
    // its line open, as listener (on 307 and 308) heard them; false when that
    // did not come within 20 s.
    static bool linkedWithTheLineOpen(ChannelListener& listener);
    // Starts the installation's desktop, or another process of the fixture
    // (it must outlive the test's body: TearDown ends it).
    void startDesktop(const QStringList& arguments = {});
    void startDesktop(const QStringList& arguments, const QProcessEnvironment& environment);
    void startDesktop(
        QProcess& process, const QStringList& arguments, const QProcessEnvironment& environment);

    // "-uia" ends the desktop, and its exit ends the service it started.
    void endThroughUia(const QProcessEnvironment& environment);

    // A program's one-instance lock is free again once it has ended.
    static bool ended(const QString& lockName);
    static bool serviceEnded() { return ended(QStringLiteral("RingvaleSvc.lock")); }

    FakeSystemctl systemctl;
    TestEnvironment env;
    QProcess desktop;

private:
    std::vector<QProcess*> m_started;
    QByteArray m_said;
};

// The same on the run's X server made a person's desktop, for the xvfb.*
// tests; skipped offscreen. TearDown lets the service end first.
class DesktopOnScreen : public DesktopInstallation {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window manager, and a tray host when asked.
    void startScreen(bool withTray);

    XDesktop screen;
};
