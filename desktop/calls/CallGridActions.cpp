/*
 * Carries out the call windows' row commands against the stored call files. A row's call is its
 * day folder and record number, read from the grid by CallOfRow. Where the grid has a
 * CallGridView, flags, read marks and notes are written through its model at the view's model row.
 * A grid without one only takes a note, shown on the row that still holds the call. Failed writes
 * are reported on standard error with SharedFile::lastWriteFailure, or in a dialog for deletes and
 * notes.
 */
#include "desktop/calls/CallGridActions.h"

#include "common/CallStore.h"
#include "common/FixedRecord.h"
#include "common/SharedFile.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/model/mdlCallStore.h"

#include <cstdio>

namespace {

qint32 numberOf(const vbalGrid& grid, qint32 row)
{
    return CallOfRow(grid, row).recordNumber;
}

QString folderOf(const vbalGrid& grid, qint32 row)
{
    return CallOfRow(grid, row).dayFolder;
}

// For example "the flag of call 12 of <folder> could not be written: <reason>"; what names the
// field.
void sayNotWritten(const char* what, const vbalGrid& grid, qint32 row)
{
    std::fprintf(stderr, "Ringvale: the %s of call %d of %s could not be written: %s\n", what,
        numberOf(grid, row), qPrintable(folderOf(grid, row)), qPrintable(SharedFile::lastWriteFailure()));
}

} // namespace

bool DeleteChosenCalls(vbalGrid& grid, const DesktopServices& services, bool recentView, bool fromDayFilesToo)
{
    MainWindowSurfaces& window = services.MainWindow();
    // Only the selected lines of the recent list go; the day files keep the calls.
    if (recentView && !fromDayFilesToo)
        return RemoveSelectedFromLast(grid, window);
    window.SetProgressVisible(true);
    const bool deleted = DeleteSelectedCalls(grid, window);
    // Hidden whether or not the delete worked, before any failure dialog.
    window.SetProgressVisible(false);
    if (!deleted)
        ShowWriteFailure(services.Dialogs(), QStringLiteral("Not every chosen call could be deleted"));
    return deleted;
}

void CallGridMouseUp(vbalGrid& grid, qint32 button, bool markAsRead, qint32 column)
{
    const qint32 row = grid.SelectedRow();
    // Rows count from 1; no selection (0) or a row past the end does nothing.
    if (row < 1 || row > grid.Rows())
        return;
    if (column < 0)
        column = grid.SelectedColumn();
    CallGridView* view = FindCallGrid(grid);
    if (!view)
        return;
    // The grid's row is turned into the model's row; writes use the model's numbering.
    const int at = view->modelRow(row);
    if (button == 1 && column == CallColumn::Flag) {
        // Any icon index of 0 or more counts as flagged, so a click on a flagged row clears it.
        const bool flagged = grid.CellIcon(row, CallColumn::Flag) >= 0;
        if (!SetRowFlag(view->model(), at, !flagged))
            sayNotWritten("flag", grid, row);
    }
    // A bold When cell marks the call unread; a call with a recording is left for playing to mark.
    if (markAsRead && !SelectedRowHasWave(grid) && grid.CellFont(row, CallColumn::When).bold()) {
        if (!MarkRowRead(view->model(), at))
            sayNotWritten("read mark", grid, row);
    }
}

bool SaveNote(vbalGrid& grid, qint32 row, const QString& text)
{
    CallGridView* view = FindCallGrid(grid);
    if (!view || row < 1 || row > grid.Rows())
        return false;
    CallRecord record;
    // A record that cannot be read gives false with no message and no write.
    if (!ReadCallRecord(record, folderOf(grid, row), numberOf(grid, row)))
        return false;
    // The model writes the note and shows it.
    if (!SaveRowNote(view->model(), view->modelRow(row), text)) {
        sayNotWritten("note", grid, row);
        return false;
    }
    return true;
}

std::optional<ShownCall> ShownCallOf(const vbalGrid& grid, qint32 row)
{
    if (row < 1 || row > grid.Rows())
        return std::nullopt;
    ShownCall call;
    call.folder = folderOf(grid, row);
    call.number = numberOf(grid, row);
    CallRecord record;
    // A row whose record cannot be read names no call.
    if (!ReadCallRecord(record, call.folder, call.number))
        return std::nullopt;
    call.callDate = record.CallDate;
    call.callTime = record.CallTime;
    call.callerNumber = record.CallerNumber;
    call.whenText = grid.CellText(row, CallColumn::When);
    return call;
}

bool RowHoldsCall(const vbalGrid& grid, qint32 row, const ShownCall& call)
{
    // Folder and number alone could match another call placed there later, so the shown time text
    // must match too.
    return row >= 1 && row <= grid.Rows() && folderOf(grid, row) == call.folder
        && numberOf(grid, row) == call.number && grid.CellText(row, CallColumn::When) == call.whenText;
}

bool SaveNote(vbalGrid& grid, DialogProvider& dialogs, const ShownCall& call, qint32 row, const QString& text)
{
    CallRecord stored;
    // The note goes in only if the record read back still has the same date, time and caller;
    // stored receives the record as written.
    const bool written = WriteCallField(
        call.number, call.folder, &CallRecord::Notes, NotesFieldFor(text),
        [&](const CallRecord& record) {
            return record.CallDate == call.callDate && record.CallTime == call.callTime
                && record.CallerNumber == call.callerNumber;
        },
        &stored);
    if (!written) {
        const QString reason = SharedFile::lastWriteFailure();
        // With no write failure, the predicate failed: the record holds another call, which only
        // goes to standard error.
        if (reason.isEmpty()) {
            std::fprintf(stderr,
                "Ringvale: the note of call %d of %s was not written: the call is not there\n", call.number,
                qPrintable(call.folder));
        } else {
            ShowWriteFailure(dialogs,
                QStringLiteral("The note of call %1 of %2 was not written")
                    .arg(call.number)
                    .arg(call.folder));
        }
        return false;
    }
    // Every row that lists the call shows the note; a grid filled cell by
    // cell (the search's) shows it on the row that still holds the call.
    if (CallGridView* view = FindCallGrid(grid)) {
        // Every row of the model that lists this call is refreshed from the stored record.
        ShowStoredCall(view->model(), call.folder, call.number, stored);
        return true;
    }
    // In a search grid the call may have moved; the first row from the top that still holds it is
    // used, and if none does the note is stored but not shown.
    if (!RowHoldsCall(grid, row, call)) {
        row = 0;
        for (qint32 r = 1; r <= grid.Rows() && row == 0; ++r)
            if (RowHoldsCall(grid, r, call))
                row = r;
    }
    if (row > 0)
        SetRowNote(grid, row, stored.Notes);
    return true;
}
