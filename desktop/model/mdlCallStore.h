#pragma once

#include "common/CallStore.h"
#include "desktop/model/CallListModel.h"

#include <QList>
#include <QString>

// The desktop's changes to the call store, each one locked step that says
// whether it was written, and the call lists they fill and change. Reading
// and writing whole records, and deleting one with Data/Last kept in step,
// are common/CallStore's. A list shows a change only once the file took it.
// Long steps report through the list's progress signals; nothing here knows
// a window.

// ReadMark := the first character of mark.
[[nodiscard]] bool MarkCallRead(qint32 recordNumber, const QString& dayFolder, const QString& mark);
// FlagMark := the first character of flag ("0" stays "0").
[[nodiscard]] bool SetCallFlag(qint32 recordNumber, const QString& dayFolder, const QString& flag);

// The whole records of the day file of dayFolder, in file order: a tail the
// service is still writing, or one a crash left, is no call.
QList<CallListEntry> ReadDayCalls(const QString& dayFolder, CallListModel* progress = nullptr);

// calls lists the day (none for a missing day file); the number of calls.
qint32 LoadDayCalls(CallListModel& calls, const QString& dayFolder);
// Appends the day's calls after those calls lists already.
qint32 AppendDayCalls(CallListModel& calls, const QString& dayFolder);

// What LoadLastCalls did, for the caller that wants to say so.
struct LastCallsLoad {
    qint32 rows = 0; // calls listed
    qint32 dropped = 0; // lines that named no readable call
    bool rewritten = false; // Data/Last was written back without them
};

// calls lists the recent calls that Data/Last names, in its order. Lines that
// name no readable call are removed from the file as it is then, under its
// lock, so a call the service put on top meanwhile stays; a list grown past
// its bound by damage is written back cut to it, so calls can go on it
// again. A missing list lists nothing and makes no file.
LastCallsLoad LoadLastCalls(CallListModel& calls);

// The call of row flagged or not, in its day file and then in the list.
[[nodiscard]] bool SetRowFlag(CallListModel& calls, int row, bool flagged);
// The call of row marked read.
[[nodiscard]] bool MarkRowRead(CallListModel& calls, int row);

// text as the Notes field stores it: cut to its 256 bytes at a character
// boundary, blank-padded.
QString NotesFieldFor(const QString& text);

// Stores text as the note of the call of row, only while the call there still
// reads as valid; then the row shows it. False when nothing was written.
[[nodiscard]] bool SaveRowNote(CallListModel& calls, int row, const QString& text);

// Every row that lists the call of dayFolder numbered recordNumber shows the
// record as now stored (after a change made elsewhere).
void ShowStoredCall(
    CallListModel& calls, const QString& dayFolder, qint32 recordNumber, const CallRecord& record);

// Deletes the calls of rows (in the order a view shows them) from their day
// files and their rows from the list, the rows of each day renumbered as its
// records move; rows naming a deleted call go too. Progress: one step per
// call. False when a call could not be deleted (its row stays; the first
// failure is SharedFile::lastWriteFailure()).
bool DeleteCalls(CallListModel& calls, const QList<int>& rows);

// Removes rows of the recent-calls list and exactly their lines from
// Data/Last as the file is now; the day files stay. False when the list was
// not written.
bool RemoveFromLast(CallListModel& calls, const QList<int>& rows);
