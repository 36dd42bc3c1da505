// Times the call search over a large store beside two references in the same
// run: DAYS day folders of PER calls each below Data/Log, searched for a
// caller name that one call in a thousand has. Ours twice: the search alone
// (CallTreeSearch on its threads, counting what it delivers) and the search
// window's whole search (CallSearch until its rows are in the grid, the
// event loop running), with the longest the event loop went without a turn
// meanwhile; beside them `grep -F -r -c` over the same tree and a plain loop
// that walks the tree, reads each file whole and counts the name with
// memmem. Each is warmed once (the files stay in the page cache), then the
// median of ROUNDS, taking turns; then how long a Stop takes, and the peak
// memory.
//   bench-call-search [--days N] [--per N] [--rounds N] [--threads N]   (1000 1000 5 default)
// Works in a throw-away program folder (about DAYS * PER * 467 bytes).
#include "benchmarks/support/Median.h"
#include "common/CallRecord.h"
#include "common/CallTreeSearch.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/CallSearch.h"
#include "desktop/foundation/MainWindowSurfaces.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool writeStore(int days, int per)
{
    const QDate first(2024, 1, 1);
    qint64 n = 0;
    for (int d = 0; d < days; ++d) {
        const QDate date = first.addDays(d);
        const QString folder = DataPaths::dayFolderOf(date);
        const QString path = DataPaths::native(DataPaths::dayFile(folder));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        QByteArray data;
        data.reserve(qsizetype(per) * CallRecord::Size);
        for (int i = 0; i < per; ++i, ++n) {
            CallRecord record;
            record.EmergencyMark = QStringLiteral("0");
            record.CallType = QString::number(n % 5);
            record.CallerName
                = n % 1000 == 7 ? QStringLiteral("Zebedee %1").arg(n) : QStringLiteral("Caller %1").arg(n);
            record.CallerNumber = QStringLiteral("555%1").arg(n, 7, 10, QLatin1Char('0'));
            record.CallDate = DateTimeText::formatDate(date);
            record.CallTime = DateTimeText::formatTime(QTime(0, 0).addSecs(i * 60 % 86400));
            record.Length = QStringLiteral("0:00:00");
            record.LineIndex = QStringLiteral("0");
            record.ReadMark = QStringLiteral("1");
            record.Description = QStringLiteral("Incoming call");
            if (n % 10 == 0)
                record.Notes = QStringLiteral("call back after six");
            data += record.toBytes();
        }
        if (file.write(data) != data.size())
            return false;
    }
    return true;
}

// The reference: every regular file below folder read whole into one buffer
// and searched with memmem; the number of occurrences.
qint64 memmemTree(const std::string& folder, const std::string& needle, std::vector<char>& buffer)
{
    qint64 found = 0;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + '/' + entry->d_name;
        if (entry->d_type == DT_DIR) {
            found += memmemTree(path, needle, buffer);
            continue;
        }
        if (entry->d_type != DT_REG)
            continue;
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        size_t length = 0;
        for (ssize_t n; (n = ::read(fd, buffer.data() + length, buffer.size() - length)) > 0;) {
            length += size_t(n);
            if (length == buffer.size())
                buffer.resize(buffer.size() * 2);
        }
        ::close(fd);
        const char* at = buffer.data();
        const char* end = buffer.data() + length;
        while (const void* hit = ::memmem(at, size_t(end - at), needle.data(), needle.size())) {
            ++found;
            at = static_cast<const char*>(hit) + needle.size();
        }
    }
    ::closedir(dir);
    return found;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The longest time between two ticks of a 10 ms timer while it runs.
class LoopGaps {
public:
    LoopGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(
            &m_timer, &QTimer::timeout, [this] { m_longest = qMax(m_longest, m_since.restart()); });
        m_timer.start();
        m_since.start();
    }
    qint64 longestMs() { return qMax(m_longest, m_since.elapsed()); }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// The window's search until its rows are in the grid.
qint32 windowSearch(CallSearch& search, const SearchCriteria& criteria)
{
    QEventLoop loop;
    const QMetaObject::Connection done
        = QObject::connect(&search, &CallSearch::Finished, &loop, &QEventLoop::quit);
    if (search.Start(2, criteria))
        loop.exec();
    QObject::disconnect(done);
    return search.Count();
}

// grep -c prints file:count per file; their sum.
qint64 grepCount(const QByteArray& output)
{
    qint64 sum = 0;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype colon = line.lastIndexOf(':');
        if (colon >= 0)
            sum += line.mid(colon + 1).toLongLong();
    }
    return sum;
}

} // namespace

using BenchFigures::median;

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int days = 1000;
    int per = 1000;
    int rounds = 5;
    int threads = CallTreeSearch::defaultThreads();
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (value < 1)
            continue;
        if (args[i] == u"--days")
            days = value;
        else if (args[i] == u"--per")
            per = value;
        else if (args[i] == u"--rounds")
            rounds = value;
        else if (args[i] == u"--threads")
            threads = value;
    }
    QTemporaryDir home;
    qputenv("RINGVALE_HOME", home.path().toUtf8());
    std::printf("writing %d day folders of %d calls...\n", days, per);
    if (!writeStore(days, per)) {
        std::fprintf(stderr, "cannot write the store\n");
        return 1;
    }
    const double records = double(days) * per;
    const long peakBefore = peakKiB();

    // The search writes its count and progress to the main window; nobody looks.
    DetachedSurfaces statusBar;
    vbalGrid grid;
    SetCallsHeaders(grid, CallGrid::Search);
    CallSearch search(grid, statusBar);
    search.SetThreads(threads);
    const SearchCriteria criteria{QStringLiteral("Zebedee"), {}, {}, false, false};
    const QString logFolder = DataPaths::native(QStringLiteral("\\Data\\Log"));
    std::vector<char> buffer(1024 * 1024);
    std::vector<double> alone;
    std::vector<double> window;
    std::vector<double> grep;
    std::vector<double> loop;
    std::vector<double> gaps;
    qint64 aloneFound = 0;
    qint32 windowFound = 0;
    qint64 grepFound = 0;
    qint64 loopFound = 0;
    // They take turns, so a change of load meets each alike.
    for (int r = 0; r <= rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        CallTreeSearch tree(QStringLiteral("\\Data\\Log"), criteria);
        aloneFound = tree.run([](QList<FoundCall>&&) {}, threads);
        const double aloneSeconds = timer.nsecsElapsed() / 1e9;

        LoopGaps loopGaps;
        timer.start();
        windowFound = windowSearch(search, criteria);
        const double windowSeconds = timer.nsecsElapsed() / 1e9;
        const double gapMs = double(loopGaps.longestMs());

        QProcess process;
        timer.start();
        process.start(QStringLiteral("grep"),
            {QStringLiteral("-F"), QStringLiteral("-r"), QStringLiteral("-c"), QStringLiteral("Zebedee"),
                logFolder});
        process.waitForFinished(-1);
        const double grepSeconds = timer.nsecsElapsed() / 1e9;
        grepFound = grepCount(process.readAllStandardOutput());

        timer.start();
        loopFound = memmemTree(logFolder.toStdString(), "Zebedee", buffer);
        const double loopSeconds = timer.nsecsElapsed() / 1e9;
        if (r == 0)
            continue; // the warm-up
        alone.push_back(aloneSeconds);
        window.push_back(windowSeconds);
        grep.push_back(grepSeconds);
        loop.push_back(loopSeconds);
        gaps.push_back(gapMs);
    }

    // Stop a search 20 ms in: how long Stop takes, and the rows kept.
    QElapsedTimer stopTook;
    double stopMs = -1;
    QTimer::singleShot(20, [&] {
        stopTook.start();
        search.Stop();
        stopMs = stopTook.nsecsElapsed() / 1e6;
    });
    windowSearch(search, criteria);

    std::printf("%d threads; found %lld calls alone, %d in the window (the memmem loop: %lld; grep, one line "
                "per day file: %lld)\n",
        threads, static_cast<long long>(aloneFound), windowFound, static_cast<long long>(loopFound),
        static_cast<long long>(grepFound));
    const auto line = [records](const char* what, double seconds) {
        std::printf("%-22s median %.3f s  %5.1f M records/s\n", what, seconds, records / seconds / 1e6);
    };
    line("search alone", median(alone));
    line("search into the grid", median(window));
    line("grep -F -r -c", median(grep));
    line("read + memmem", median(loop));
    std::printf("grep / search alone: %.2f; grep / search into the grid: %.2f (faster above 1)\n",
        median(grep) / median(alone), median(grep) / median(window));
    std::printf("search alone / memmem loop: %.2f; into the grid / memmem loop: %.2f (slower above 1)\n",
        median(alone) / median(loop), median(window) / median(loop));
    std::printf("event loop's longest gap during the window's search: median %.0f ms, worst %.0f ms\n",
        median(gaps), *std::max_element(gaps.begin(), gaps.end()));
    std::printf("Stop: %.2f ms, %d rows kept\n", stopMs, search.Count());
    std::printf("peak memory: %ld KiB (%ld KiB before searching)\n", peakKiB(), peakBefore);
    return 0;
}
