/*
 * Appends entries to per-day journal files of three kinds. Each kind has one JournalFile behind
 * its own mutex, and all of it sits in a shared State. The list append splits entries into runs of
 * the same date and makes one write per run. For the web and system kinds it passes a day limit
 * and a stop line with that write. A write failure is reported once per path until that path is
 * written again; a link JournalFile replaced is reported when handed over.
 */
#include "service/core/Journal.h"

#include "common/Clock.h"
#include "common/JournalFormat.h"
#include "common/ProgramPath.h"
#include "common/SettingsTable.h"
#include "service/core/JournalFile.h"
#include "service/core/ServiceConsole.h"

#include <QDir>
#include <QMutex>
#include <QSet>

#include <array>

namespace {

// The trimmed text must parse as a whole number: " 1 " is on, while "0", "" and "yes" (ok stays
// false) are off.
bool isOn(const StoredSetting& setting)
{
    bool ok = false;
    const int value = SettingText(setting).trimmed().toInt(&ok);
    return ok && value != 0;
}

} // namespace

struct Journal::State {
    QMutex mutex;
    // Cleared per path on a successful write, so a later failure of that file is said again.
    QSet<QString> reported; // files whose failure was said and not cured since
    Reporter report;
    // By kind, each kept open and written by one thread at a time.
    std::array<JournalFile, 3> files;
    // Indexed by kind like files; at() throws for a kind outside 0..2.
    std::array<QMutex, 3> fileMutexes;
};

Journal::Journal(const JournalSwitches& switches, Reporter report)
    : m_switches(switches)
    , m_state(std::make_shared<State>())
{
    // Without a reporter, reports go to ServiceConsole::say.
    m_state->report = report ? std::move(report) : Reporter(&ServiceConsole::say);
}

void Journal::append(int kind, const QList<Entry>& entries) const
{
    const std::optional<QString> folder = ProgramPath::toNative(JournalFormat::folder());
    // Without a native folder, or with no entries, nothing is written or reported.
    if (!folder || entries.isEmpty())
        return;
    const QString cleanFolder = QDir::cleanPath(*folder);
    // The web journal takes what anyone who reaches the port sends, and the
    // system journal what its refusals and failures say: a day of either
    // never grows past its limit.
    const qint64 dayLimit = kind == int(JournalFormat::Kind::WWW) ? m_wwwDayLimit
        : kind == int(JournalFormat::Kind::Sys)                   ? m_sysDayLimit
                                                                  : 0;
    const QString stopText = kind == int(JournalFormat::Kind::WWW)
        ? wwwStopText(dayLimit)
        : JournalFormat::sysText(sysStopText(dayLimit), 0, QStringLiteral("WriteSysJournal"));
    // Held across every day of the list, so another call's entries of this kind cannot fall
    // between these.
    const QMutexLocker fileLock(&m_state->fileMutexes.at(kind));
    JournalFile& file = m_state->files.at(kind);
    // One write per day file, the entries in their order.
    for (qsizetype first = 0, end = 0; first < entries.size(); first = end) {
        const QDate day = entries.at(first).at.date();
        QList<QByteArray> lines;
        for (end = first; end < entries.size() && entries.at(end).at.date() == day; ++end)
            lines.append(JournalFormat::line(entries.at(end).at.time(), entries.at(end).text));
        JournalFile::Limit limit;
        if (dayLimit > 0) {
            limit.bytes = dayLimit;
            limit.stopText = stopText.toUtf8();
            // i counts within the run, hence first + i; first is captured by reference and read
            // before the loop moves it.
            limit.stopLine
                = [&](qsizetype i) { return JournalFormat::line(entries.at(first + i).at.time(), stopText); };
        }
        const QString path = *folder + JournalFormat::fileName(JournalFormat::Kind(kind), day);
        const QString problem = file.append(path, cleanFolder, lines, limit);
        const QString replaced = file.takeReplaced();
        // Always taken after the file mutex, never the other way round.
        const QMutexLocker lock(&m_state->mutex);
        if (!replaced.isEmpty())
            m_state->report(replaced);
        if (problem.isEmpty()) {
            m_state->reported.remove(path);
            continue;
        }
        // A repeated failure of the same file stays silent.
        if (m_state->reported.contains(path))
            continue;
        m_state->reported.insert(path);
        m_state->report(
            QStringLiteral("cannot write the journal %1: %2; its entries are lost until it can be "
                           "written (each entry tries again).")
                .arg(path, problem));
    }
}

void Journal::append(int kind, const QString& text) const
{
    // Date and time of one instant: an entry at midnight cannot land in the
    // old day's file with the new day's time.
    append(kind, QList<Entry>{{Clock::instance().now(), text}});
}

QString Journal::wwwStopText(qint64 limit)
{
    // Integer division: the 16 MiB default reads "16384 KiB".
    return QStringLiteral("The web journal of this day has reached %1 KiB: its further entries are left out")
        .arg(limit / 1024);
}

QString Journal::sysStopText(qint64 limit)
{
    return QStringLiteral(
        "The system journal of this day has reached %1 KiB: its further entries are left out")
        .arg(limit / 1024);
}

void Journal::WriteSysJournal(const QString& message, qint32 number, const QString& source) const
{
    if (m_switches.sys)
        append(int(JournalFormat::Kind::Sys), JournalFormat::sysText(message, number, source));
}

void Journal::WriteCallsJournal(const QString& text) const
{
    if (m_switches.calls)
        append(int(JournalFormat::Kind::Calls), text);
}

void Journal::WriteWWWJournal(const QString& text) const
{
    if (m_switches.www)
        append(int(JournalFormat::Kind::WWW), text);
}

void Journal::WriteWWWJournal(const QList<Entry>& entries) const
{
    if (m_switches.www)
        append(int(JournalFormat::Kind::WWW), entries);
}

JournalSwitches ReadJournalSwitches()
{
    JournalSwitches switches;
    switches.sys = isOn(Setting::chkLogSys);
    switches.calls = isOn(Setting::chkLogCalls);
    switches.www = isOn(Setting::chkLogWWW);
    return switches;
}
