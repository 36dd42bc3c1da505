#include "common/ChannelMessages.h"
#include "common/ProductTitle.h"
#include "platform/MessageControl.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/FullDisk.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QList>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// One debug line of the desktop: when (ms since its start), and what.
struct SaidLine {
    qint64 ms;
    QString text;
};

class StorageOutageEndToEnd : public DesktopInstallation {
protected:
    // The desktop's debug lines, each with its time.
    QProcessEnvironment timedDebugEnvironment() const
    {
        QProcessEnvironment environment = debugEnvironment();
        environment.insert(u"QT_MESSAGE_PATTERN"_s, u"%{time process} %{message}"_s);
        return environment;
    }
    // Every whole line the desktop said so far that begins with one of
    // prefixes, in order, prefix included: what a poll reads is the whole
    // story, however many lines came since the last one.
    QList<SaidLine> saidLines(const QStringList& prefixes)
    {
        static const QRegularExpression timed(u"^\\s*(\\d+)\\.(\\d{3}) (.*)$"_s);
        QByteArray all = said();
        all.truncate(all.lastIndexOf('\n') + 1);
        QList<SaidLine> lines;
        for (const QByteArray& bytes : all.split('\n')) {
            const QRegularExpressionMatch match = timed.match(QString::fromUtf8(bytes));
            if (!match.hasMatch())
                continue;
            const QString text = match.captured(3);
            for (const QString& prefix : prefixes) {
                if (text.startsWith(prefix))
                    lines.append(
                        {match.captured(1).toLongLong() * 1000 + match.captured(2).toLongLong(), text});
            }
        }
        return lines;
    }
    // The texts the status bar showed, in order.
    QStringList statusTexts()
    {
        QStringList texts;
        for (const SaidLine& line : saidLines({kStatus}))
            texts << line.text.mid(kStatus.size());
        return texts;
    }
    QString trayTip()
    {
        const QList<SaidLine> tips = saidLines({kTip});
        return tips.isEmpty() ? QString() : tips.last().text.mid(kTip.size());
    }
    // What the status bar showed from the first time it showed text on.
    QStringList statusTextsFrom(const QString& text)
    {
        const QStringList texts = statusTexts();
        const qsizetype at = texts.indexOf(text);
        return at < 0 ? QStringList() : texts.mid(at);
    }
    static QString said(const QList<SaidLine>& lines)
    {
        QString text;
        for (const SaidLine& line : lines)
            text += QString::number(line.ms) + u' ' + line.text + u'\n';
        return text;
    }
    using DesktopInstallation::said;

    const QString kStatus = u"status bar: "_s;
    const QString kAfterHold = u"status bar after the hold: "_s;
    const QString kTip = u"tray tip: "_s;
};

// The real desktop over the real service with the data folder's disk full: a
// call that cannot be stored is said in the status bar and the tray's tip
// until it is stored, whatever the line reports meanwhile (the call's end,
// the greeting's answer); then that the calls are stored, which stays at
// least 5 s, also against the answer of a greeting that comes meanwhile,
// and only then the line's state.
TEST_F(StorageOutageEndToEnd, TheStatusBarSaysACallWaitsUntilItIsStored)
{
    const QString data = env.programFolder() + u"/Data"_s;
    ASSERT_TRUE(QDir().mkpath(data));
    FullDisk disk(data, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    const QProcessEnvironment environment = timedDebugEnvironment();
    startDesktop({}, environment);
    const QString lineOn = u"The line is on"_s;
    ASSERT_TRUE(waitUntil([&] { return statusTexts().contains(lineOn); }, 20000)) << said().toStdString();
    ASSERT_TRUE(disk.fill());

    QProcess call;
    call.setProcessEnvironment(env.processEnvironment());
    call.start(TestEnvironment::binary(u"ringvale-line"_s),
        {u"call"_s, u"--number"_s, u"5550669"_s, u"--name"_s, u"Tom & Jerry"_s, u"--rings"_s, u"1"_s,
            u"--fast"_s});
    ASSERT_TRUE(call.waitForFinished(testTimeout(20000)));
    ASSERT_EQ(call.exitCode(), 0) << call.readAllStandardError().toStdString();

    const QString waits = u"A call cannot be stored; it is kept."_s;
    ASSERT_TRUE(waitUntil([&] { return statusTexts().contains(waits); }, 10000)) << said().toStdString();
    // The tray's tip follows the status bar in the same step, but a poll
    // may come between the two lines.
    EXPECT_TRUE(waitUntil([&] {
        return trayTip().startsWith(ProductTitle() + u" - A call cannot be stored ("_s)
            && trayTip().contains(u"No space left on device"_s);
    })) << trayTip().toStdString();
    // The call's end and the greeting 3 s after it answer with line texts.
    EXPECT_TRUE(staysFalse([&] { return statusTextsFrom(waits).size() > 1; }, 5000)) << said().toStdString();

    disk.free();
    const QString stored = u"The calls that waited are stored now."_s;
    ASSERT_TRUE(waitUntil([&] { return statusTextsFrom(waits).contains(stored); }, 10000))
        << said().toStdString();
    EXPECT_TRUE(waitUntil([&] { return trayTip() == ProductTitle(); })) << trayTip().toStdString();

    // Greeted now, the service answers with the line's state while the news
    // holds the bar; it shows once the news has stood its time.
    MessageControl commands;
    ASSERT_TRUE(commands.Channel(ChannelNumber::CommandChannel));
    commands.Send(MessageName::Hello.toString());
    ASSERT_TRUE(waitUntil([&] { return statusTextsFrom(stored).size() > 1; }, 20000)) << said().toStdString();
    EXPECT_EQ(statusTextsFrom(waits), QStringList({waits, stored, lineOn})) << said().toStdString();
    // In the desktop's own time: the answer waited, and the news stood.
    const QList<SaidLine> lines = saidLines({kStatus, kAfterHold});
    qsizetype at = 0;
    while (at < lines.size() && lines.at(at).text != kStatus + stored)
        ++at;
    ASSERT_LT(at, lines.size());
    const SaidLine news = lines.at(at);
    qsizetype waited = 0;
    while (++at < lines.size() && lines.at(at).text == kAfterHold + lineOn)
        ++waited;
    EXPECT_GE(waited, 1) << said(lines).toStdString();
    ASSERT_LT(at, lines.size()) << said(lines).toStdString();
    EXPECT_EQ(lines.at(at).text, kStatus + lineOn);
    EXPECT_GE(lines.at(at).ms - news.ms, 4000) << said(lines).toStdString();

    endThroughUia(environment);
}

} // namespace
