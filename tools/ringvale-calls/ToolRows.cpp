/*
 * Turns one call-list row into a tab-separated text line for the command-line tools, and looks up
 * entries of the English text table, which is read once and kept for the process.
 */
#include "tools/ringvale-calls/ToolRows.h"

#include "common/TranslationFile.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

QString image(const CallRowContent& content, qint32 column)
{
    const qint32 icon = content.image(column);
    return icon < 0 ? u"-"_s : QString::number(icon);
}

// The lines a row shows: its own, and the note's (CR LF separated) below.
qsizetype textLines(const CallRowContent& content)
{
    // Example: the note "a\r\nb" holds one CR LF, so the row counts 2 + 1 = 3 lines; an empty note
    // gives 1.
    return content.note.isEmpty() ? 1 : 2 + content.note.count(u"\r\n"_s);
}

} // namespace

QString englishText(int entry)
{
    // Loaded on the first call only; a missing file leaves the list empty, so every entry then
    // comes back empty.
    static const QStringList lines = [] {
        const std::optional<QString> english = TranslationFile::pathFor(u"English.txt"_s);
        if (!english || !QFileInfo::exists(*english))
            return QStringList();
        return TranslationFile::readLines(*english, TranslationFile::kLineCount).lines;
    }();
    // Entries count from 1, so value() returns an empty string for 0 or anything past the end.
    return lines.value(entry - 1);
}

void printRow(QTextStream& out, const CallListModel& calls, int row, bool withFile)
{
    const CallRowContent& content = calls.content(row);
    out << calls.recordNumber(row) << '\t' << content.text(CallColumn::Caller) << '\t'
        << content.text(CallColumn::When) << '\t' << content.text(CallColumn::Description) << '\t'
        << calls.dayFolder(row) << '\t' << (content.unread ? "bold" : "normal") << '\t'
        << image(content, CallColumn::Emergency) << ',' << image(content, CallColumn::Flag) << ','
        << image(content, CallColumn::Type) << '\t' << textLines(content);
    if (withFile)
        out << '\t' << content.text(CallColumn::FileName);
    out << '\n';
}
