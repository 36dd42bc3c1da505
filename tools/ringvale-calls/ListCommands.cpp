/*
 * Carries out the ringvale-calls commands that take no day folder: the recent calls (last,
 * remove-last), a search over stored calls, and the journal files. runListCommand dispatches on
 * the first argument. A usage problem is returned through why, which the caller turns into exit
 * status 2 with the usage text; a failed action writes to err and returns 1. newestFirst gives the
 * single order that last prints in and remove-last counts in, so row N means the same row in both.
 */
#include "tools/ringvale-calls/ListCommands.h"

#include "common/CallTreeSearch.h"
#include "common/Clock.h"
#include "common/DateTimeText.h"
#include "common/ProgramPath.h"
#include "desktop/model/JournalFiles.h"
#include "desktop/model/SearchFolder.h"
#include "desktop/model/mdlCallStore.h"
#include "tools/ringvale-calls/ToolRows.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <mutex>
#include <numeric>

using namespace Qt::StringLiterals;

// Spliced into the usage text at %1, so these lines follow the day-folder commands and keep their
// column.
const char kListUsage[]
    = "  last                             the recent calls, newest first, as the main\n"
      "                                   list shows them sorted by Received (rows as\n"
      "                                   for rows), then the status bar's count and\n"
      "                                   whether Data/Last was rewritten without stale\n"
      "                                   lines\n"
      "  remove-last N...                 remove rows N... of last from the recent calls\n"
      "  search [--in N] [--name T] [--number T] [--notes T] [--flag] [--voice]\n"
      "                                   the stored calls that match, as the search\n"
      "                                   window lists them (rows as for rows, then the\n"
      "                                   recording's file name), then the count;\n"
      "                                   --in 0 Data (the default), 1 today, 2 Data\\Log,\n"
      "                                   3 Data\\Saved, 4 Data\\Recycle\n"
      "  journals [--kind K]              the journal files, newest first: K 0 all (the\n"
      "                                   default), 1 system, 2 calls, 3 web, other every file\n"
      "  journal NAME                     the lines of journal NAME\n"
      "  delete-journal NAME              delete journal NAME\n"
      "  purge                            delete the journals older than the retention\n"
      "                                   setting keeps, as the journal viewer does\n";

namespace {

std::optional<qint32> wholeNumber(const QString& text)
{
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    // Unlike callNumber, this also accepts zero and negatives; each caller checks its own range.
    return ok ? std::optional<qint32>(n) : std::nullopt;
}

// The rows of calls as the main list shows the recent calls: newest first
// by the sort date, rows without one after them by its text, equal ones in
// list order.
QList<int> newestFirst(const CallListModel& calls)
{
    // Each row's sort date is parsed once up front; a text that does not parse leaves nullopt.
    QList<std::optional<QDateTime>> keys;
    for (int r = 0; r < calls.rowCount(); ++r)
        keys.append(DateTimeText::parseDateAndTime(calls.content(r).text(CallColumn::SortDate)));
    QList<int> order(calls.rowCount());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps rows that compare equal in model order. Dated rows go newest first, and a
    // dated row precedes an undated one. Two undated rows go by descending case-insensitive text,
    // so "b" comes before "A".
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const std::optional<QDateTime>& x = keys.at(a);
        const std::optional<QDateTime>& y = keys.at(b);
        if (x && y)
            return *x > *y;
        if (x || y)
            return bool(x);
        return calls.content(a)
                   .text(CallColumn::SortDate)
                   .compare(calls.content(b).text(CallColumn::SortDate), Qt::CaseInsensitive)
            > 0;
    });
    return order;
}

int last(QTextStream& out)
{
    CallListModel calls;
    const LastCallsLoad load = LoadLastCalls(calls);
    for (const int row : newestFirst(calls))
        printRow(out, calls, row);
    out << calls.rowCount() << ' ' << englishText(19) << '\n';
    // Reports how loading treated Data/Last: rewritten, giving the dropped count; stale lines
    // found but not rewritten; or unchanged.
    if (load.rewritten)
        out << "Data/Last rewritten without " << load.dropped << " stale line(s)\n";
    else if (load.dropped > 0)
        out << "Data/Last names " << load.dropped << " stale line(s) but could not be rewritten\n";
    else
        out << "Data/Last unchanged\n";
    return 0;
}

int removeLast(const QStringList& args, QTextStream& err, QString& why)
{
    QList<qint32> rows;
    for (const QString& arg : args.mid(1)) {
        const std::optional<qint32> n = wholeNumber(arg);
        // Row numbers are 1-based positions in last's output; 0, negatives and non-numbers are
        // usage errors.
        if (!n || *n < 1) {
            why = u"not a row number: "_s + arg;
            return 2;
        }
        rows.append(*n);
    }
    if (rows.isEmpty()) {
        why = u"remove-last takes N..."_s;
        return 2;
    }
    CallListModel calls;
    LoadLastCalls(calls);
    // Rows as last lists them, newest first.
    const QList<int> shown = newestFirst(calls);
    QList<int> chosen;
    for (const qint32 row : std::as_const(rows)) {
        // One row past the end fails the whole command with 1 before anything is removed.
        if (row > shown.size()) {
            err << "ringvale-calls: the recent calls have no row " << row << "\n";
            return 1;
        }
        chosen.append(shown.at(row - 1));
    }
    return RemoveFromLast(calls, chosen) ? 0 : 1;
}

int search(const QStringList& args, QTextStream& out, QTextStream& err, QString& why)
{
    SearchCriteria criteria;
    qint32 position = 0;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        // --flag and --voice stand alone. Every other argument takes the next one as its value, so
        // a trailing option without a value is a usage error.
        if (arg == u"--flag") {
            criteria.flagOnly = true;
            continue;
        }
        if (arg == u"--voice") {
            criteria.recordedOnly = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            why = u"search: "_s + arg + u" needs a value, or is no option"_s;
            return 2;
        }
        const QString value = args[++i];
        if (arg == u"--in") {
            const std::optional<qint32> n = wholeNumber(value);
            // Only 0 to 4 are accepted, matching the --in positions in the usage text.
            if (!n || *n < 0 || *n > 4) {
                why = u"search: --in takes 0 to 4"_s;
                return 2;
            }
            position = *n;
        } else if (arg == u"--name") {
            criteria.name = value;
        } else if (arg == u"--number") {
            criteria.number = value;
        } else if (arg == u"--notes") {
            criteria.notes = value;
        } else {
            why = u"search: no such option: "_s + arg;
            return 2;
        }
    }
    // --flag or --voice alone is not enough: at least one text criterion must be set, else the
    // command exits with 1 and prints nothing.
    if (criteria.name.isEmpty() && criteria.number.isEmpty() && criteria.notes.isEmpty()) {
        err << "ringvale-calls: nothing searched: give --name, --number or --notes\n";
        return 1;
    }
    // The day files are searched on several threads; they deliver one at a
    // time, in the search window's order.
    std::mutex mutex;
    QList<CallListEntry> entries;
    CallTreeSearch tree(SearchFolderAt(position, Clock::instance().now().date()), criteria);
    const qint64 count = tree.run(
        [&](QList<FoundCall>&& found) {
            // Appends are serialized under the mutex. The printed count is run's return value, not
            // the size of entries.
            const std::lock_guard lock(mutex);
            for (FoundCall& call : found)
                entries.append({std::move(call.record), call.folder, call.number});
        },
        CallTreeSearch::defaultThreads());
    CallListModel calls(CallGrid::Search);
    calls.setEntries(entries);
    for (int r = 0; r < calls.rowCount(); ++r)
        printRow(out, calls, r, true);
    // "Found <%S> calls", as the search window's status bar says it.
    const QString found = englishText(161);
    // With an empty text only the bare count is printed; otherwise the count replaces <%S>.
    out << (found.isEmpty() ? QString::number(count)
                            : QString(found).replace(u"<%S>"_s, QString::number(count)))
        << '\n';
    return 0;
}

int journals(const QStringList& args, QTextStream& out, QString& why)
{
    qint32 kind = 0;
    // Only journals alone, or journals --kind K with a whole number K, is accepted; anything else
    // is a usage error.
    if (args.size() == 3 && args[1] == u"--kind" && wholeNumber(args[2]))
        kind = *wholeNumber(args[2]);
    else if (args.size() != 1) {
        why = u"journals takes [--kind K]"_s;
        return 2;
    }
    // K is clamped to qint16's range before the call, so 40000 becomes 32767.
    for (const QString& name : JournalNames(qint16(qBound(-32768, kind, 32767))))
        out << name << '\n';
    return 0;
}

QSet<QString> journalFolderNow()
{
    // Lists every file, hidden ones included, in the native form of \Journal\. When the path has
    // no native form, the set is empty.
    const std::optional<QString> folder = ProgramPath::toNative(u"\\Journal\\"_s);
    const QStringList names = folder ? QDir(*folder).entryList(QDir::Files | QDir::Hidden) : QStringList();
    return QSet<QString>(names.begin(), names.end());
}

int purge(QTextStream& out)
{
    // The folder is listed before and after RangeForLog, and the names present only before are
    // reported as deleted. nullopt from RangeForLog means the setting keeps everything.
    const QSet<QString> before = journalFolderNow();
    const std::optional<qint32> months = RangeForLog();
    if (!months) {
        out << "the retention setting keeps every journal\n";
        return 0;
    }
    QStringList deleted = (before - journalFolderNow()).values();
    deleted.sort();
    // The printed age is the negated value, so -3 from RangeForLog reads as 3 month(s).
    out << "deleted what was last changed " << -*months << " month(s) ago or earlier: " << deleted.size()
        << " file(s)\n";
    for (const QString& name : std::as_const(deleted))
        out << name << '\n';
    return 0;
}

} // namespace

bool isListCommand(const QString& command)
{
    // Only these names are routed to runListCommand.
    static const QStringList commands = {u"last"_s, u"remove-last"_s, u"search"_s, u"journals"_s,
        u"journal"_s, u"delete-journal"_s, u"purge"_s};
    return commands.contains(command);
}

int runListCommand(const QStringList& args, QTextStream& out, QTextStream& err, QString& why)
{
    const QString command = args.value(0);
    if (command == u"last" || command == u"purge") {
        if (args.size() != 1) {
            why = command + u" takes no arguments"_s;
            return 2;
        }
        return command == u"last" ? last(out) : purge(out);
    }
    if (command == u"remove-last")
        return removeLast(args, err, why);
    if (command == u"search")
        return search(args, out, err, why);
    if (command == u"journals")
        return journals(args, out, why);
    // Of the names isListCommand accepts, only journal and delete-journal reach here, and both
    // take exactly NAME.
    if (args.size() != 2) {
        why = command + u" takes NAME"_s;
        return 2;
    }
    const QString name = args[1];
    // A name that is not a journal file name is refused with 1 before any file is touched.
    if (!IsJournalName(name)) {
        err << "ringvale-calls: refused: not the name of a journal file: " << name << "\n";
        return 1;
    }
    if (command == u"journal") {
        const std::optional<QStringList> lines = ReadJournalLines(name);
        if (!lines) {
            err << "ringvale-calls: no journal " << name << " to read\n";
            return 1;
        }
        for (const QString& line : *lines)
            out << line << '\n';
        return 0;
    }
    // The only command left at this point is delete-journal.
    if (!DeleteJournalFile(name)) {
        err << "ringvale-calls: journal " << name << " was not deleted\n";
        return 1;
    }
    return 0;
}
