#pragma once

#include <QString>
#include <QStringList>

// The private copies of a settings store kept before a write left lines out
// of it or a start put the defaults in its place: "<store>.damaged-
// yyyyMMdd-HHmmss", then "-2", "-3" ... within one second, beside the store.
// Each may hold passwords as they were, so only the newest kKept stay.
namespace DamagedCopies {

constexpr qsizetype kKept = 10;

// A free name for the next copy, after the clock's now; it sorts after
// every copy of the same second.
QString nextName(const QString& store);

// The copies beside store, oldest first: regular files of this user with
// such a name (a link or a folder of that name is none).
QStringList list(const QString& store);

// Whether fileName, in the store's folder, is named as a copy of store.
bool isCopyName(const QString& store, QStringView fileName);

// Removes the oldest copies until one fewer than kKept are left: called
// under the store's lock right before a copy is made, so the bound holds at
// every moment, also when the program is stopped before the store is
// written. A name is removed only while it is still such a copy; one that
// cannot be removed is said on standard error.
void makeRoomForOne(const QString& store);

} // namespace DamagedCopies
