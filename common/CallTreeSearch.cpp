#include "common/CallTreeSearch.h"

#include "common/AppPaths.h"
#include "common/ProgramPath.h"
#include "common/RecordReader.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// More threads than this only wait for the memory: a day file is read in a
// few hundred microseconds.
constexpr int kMostThreads = 4;
// Folders taken ahead of the one delivered next, per thread: enough to keep
// every thread busy past a large file, few enough to bound what waits.
constexpr size_t kJobsAheadPerThread = 8;

// Where a field lies in a record's bytes.
struct FieldSpan {
    int offset = 0;
    int width = 0;
};

FieldSpan spanOf(QString CallRecord::*member)
{
    for (const RecordField<CallRecord>& field : CallRecord::layout()) {
        if (field.member == member)
            return {field.offset, field.width};
    }
    return {};
}

struct SearchedFields {
    FieldSpan name = spanOf(&CallRecord::CallerName);
    FieldSpan number = spanOf(&CallRecord::CallerNumber);
    FieldSpan notes = spanOf(&CallRecord::Notes);
    FieldSpan flag = spanOf(&CallRecord::FlagMark);
    FieldSpan type = spanOf(&CallRecord::CallType);
};

const SearchedFields& searchedFields()
{
    static const SearchedFields fields;
    return fields;
}

// The field's bytes with blanks trimmed, as readers compare fields.
QByteArrayView trimmedField(QByteArrayView record, const FieldSpan& span)
{
    QByteArrayView field = record.sliced(span.offset, span.width);
    while (!field.isEmpty() && field.front() == ' ')
        field = field.sliced(1);
    while (!field.isEmpty() && field.back() == ' ')
        field.chop(1);
    return field;
}

// Whether the text (not empty) occurs in the field once its blanks are
// trimmed. Outside its trimmed part a field holds only blanks, so a text that
// neither starts nor ends with one occurs there exactly when it occurs in the
// whole field, which spares trimming the padding of every record.
bool fieldContains(QByteArrayView record, const FieldSpan& span, const QByteArray& text)
{
    if (text.front() == ' ' || text.back() == ' ')
        return trimmedField(record, span).contains(text);
    const std::string_view field(record.data() + span.offset, size_t(span.width));
    return field.find(std::string_view(text.constData(), size_t(text.size()))) != std::string_view::npos;
}

QString withBackslash(const QString& folder)
{
    return folder.endsWith(u'\\') ? folder : folder + u'\\';
}

struct Subfolder {
    QString name;
    bool link = false;
    bool operator<(const Subfolder& other) const { return name < other.name; }
};

// The folder's subfolders that are not hidden, links to folders included (the
// user's own, as the call store follows them), in name order; the listing's
// own types spare a stat per real folder.
QList<Subfolder> subfoldersOf(const QString& native)
{
    QList<Subfolder> names;
    DIR* dir = ::opendir(QFile::encodeName(native).constData());
    if (!dir)
        return names;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue; // ".", ".." and hidden folders
        bool folder = entry->d_type == DT_DIR;
        bool link = entry->d_type == DT_LNK;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat info { };
            folder
                = ::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            link = S_ISLNK(info.st_mode);
        }
        if (link) {
            struct stat info { };
            folder = ::fstatat(dirFd, entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
        }
        if (folder)
            names.append(Subfolder{QFile::decodeName(entry->d_name), link});
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

CallTreeSearch::CallTreeSearch(
    const QString& folder, const SearchCriteria& criteria, const QString& programFolder)
    : m_folder(folder)
    , m_programFolder(programFolder.isEmpty() ? AppPaths::programFolder() : programFolder)
    // Fields are UTF-8, so a text occurs in a field exactly when its bytes
    // occur in the field's bytes, and only the records that match need
    // decoding.
    , m_name(criteria.name.toUtf8())
    , m_number(criteria.number.toUtf8())
    , m_notes(criteria.notes.toUtf8())
    , m_flagOnly(criteria.flagOnly)
    , m_recordedOnly(criteria.recordedOnly)
{
}

int CallTreeSearch::defaultThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, kMostThreads);
}

void CallTreeSearch::stop()
{
    m_stop.store(true, std::memory_order_relaxed);
    {
        // Taken so that a thread between its test and its wait cannot miss
        // the wake-up.
        const std::lock_guard lock(m_mutex);
    }
    m_wake.notify_all();
}

qint64 CallTreeSearch::run(const Deliver& deliver, int threads)
{
    threads = std::max(1, threads);
    m_window = kJobsAheadPerThread * size_t(threads);
    std::vector<std::thread> helpers;
    for (int i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([this, &deliver] { searchJobs(deliver); });
        } catch (const std::system_error&) {
            break; // no thread to be had: fewer helpers search all the same
        }
    }
    const std::optional<QString> data = ProgramPath::toNative(u"\\Data\\", m_programFolder);
    m_dataCanonical = data ? QFileInfo(*data).canonicalFilePath() : QString();
    walk(withBackslash(m_folder));
    {
        const std::lock_guard lock(m_mutex);
        m_walked = true;
    }
    m_wake.notify_all();
    searchJobs(deliver);
    for (std::thread& helper : helpers)
        helper.join();
    const std::lock_guard lock(m_mutex);
    return m_count;
}

void CallTreeSearch::walk(const QString& folder)
{
    if (stopped())
        return;
    const std::optional<QString> native = ProgramPath::toNative(folder, m_programFolder);
    // Each folder once: links may lead round in a circle or to a folder
    // walked already.
    struct stat info { };
    if (native && ::stat(QFile::encodeName(*native).constData(), &info) == 0
        && !m_walkedFolders.insert({quint64(info.st_dev), quint64(info.st_ino)}).second)
        return;
    {
        const std::lock_guard lock(m_mutex);
        const std::optional<QString> dataFile
            = ProgramPath::toNative(QString(folder + u"Data"_s), m_programFolder);
        m_jobs.push_back(Job{folder, dataFile.value_or(QString()), {}, false});
    }
    m_wake.notify_one();
    if (!native)
        return;
    const QList<Subfolder> subfolders = subfoldersOf(*native);
    for (const Subfolder& sub : subfolders) {
        if (stopped())
            return;
        // A link within Data leads to calls found where they lie (or in a
        // circle); one out of it (a year on another disk) is followed.
        if (sub.link && leadsIntoData(*native + u'/' + sub.name))
            continue;
        walk(folder + sub.name + u'\\');
    }
}

bool CallTreeSearch::leadsIntoData(const QString& native) const
{
    const QString target = QFileInfo(native).canonicalFilePath();
    return !m_dataCanonical.isEmpty()
        && (target == m_dataCanonical || target.startsWith(m_dataCanonical + u'/'));
}

void CallTreeSearch::searchJobs(const Deliver& deliver)
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] {
            return stopped() || (m_nextJob < m_jobs.size() && m_nextJob < m_delivered + m_window)
                || (m_walked && m_nextJob >= m_jobs.size());
        });
        if (stopped() || m_nextJob >= m_jobs.size())
            return;
        Job& job = m_jobs[m_nextJob++];
        lock.unlock();
        searchDataFile(job);
        lock.lock();
        job.done = true;
        // One thread at a time hands the finished folders on, in walk order;
        // the others go on searching.
        if (m_delivering)
            continue;
        m_delivering = true;
        while (!stopped() && m_delivered < m_jobs.size() && m_jobs[m_delivered].done) {
            Job& next = m_jobs[m_delivered++];
            QList<FoundCall> found = std::move(next.found);
            next = Job{};
            next.done = true;
            m_wake.notify_all(); // the window moved on
            if (found.isEmpty())
                continue;
            m_count += found.size();
            lock.unlock();
            deliver(std::move(found));
            lock.lock();
        }
        m_delivering = false;
    }
}

void CallTreeSearch::searchDataFile(Job& job) const
{
    if (job.native.isEmpty())
        return;
    RecordReader reader(job.native, CallRecord::Size);
    if (!reader.isOpen())
        return; // no day file here
    qint32 number = 0;
    for (QByteArrayView block = reader.nextBlock(); !block.isEmpty(); block = reader.nextBlock()) {
        for (qsizetype at = 0; at < block.size(); at += CallRecord::Size) {
            if (stopped())
                return; // Stop: not one record more
            ++number;
            const QByteArrayView bytes = block.sliced(at, CallRecord::Size);
            if (matches(bytes))
                job.found.append(FoundCall{CallRecord::fromBytes(bytes), job.folder, number});
        }
    }
}

bool CallTreeSearch::matches(QByteArrayView record) const
{
    const SearchedFields& fields = searchedFields();
    const bool text = (!m_name.isEmpty() && fieldContains(record, fields.name, m_name))
        || (!m_number.isEmpty() && fieldContains(record, fields.number, m_number))
        || (!m_notes.isEmpty() && fieldContains(record, fields.notes, m_notes));
    if (!text)
        return false;
    if (m_flagOnly && trimmedField(record, fields.flag) != "1")
        return false;
    if (m_recordedOnly) {
        const QByteArrayView type = trimmedField(record, fields.type);
        if (type != "2" && type != "3" && type != "4")
            return false;
    }
    return true;
}
