#include "common/ProductTitle.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/FullDisk.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class StorageOutageEndToEnd : public DesktopInstallation {
protected:
    // The last line the desktop said that begins with what (its debug lines).
    QString lastSaid(const QByteArray& what)
    {
        const QByteArray all = said();
        const qsizetype at = all.lastIndexOf(what);
        if (at < 0)
            return {};
        const qsizetype from = at + what.size();
        const qsizetype end = all.indexOf('\n', from);
        return QString::fromUtf8(all.mid(from, end < 0 ? -1 : end - from));
    }
    QString statusBar() { return lastSaid("status bar: "); }
    QString trayTip() { return lastSaid("tray tip: "); }
};

// The real desktop over the real service with the data folder's disk full: a
// call that cannot be stored is said in the status bar and the tray's tip
// until it is stored, whatever the line reports meanwhile (the call's end,
// the greeting's answer), and then that the calls are stored.
TEST_F(StorageOutageEndToEnd, TheStatusBarSaysACallWaitsUntilItIsStored)
{
    const QString data = env.programFolder() + u"/Data"_s;
    ASSERT_TRUE(QDir().mkpath(data));
    FullDisk disk(data, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    const QProcessEnvironment environment = debugEnvironment();
    startDesktop({}, environment);
    ASSERT_TRUE(waitUntil([&] { return statusBar() == u"The line is on"_s; }, 20000)) << said().toStdString();
    ASSERT_TRUE(disk.fill());

    QProcess call;
    call.setProcessEnvironment(env.processEnvironment());
    call.start(TestEnvironment::binary(u"ringvale-line"_s),
        {u"call"_s, u"--number"_s, u"5550669"_s, u"--name"_s, u"Tom & Jerry"_s, u"--rings"_s, u"1"_s,
            u"--fast"_s});
    ASSERT_TRUE(call.waitForFinished(testTimeout(20000)));
    ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();

    const QString waits = u"A call cannot be stored; it is kept."_s;
    ASSERT_TRUE(waitUntil([&] { return statusBar() == waits; }, 10000)) << said().toStdString();
    EXPECT_TRUE(trayTip().startsWith(ProductTitle() + u" - A call cannot be stored ("_s)
        && trayTip().contains(u"No space left on device"_s))
        << trayTip().toStdString();
    // The call's end and the greeting 3 s after it answer with line texts.
    EXPECT_TRUE(staysFalse([&] { return statusBar() != waits; }, 5000)) << said().toStdString();

    disk.free();
    EXPECT_TRUE(waitUntil([&] { return statusBar() == u"The calls that waited are stored now."_s; }, 10000))
        << said().toStdString();
    EXPECT_EQ(trayTip(), ProductTitle());

    endThroughUia(environment);
}

} // namespace
