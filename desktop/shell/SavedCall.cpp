/*
 * Turns the selected call of a call grid into a text file. SelectedCall first takes the row's cell
 * texts, then overwrites them from the stored call record when the row names one that can be read.
 * ProposedCallFileName builds the name the save dialog offers. SaveSelectedCall sets up the shared
 * file dialog, appends ".txt" when missing and writes the file atomically. A failure is reported
 * both on stderr and in a message box.
 */
#include "desktop/shell/SavedCall.h"

#include "common/CallStore.h"
#include "common/FixedRecord.h"
#include "common/SharedFile.h"
#include "common/SharedUtilities.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "platform/grid/vbalGrid.h"

#include <QDir>

#include <cstdio>

namespace {

QString noteText(const QString& notes)
{
    // A note never written is NUL bytes.
    if (notes.isEmpty() || notes.at(0) == QChar(0))
        return QString();
    // Anything else is trimmed, then any NULs left inside are dropped, so "hi" padded with NULs
    // becomes "hi".
    QString text = FixedRecord::trimBlanks(notes);
    text.remove(QChar(0));
    return text;
}

} // namespace

QString SavedCall::text() const
{
    QString lines;
    const auto add = [&lines](const QString& label, const QString& value) {
        lines += label + QStringLiteral(": ") + value + QStringLiteral("\r\n");
    };
    add(QStringLiteral("Caller"), callerName);
    add(QStringLiteral("Number"), callerNumber);
    add(QStringLiteral("Date and time"), dateTime);
    add(QStringLiteral("Description"), description);
    add(QStringLiteral("Length"), length);
    // Line ends are first made single LFs, and only then turned into CR LF. Done in the other
    // order, an existing "\r\n" would become "\r\r\n". For example, "a\rb\r\nc" becomes "a\nb\nc"
    // and then "a\r\nb\r\nc".
    QString shownNote = note;
    shownNote.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shownNote.replace(u'\r', u'\n');
    shownNote.replace(u'\n', QStringLiteral("\r\n"));
    add(QStringLiteral("Note"), shownNote);
    return lines;
}

SavedCall SelectedCall(const vbalGrid& grid)
{
    const qint32 row = grid.SelectedRow();
    SavedCall call;
    call.callerName = grid.CellText(row, CallColumn::CallerName);
    call.callerNumber = grid.CellText(row, CallColumn::CallerNumber);
    call.dateTime = grid.CellText(row, CallColumn::When);
    call.description = grid.CellText(row, CallColumn::Description);
    // The length field is read from the Type column.
    call.length = grid.CellText(row, CallColumn::Type);
    call.note = grid.CellText(row, CallColumn::Note);
    const GridCall shown = CallOfRow(grid, row);
    CallRecord record;
    // With a record number of 0 or below, or a record that cannot be read, the cell texts are
    // kept. The date and time joins CallDate and CallTime with one space.
    if (shown.recordNumber > 0 && ReadCallRecord(record, shown.dayFolder, shown.recordNumber)) {
        call.callerName = FixedRecord::trimBlanks(record.CallerName);
        call.callerNumber = FixedRecord::trimBlanks(record.CallerNumber);
        call.dateTime
            = FixedRecord::trimBlanks(record.CallDate) + u' ' + FixedRecord::trimBlanks(record.CallTime);
        call.description = FixedRecord::trimBlanks(record.Description);
        call.length = FixedRecord::trimBlanks(record.Length);
        call.note = noteText(record.Notes);
    }
    return call;
}

QString ProposedCallFileName(const SavedCall& call)
{
    QString name = call.callerName + u'_' + call.callerNumber + u'_'
        + MakeDateTimeStamp(call.dateTime, QString(), true, StampRule::Desktop);
    // Slashes, backslashes, control characters below 0x20 and DEL become "-", so "Ann/Bo" gives
    // "Ann-Bo". trimmed() then strips whitespace at both ends.
    for (QChar& c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'-';
    }
    return name.trimmed();
}

bool SaveSelectedCall(const vbalGrid& grid, QWidget* owner, const DesktopServices& services)
{
    // No dialog opens when the grid is empty or SelectedRow is below 1.
    if (grid.Rows() < 1 || grid.SelectedRow() < 1)
        return false;
    const SavedCall call = SelectedCall(grid);
    // The flags, title and filter are written into the OpenFileName the file dialogs hand out,
    // before ShowSaveDialog reads them.
    OpenFileName& ofn = services.FileDialogs().g_OpenFileName();
    using namespace OpenFileFlags;
    // A file of that name is replaced: ask first.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_LONGNAMES | OFN_OVERWRITEPROMPT;
    ofn.lpstrTitle = QStringLiteral("Save");
    ofn.lpstrFilter = {{QStringLiteral("txt (*.txt)"), QStringLiteral("*.txt")}};
    const SelectedFiles chosen
        = services.FileDialogs().ShowSaveDialog(owner, ProposedCallFileName(call), kCenterOnOwner);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return false;
    QString target = chosen.Path + chosen.Files.constFirst();
    // The check ignores case, so "call.TXT" is kept as it is.
    if (!target.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        target += QStringLiteral(".txt");
    // A link at the chosen name is replaced, never written through.
    if (SharedFile::writeAtomically(target, call.text().toUtf8()))
        return true;
    // The path shown uses native separators and carries SharedFile's reason for the failure.
    const QString problem = QStringLiteral("The call could not be saved to %1: %2")
                                .arg(QDir::toNativeSeparators(target), SharedFile::lastWriteFailure());
    std::fprintf(stderr, "Ringvale: %s\n", problem.toUtf8().constData());
    std::fflush(stderr);
    ShowMessage(services.Dialogs(), problem, false);
    return false;
}
