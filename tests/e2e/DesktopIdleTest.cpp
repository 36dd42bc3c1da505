#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// What the kernel tells of a process's children. Every child that ran and
// was waited for adds its page faults to its parent's count (an exec alone
// makes hundreds), and one not waited for yet is still listed, so between two
// looks a process started shows in one or the other, however short it was.
struct Children {
    qint64 waitedForFaults = -1; // cminflt + cmajflt of /proc/PID/stat; -1 unread
    QStringList listed; // "pid command line" of each child still there

    bool operator==(const Children&) const = default;
    std::string toString() const
    {
        return "faults of children waited for: " + std::to_string(waitedForFaults)
            + "; children: " + listed.join(u", "_s).toStdString();
    }
};

Children childrenOf(qint64 pid)
{
    Children children;
    const QString folder = u"/proc/"_s + QString::number(pid);
    QFile stat(folder + u"/stat"_s);
    if (stat.open(QIODevice::ReadOnly)) {
        // The fields after the command's closing parenthesis, from the state on.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 10)
            children.waitedForFaults = fields[8].toLongLong() + fields[10].toLongLong();
    }
    // Children belong to the thread that made them.
    for (const QString& task : QDir(folder + u"/task"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile list(folder + u"/task/"_s + task + u"/children"_s);
        if (!list.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& child : list.readAll().simplified().split(' ')) {
            if (child.isEmpty())
                continue;
            QFile command(u"/proc/"_s + QString::fromLatin1(child) + u"/cmdline"_s);
            const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll() : QByteArray();
            children.listed << QString::fromLatin1(child) + u' '
                    + QString::fromUtf8(line).replace(u'\0', u' ');
        }
    }
    children.listed.sort();
    return children;
}

class DesktopIdle : public DesktopInstallation {
protected:
    bool called(const QString& verb) const
    {
        const QList<QStringList> calls = systemctl.calls();
        return std::any_of(
            calls.begin(), calls.end(), [&](const QStringList& call) { return call.contains(verb); });
    }
};

} // namespace

// The real desktop in plain mode, once it has greeted the service, left alone
// for a whole minute: it starts no process of any kind (the old panel refresh
// ran systemctl twice a second all the time). Its timers run on the real
// clock, so the minute is a real one; the suite starts first and runs beside
// the others (its COST in tests/CMakeLists.txt).
TEST_F(DesktopIdle, APlainDesktopLeftIdleForAMinuteStartsNoProcess)
{
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    startDesktop();
    ASSERT_TRUE(desktop.waitForStarted());
    ASSERT_TRUE(waitUntil([&] { return listener.waitForLines(0, 0).count("308 HELLO") >= 3; }, 20000))
        << desktop.readAllStandardError().toStdString();
    // What the start asks: whether a unit runs. Whether units can run here
    // is asked only when the properties window opens.
    ASSERT_TRUE(waitUntil([&] { return called(u"show"_s); }));
    const qint64 pid = desktop.processId();
    ASSERT_TRUE(waitUntil([&] { return childrenOf(pid).listed.isEmpty(); })) << childrenOf(pid).toString();
    const Children before = childrenOf(pid);
    // The start's own runs (systemctl, the service's launch) counted: the
    // kernel's figures see this program's children.
    ASSERT_GT(before.waitedForFaults, 0);
    systemctl.clearCalls();

    const QDeadlineTimer minute(60000);
    while (!minute.hasExpired()) {
        QTest::qWait(200);
        const Children now = childrenOf(pid);
        ASSERT_TRUE(now == before) << "after " << (60000 - minute.remainingTime())
                                   << " ms: " << now.toString();
    }
    EXPECT_EQ(systemctl.calls(), QList<QStringList>{}) << systemctl.calls().value(0).join(u' ').toStdString();
    EXPECT_EQ(desktop.state(), QProcess::Running);
}
