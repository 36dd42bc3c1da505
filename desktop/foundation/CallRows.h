#pragma once

#include "common/CallRecord.h"
#include "desktop/model/CallColumns.h"
#include "desktop/model/CallRowContent.h"
#include "platform/grid/vbalGrid.h"

#include <QFont>
#include <QString>

// How a call grid draws a call row (desktop/model/CallRowContent says what
// it shows): the main window's list (13 columns) or the search window's
// results (12).

inline constexpr qint32 kCallRowHeight = 22;
// The note's colour, RGB(0, 0, 191) as 0x00BBGGRR.
inline constexpr qint32 kNoteColour = 0xBF0000;

// frmMain.SetCallsHeaders and frmSearch.SetCallsHeaders: the columns, the
// image list and the row height. Drawing stays off until the next fill.
void SetCallsHeaders(vbalGrid& grid, CallGrid kind);

// The row font: Tahoma 8 pt (a sans-serif family where it is missing), bold
// for an unread call.
QFont CallRowFont(bool bold);

// Fills row (Rows() + 1 appends) with what content shows; columns 1, 2 and
// 6 carry number as item data, column 9 key (the list's row key, 0 none).
void SetCallRowCells(
    vbalGrid& grid, qint32 row, const CallRowContent& content, qint32 number, qint32 key = 0);

// Fills row (Rows() + 1 appends) with the record numbered number in folder.
void SetCallRow(vbalGrid& grid, qint32 row, const CallRecord& record, const QString& folder, qint32 number,
    CallGrid kind = CallGrid::Main);

// Appends the calls of the day file of dayFolder to the list the grid shows
// (CallGridOf), in file order; the number of calls added.
qint32 AppendDayRows(vbalGrid& grid, const QString& dayFolder, CallGrid kind = CallGrid::Main);

// Column 10 and the row height for a Notes field, as filling and saving a
// note set them.
void SetRowNote(vbalGrid& grid, qint32 row, const QString& notesField);

// The row's columns 1 to Columns() - 4 in the row font, bold or not; a voice
// message's image follows (7 bold, 8 not).
void SetRowReadFont(vbalGrid& grid, qint32 row, bool bold);

// Whether the current row's call has a recording (images 7 to 10 in column 3).
bool SelectedRowHasWave(const vbalGrid& grid);
