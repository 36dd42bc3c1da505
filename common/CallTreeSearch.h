#pragma once

#include "common/CallRecord.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <utility>

// What a call search looks for. A record matches when a non-empty text is
// found, case-sensitively, in its trimmed caller name, number or notes, and
// it passes every ticked box (flagged; a recording).
struct SearchCriteria {
    QString name;
    QString number;
    QString notes;
    bool flagOnly = false; // chkWithFlag
    bool recordedOnly = false; // chkWithVoiceMessage
};

// A record that matched, and where it lies.
struct FoundCall {
    CallRecord record;
    QString folder; // stored form, with the closing backslash
    qint32 number = 0; // its record number in the folder's day file, from 1
};

// The stored calls below a folder that match: the folder's day file Data
// first, then every subfolder (no hidden folder; a link to a folder out of
// Data too, each folder once) in name order, each with its whole tree. Day files are searched by several
// threads at once; what they find is handed on in that walk order all the
// same. Touches no widget and no setting, so it runs on any thread.
class CallTreeSearch {
public:
    // Called once per day file that has matches, in walk order, one call at
    // a time, on whichever of the search's threads finished that file. It
    // may wait (the receiver is behind); the other threads go on a little
    // way and then wait for it.
    using Deliver = std::function<void(QList<FoundCall>&& found)>;

    // folder in the stored form ("\Data", "\Data\Log\2026\12\10\"), below
    // programFolder (AppPaths::programFolder() when empty, read here).
    CallTreeSearch(const QString& folder, const SearchCriteria& criteria, const QString& programFolder = {});

    // Searches on the calling thread and threads - 1 helpers; the number of
    // calls delivered. Once only.
    qint64 run(const Deliver& deliver, int threads);

    // From any thread: no record is tested after this and nothing more is
    // delivered; run() returns soon after.
    void stop();
    bool stopped() const { return m_stop.load(std::memory_order_relaxed); }

    // The helpers a search takes on this machine.
    static int defaultThreads();

private:
    // One folder of the walk: searched by one thread, delivered in turn.
    struct Job {
        QString folder; // stored form
        QString native;
        QList<FoundCall> found;
        bool done = false;
    };

    void walk(const QString& folder);
    // Whether a link (its native path) leads into the program's Data folder.
    bool leadsIntoData(const QString& native) const;
    void searchJobs(const Deliver& deliver);
    void searchDataFile(Job& job) const;
    bool matches(QByteArrayView record) const;

    QString m_folder;
    QString m_programFolder;
    QByteArray m_name;
    QByteArray m_number;
    QByteArray m_notes;
    bool m_flagOnly = false;
    bool m_recordedOnly = false;
    std::atomic<bool> m_stop{false};

    std::mutex m_mutex;
    std::condition_variable m_wake; // a job came, was delivered, or the walk ended
    std::deque<Job> m_jobs; // in walk order; delivered ones are left empty
    size_t m_nextJob = 0; // the first job no thread has taken
    size_t m_delivered = 0; // the jobs delivered so far
    size_t m_window = 1; // jobs taken but not delivered, at most
    bool m_walked = false;
    // The walk's own thread alone uses these: Data's canonical path and the
    // folders walked (device, inode).
    QString m_dataCanonical;
    std::set<std::pair<quint64, quint64>> m_walkedFolders;
    bool m_delivering = false;
    qint64 m_count = 0;
};
