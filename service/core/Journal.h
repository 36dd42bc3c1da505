#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

// The three switches (chkLogSys, chkLogCalls, chkLogWWW).
struct JournalSwitches {
    bool sys = false;
    bool calls = false;
    bool www = false;
};

// The switches as stored under Properties\TabLog: a value is on when it reads
// as a whole number other than 0; "0", missing and non-numbers are off.
JournalSwitches ReadJournalSwitches();

// The service's journals: one system, calls and web file per day in
// <program folder>/Journal/ ("12-10-2026_Sys.txt", common/JournalFormat.h),
// appended one CR LF line per entry under the file's shared lock, each file
// kept open between entries (JournalFile) and opened anew when the desktop
// has deleted it. Line breaks
// inside an entry become blanks, so an entry is always one line. The folder
// is the installation's. A writer never fails its caller: an entry that
// cannot be written is lost, but the first failure for a file is said once
// (on standard error unless a test gives its own reporter), and every entry
// tries again, so the journal goes on once the file can be written. A link
// at a journal's name (symbolic, or another name of the file) is replaced
// by a file of its own holding what it held, said the same way, once.
//
// The service makes one at start-up and hands it to every part that writes;
// the switches are set once while the main form loads, before any other
// thread writes. Copies share what was reported and the open files; any
// thread may write.
class Journal {
public:
    using Reporter = std::function<void(const QString&)>;

    explicit Journal(const JournalSwitches& switches = {}, Reporter report = {});

    void WriteSysJournal(const QString& message, qint32 number, const QString& source) const;
    void WriteCallsJournal(const QString& text) const;
    void WriteWWWJournal(const QString& text) const;

    // A web-journal entry taken at one time and written later: the web server
    // gathers those of one turn of its event loop into one write.
    struct Entry {
        QDateTime at;
        QString text;
    };
    // The entries in their order, each with its own time and in its own
    // day's file.
    void WriteWWWJournal(const QList<Entry>& entries) const;

    const JournalSwitches& switches() const { return m_switches; }
    void setSwitches(const JournalSwitches& switches) { m_switches = switches; }

    // A day's web journal stops short of this many bytes, with one line
    // (wwwStopText) saying so; 0: no limit.
    static constexpr qint64 kWWWDayLimit = 16 * 1024 * 1024;
    void setWWWDayLimit(qint64 bytes) { m_wwwDayLimit = bytes; }
    static QString wwwStopText(qint64 limit);
    // The same for the system journal, whose stop line is a system-journal
    // entry ("WriteSysJournal->" sysStopText "(0)").
    static constexpr qint64 kSysDayLimit = 16 * 1024 * 1024;
    void setSysDayLimit(qint64 bytes) { m_sysDayLimit = bytes; }
    static QString sysStopText(qint64 limit);

private:
    struct State;
    void append(int kind, const QString& text) const;
    void append(int kind, const QList<Entry>& entries) const;

    JournalSwitches m_switches;
    qint64 m_wwwDayLimit = kWWWDayLimit;
    qint64 m_sysDayLimit = kSysDayLimit;
    std::shared_ptr<State> m_state;
};
