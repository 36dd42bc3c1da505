/*
 * Runs the real service under test in a throw-away installation and lets tests observe and drive
 * it. SetUp binds the event, caller-ID and idle listeners before start() launches the service, so
 * no text is lost. Tools are run as child processes while waitUntil polls. The stored-call helpers
 * number calls from 1 across the day files of every date from the fixture's first day to today,
 * and each helper maps a number to a day and that day's position through storedAt.
 */
#include "tests/e2e/LiveLine.h"

#include "common/ChannelMessages.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/FixedRecord.h"
#include "common/JournalFormat.h"
#include "common/LastList.h"
#include "common/RecordFile.h"
#include "common/RegistryRoutines.h"
#include "tests/support/JournalFiles.h"
#include "tests/support/WaitUntil.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QProcess>

QString trimmed(const QString& field)
{
    return FixedRecord::trimBlanks(field);
}

void LiveLine::SetUp()
{
    env.installDefaults();
    const QDir home(env.programFolder());
    ASSERT_TRUE(home.mkpath(QStringLiteral("Journal")));
    ASSERT_TRUE(home.mkpath(QStringLiteral("Trans")));
    // The descriptions stored with the calls come from the text table.
    ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt"),
        home.filePath(QStringLiteral("Trans/English.txt"))));
    extra.insert(QStringLiteral("RINGVALE_AUDIO_SINK"), sink.path());
    // Attaches the endpoint to its channel and appends each text to the given list. On the event
    // channel it also counts idle texts, so that waitForIdles can require them on both channels.
    const auto listen = [this](MessageControl& endpoint, qint32 number, QStringList& into) {
        endpoint.Channel(number);
        QObject::connect(
            &endpoint, &MessageControl::MessageArrived, [this, &into, number](const QString& text) {
                into.append(text);
                if (number == ChannelNumber::EventChannel && text.startsWith(u"Tapi_Idle\r\n"))
                    ++m_idlesOnEventChannel;
            });
    };
    // Bound before the service starts, as the desktop's are.
    listen(m_events, ChannelNumber::EventChannel, events);
    listen(m_callerIds, ChannelNumber::CallerIdChannel, callerIds);
    listen(m_idles, ChannelNumber::IdleChannel, idles);
}

void LiveLine::TearDown()
{
    // Unloads only a service that is still running, so a test that already unloaded it, or never
    // started it, skips this.
    if (svc && svc->isRunning())
        unload();
}

void LiveLine::set(const QString& section, const QString& name, const QString& value)
{
    ASSERT_TRUE(RegistryRoutines::forProduct(section).setString(name, value)) << name.toStdString();
}

void LiveLine::start()
{
    // The extra environment and inChild hook are handed over here, so they must be set before
    // start().
    svc = std::make_unique<Svc>(
        env, QStringList{QStringLiteral("-gc")}, std::nullopt, false, QString(), extra, inChild);
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }, 5000)) << svc->userStderr().toStdString();
    // The first event must be exactly this LineStatus. Clearing the list afterwards lets each test
    // see only what it caused.
    ASSERT_EQ(events, QStringList{QStringLiteral("LineStatus\r\n0\r\n0\r\nFalse")});
    events.clear();
    // Retries until the command endpoint attaches, so command() works as soon as start() returns.
    ASSERT_TRUE(waitUntil([&] { return m_commands.Channel(ChannelNumber::CommandChannel); }));
}

void LiveLine::unload()
{
    ASSERT_TRUE(waitUntil([&] { return m_process.Channel(ChannelNumber::ProcChannel); }));
    m_process.Send(QStringLiteral("UNLOAD"));
    ASSERT_TRUE(m_process.Flush(3000));
    // A normal UNLOAD must end with exit code 0 and nothing on stderr.
    EXPECT_EQ(svc->waitForExit(), 0);
    EXPECT_EQ(svc->userStderr(), QByteArray());
}

LiveLine::ToolRun LiveLine::line(const QStringList& args, int timeoutMs)
{
    return tool(QStringLiteral("ringvale-line"), args, timeoutMs);
}

LiveLine::ToolRun LiveLine::tool(const QString& name, const QStringList& args, int timeoutMs)
{
    QProcess tool;
    tool.setProcessEnvironment(env.processEnvironment());
    tool.start(TestEnvironment::binary(name), args);
    ToolRun run;
    // A tool that fails to start, or outlives timeoutMs and is killed, leaves exitCode at -1 and
    // empty output.
    if (!tool.waitForStarted(testTimeout(5000)))
        return run;
    // The service's texts keep arriving while the tool runs.
    if (!waitUntil([&] { return tool.state() == QProcess::NotRunning; }, timeoutMs)) {
        tool.kill();
        tool.waitForFinished(testTimeout(5000));
        return run;
    }
    // A crash also reports -1, the same as a failure.
    run.exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    run.out = QString::fromUtf8(tool.readAllStandardOutput());
    run.err = QString::fromUtf8(tool.readAllStandardError());
    return run;
}

bool LiveLine::command(const QString& text)
{
    // Returns false without sending when the endpoint cannot attach to the command channel.
    if (!m_commands.Channel(ChannelNumber::CommandChannel))
        return false;
    m_commands.Send(text);
    return m_commands.Flush(3000);
}

bool LiveLine::waitForIdles(int n, int timeoutMs)
{
    // Both counts must reach n. For example, with n = 2 this waits until the idle list holds 2
    // texts and the event channel has seen 2 idle texts.
    return waitUntil([&] { return idles.size() >= n && m_idlesOnEventChannel >= n; }, timeoutMs);
}

bool LiveLine::waitForEvent(const QString& text, int timeoutMs)
{
    return waitUntil([&] { return events.contains(text); }, timeoutMs);
}

QList<QDate> LiveLine::testDays() const
{
    QList<QDate> days;
    // Covers every date from m_firstDay through today inclusive. That is one day normally, and two
    // when the run crosses midnight.
    for (QDate day = m_firstDay; day <= QDate::currentDate(); day = day.addDays(1))
        days << day;
    return days;
}

namespace {

RecordFile dayRecords(const QDate& day)
{
    return RecordFile(DataPaths::native(DataPaths::dayFile(DataPaths::dayFolderOf(day))), CallRecord::Size);
}

} // namespace

// Walks the days and subtracts each day's record count. With 3 calls on day one and 2 on day two,
// number 4 gives day two, position 1. Number 6, or any number below 1, gives nullopt.
std::optional<LiveLine::StoredAt> LiveLine::storedAt(qint32 number) const
{
    if (number < 1)
        return std::nullopt;
    qint32 before = 0;
    for (const QDate& day : testDays()) {
        const qint32 count = dayRecords(day).count();
        if (number <= before + count)
            return StoredAt{day, number - before};
        before += count;
    }
    return std::nullopt;
}

QString LiveLine::today() const
{
    const std::optional<StoredAt> first = storedAt(1);
    // Uses the day of the first stored call, or the current date while none is stored.
    return DateTimeText::formatDate(first ? first->day : QDate::currentDate());
}

QString LiveLine::todaysFolder() const
{
    const std::optional<StoredAt> first = storedAt(1);
    return DataPaths::dayFolderOf(first ? first->day : QDate::currentDate());
}

QString LiveLine::lastEntryOf(qint32 number) const
{
    const std::optional<StoredAt> at = storedAt(number);
    if (!at)
        return QString();
    // For example, call 4 in the case above yields "1:" followed by day two's folder.
    return QString::number(at->number) + u':' + DataPaths::dayFolderOf(at->day);
}

std::optional<CallRecord> LiveLine::record(qint32 number) const
{
    const std::optional<StoredAt> at = storedAt(number);
    if (!at)
        return std::nullopt;
    const std::optional<QByteArray> bytes = dayRecords(at->day).read(at->number);
    // A failed read of the located record gives nullopt rather than an empty record.
    if (!bytes)
        return std::nullopt;
    return CallRecord::fromBytes(*bytes);
}

qint32 LiveLine::recordCount() const
{
    qint32 count = 0;
    for (const QDate& day : testDays())
        count += dayRecords(day).count();
    return count;
}

QStringList LiveLine::last() const
{
    // A missing or unreadable list yields an empty list.
    return LastList::readLines(DataPaths::native(DataPaths::lastList())).value_or(QStringList());
}

QStringList LiveLine::callsJournal() const
{
    QStringList out;
    for (const QDate& day : testDays()) {
        const QString path = env.programFolder() + QStringLiteral("/Journal/")
            + JournalFormat::fileName(JournalFormat::Kind::Calls, day);
        for (const QString& entry : journalEntries(path))
            out << entry.mid(11);
    }
    return out;
}
