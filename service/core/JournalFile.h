#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

// One journal file kept open between entries, with its lock file: an entry
// costs the lock, a look at both files and one write, where opening and
// closing both cost nine system calls. The desktop deletes journals (and
// their lock files) whenever the user asks; a kept file found deleted is
// opened again by its name, which makes it anew. Not thread-safe: the caller
// serialises its appends.
class JournalFile {
public:
    // The web journal's day limit: an entry that would take the file past
    // bytes (less some room) is left out, and the first left out, the line at
    // that index, becomes stopLine(index), a line ending in stopText.
    struct Limit {
        qint64 bytes = 0; // 0: no limit
        std::function<QByteArray(qsizetype index)> stopLine;
        QByteArray stopText;
    };

    JournalFile() = default;
    ~JournalFile();
    JournalFile(const JournalFile&) = delete;
    JournalFile& operator=(const JournalFile&) = delete;

    // Appends the lines (each ending in CR LF) to path in one write under the
    // file's shared lock (SharedFileLock's lock file). Empty when they reached
    // the file (or were left out by the limit); else why not, and the file is
    // as it was. folder: the journal folder, which is never made here.
    QString append(
        const QString& path, const QString& folder, const QList<QByteArray>& lines, const Limit& limit);

    void close();

    // What an append replaced since the last call, for a person: a link at
    // the journal's name (symbolic, or another name of the file) that
    // became a file of its own. Empty when nothing was.
    QString takeReplaced();

private:
    // Takes the lock on a lock file that still has its name.
    bool lock();
    void unlock();
    // What is wrong with the folder; empty when nothing.
    static QString folderProblem(const QString& folder);
    // Why path cannot be written, for a writer that failed; failure: what
    // the failed call said, when nothing else explains it.
    static QString whyNot(const QString& path, const QString& folder, const QString& failure);

    QString m_path;
    QString m_replaced;
    int m_fd = -1;
    int m_lockFd = -1;
    // The kept file ends with the limit's stop line: nothing more goes in.
    bool m_full = false;
};
