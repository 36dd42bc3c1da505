#pragma once

#include "service/core/Journal.h"

#include <QList>
#include <QTimer>

// The web journal's entries of one turn of the web server's event loop,
// written in one write when the turn is over: under load a turn answers many
// requests, and an entry then costs no system call of its own. Each entry
// keeps the time it was taken. A batch past kMaxChars is written at once, so
// what waits stays small; flush() (stop, destruction) writes what is left,
// so no entry is lost when the server stops. One thread's.
class WebJournalBatch {
public:
    static constexpr qsizetype kMaxChars = 64 * 1024;

    explicit WebJournalBatch(const Journal& journal);
    ~WebJournalBatch();
    WebJournalBatch(const WebJournalBatch&) = delete;
    WebJournalBatch& operator=(const WebJournalBatch&) = delete;

    void add(const QDateTime& at, const QString& text);
    void flush();

private:
    const Journal& m_journal;
    QList<Journal::Entry> m_entries;
    qsizetype m_chars = 0;
    QTimer m_turnOver; // a zero timer: runs once the events of this turn are handled
};
