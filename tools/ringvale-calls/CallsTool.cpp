/*
 * Parses ringvale-calls' arguments and runs the day-folder commands: printing a day's rows,
 * flagging, marking read, storing a note and deleting calls. List commands are handed to
 * runListCommand, and a non-empty why from it becomes a usage error. Every usage error prints the
 * reason and the whole usage text on err and returns 2. A command that ran but wrote nothing
 * returns 1, quoting SharedFile::lastWriteFailure when that is set.
 */
#include "tools/ringvale-calls/CallsTool.h"

#include "common/SharedFile.h"
#include "desktop/model/mdlCallStore.h"
#include "tools/ringvale-calls/ListCommands.h"
#include "tools/ringvale-calls/ToolRows.h"

using namespace Qt::StringLiterals;

namespace {

const char kUsageTemplate[]
    = "usage: ringvale-calls COMMAND [FOLDER] ...\n"
      "  rows FOLDER                      the day's calls as the main list shows them:\n"
      "                                   INDEX, CALLER, RECEIVED, DESCRIPTION, FOLDER,\n"
      "                                   bold or normal, the images of columns 1 to 3\n"
      "                                   (- for none) and the row's text lines (1, and\n"
      "                                   the note's lines), tab-separated\n"
      "  flag FOLDER N                    flag call N\n"
      "  unflag FOLDER N                  clear its flag\n"
      "  read FOLDER N                    mark it read\n"
      "  note FOLDER N TEXT               store TEXT as its note (at most 256 bytes)\n"
      "  delete FOLDER N...               delete these calls, as the main list's delete does\n"
      "FOLDER is a day folder as stored, for instance \\Data\\Log\\2026\\12\\10\\\n"
      "%1"
      "Exit status: 0 done, 1 nothing was written (or no such call or row, or\n"
      "refused), 2 bad arguments\n";

QString usage()
{
    // The list commands' lines are spliced in at %1, so one usage text covers both sets of
    // commands.
    return QString::fromUtf8(kUsageTemplate).arg(QString::fromUtf8(kListUsage));
}

int usageError(QTextStream& err, const QString& why)
{
    // Usage errors go to err with the reason first and the full usage text after it.
    err << "ringvale-calls: " << why << "\n" << usage();
    return 2;
}

// The row of call n; -1 when the day has none.
int rowOf(const CallListModel& calls, qint32 n)
{
    // Linear scan by record number; the first row holding n wins.
    for (int r = 0; r < calls.rowCount(); ++r) {
        if (calls.recordNumber(r) == n)
            return r;
    }
    return -1;
}

int printRows(const QString& folder, QTextStream& out)
{
    CallListModel calls;
    // Prints whatever rows the model holds after loading and returns 0 even when there are none.
    LoadDayCalls(calls, folder);
    for (int r = 0; r < calls.rowCount(); ++r)
        printRow(out, calls, r);
    return 0;
}

std::optional<qint32> callNumber(const QString& text)
{
    bool ok = false;
    const qint32 n = text.toInt(&ok);
    // Only whole numbers of 1 or more are call numbers: "0", "-3" and "x" are all rejected.
    return ok && n >= 1 ? std::optional<qint32>(n) : std::nullopt;
}

} // namespace

int runCallsTool(const QStringList& args, QTextStream& out, QTextStream& err)
{
    if (args.size() == 1 && (args[0] == u"--help" || args[0] == u"-h")) {
        out << usage();
        return 0;
    }
    const QString command = args.value(0);
    if (isListCommand(command)) {
        QString why;
        const int status = runListCommand(args, out, err, why);
        // A non-empty why means a usage error: the returned status is dropped and the usage text
        // printed with exit 2.
        return why.isEmpty() ? status : usageError(err, why);
    }
    const QString folder = args.value(1);
    if (args.size() < 2)
        return usageError(err, command.isEmpty() ? u"no command"_s : u"no day folder"_s);
    if (!folder.startsWith(u'\\') || !folder.endsWith(u'\\'))
        return usageError(err, u"a day folder starts and ends with a backslash: "_s + folder);

    if (command == u"rows") {
        if (args.size() == 2)
            return printRows(folder, out);
        if (args.contains(u"--screenshot"_s))
            return usageError(err, u"rows takes no --screenshot: the desktop program draws the call list"_s);
        return usageError(err, u"rows takes FOLDER"_s);
    }

    QList<qint32> numbers;
    // For note only args[2] is a call number, since args[3] is its text; every other command
    // parses all arguments after the folder.
    const qsizetype last = command == u"note" ? 3 : args.size();
    for (qsizetype i = 2; i < last; ++i) {
        const std::optional<qint32> n = callNumber(args[i]);
        if (!n)
            return usageError(err, u"not a call number: "_s + args[i]);
        numbers.append(*n);
    }
    // Numbers are parsed before the command is checked, so an unknown command with a non-numeric
    // argument reports that argument rather than the command.
    const bool single = command == u"flag" || command == u"unflag" || command == u"read";
    if (single && numbers.size() != 1)
        return usageError(err, command + u" takes FOLDER N"_s);
    if (command == u"note" && args.size() != 4)
        return usageError(err, u"note takes FOLDER N TEXT"_s);
    if (command == u"delete" && numbers.isEmpty())
        return usageError(err, u"delete takes FOLDER N..."_s);
    if (!single && command != u"note" && command != u"delete")
        return usageError(err, u"no such command: "_s + command);

    if (command == u"flag" || command == u"unflag") {
        // Flag and read work on the number and folder directly; a failure falls through to the
        // shared message at the end.
        if (SetCallFlag(numbers[0], folder, command == u"flag" ? u"1"_s : u"0"_s))
            return 0;
    } else if (command == u"read") {
        if (MarkCallRead(numbers[0], folder, u"1"_s))
            return 0;
    } else {
        // note and delete need rows, so the day is loaded and each number mapped to its row. One
        // missing call stops the command with 1 before anything is written.
        CallListModel calls;
        LoadDayCalls(calls, folder);
        QList<int> rows;
        for (const qint32 n : std::as_const(numbers)) {
            const int row = rowOf(calls, n);
            if (row < 0) {
                err << "ringvale-calls: no call " << n << " in " << folder << "\n";
                return 1;
            }
            rows.append(row);
        }
        if (command == u"note") {
            if (SaveRowNote(calls, rows[0], args[3]))
                return 0;
            // With no write failure recorded, the message blames the row instead.
            const QString reason = SharedFile::lastWriteFailure();
            if (reason.isEmpty())
                err << "ringvale-calls: nothing written: call " << numbers[0] << " does not read as a call\n";
            else
                err << "ringvale-calls: nothing written: " << reason << "\n";
            return 1;
        }
        return DeleteCalls(calls, rows) ? 0 : 1;
    }
    // Reached only when flag, unflag or read returned false. Without a recorded write failure, the
    // call is reported as missing from the folder.
    const QString reason = SharedFile::lastWriteFailure();
    if (reason.isEmpty())
        err << "ringvale-calls: nothing written: no call " << numbers[0] << " in " << folder << "\n";
    else
        err << "ringvale-calls: nothing written: " << reason << "\n";
    return 1;
}
