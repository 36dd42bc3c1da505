#pragma once

#include "common/CallRecord.h"
#include "desktop/model/CallColumns.h"

#include <QString>

#include <array>

// What a call row shows of one record, before any font or pixel: the texts
// of its columns, the images of columns 1 to 3, whether it is unread, and its
// note. The call list's model serves it; the grids draw it.
struct CallRowContent {
    std::array<QString, 13> texts; // columns 1 to 13; column 13 empty in the search's rows
    std::array<qint32, 3> images{-1, -1, -1}; // columns 1 to 3; -1 none
    bool unread = false; // bold
    QString note; // column 10; empty: no note
    qint32 noteExtraHeight = 0; // pixels below the row for the note; 0 without one

    const QString& text(qint32 column) const { return texts.at(column - 1); }
    qint32 image(qint32 column) const { return column >= 1 && column <= 3 ? images.at(column - 1) : -1; }
};

CallRowContent ContentOfCall(const CallRecord& record, const QString& folder, qint32 number, CallGrid kind);

// Whether the record's Notes field holds a note: not empty once blanks are
// trimmed, and not left unwritten (NUL first).
bool HasNote(const CallRecord& record);

// Extra row height for a note by its lines (CR LF separated): 1 → 2,
// 2 → 18, 3 → 30, 4 → 42, any other count → 54. Callers pass the whole field.
qint32 NoteExtraHeight(const QString& note);

// The note as a row shows it; empty when the field holds none.
QString ShownNote(const QString& notesField);
