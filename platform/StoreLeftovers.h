#pragma once

#include <QString>

// What writes of a settings store leave beside it when they are killed
// midway: the temporary copy of the store, or of a copy of it being kept
// (DamagedCopies), that SharedFile::writeAtomically had not yet put in
// place. Each may hold passwords, and nothing else would ever remove it.
namespace StoreLeftovers {

// Removes them: regular files of this user with exactly such a name, never
// through a link, never the store, its lock or a copy. The caller holds the
// store's lock, under which every write of the store and its copies runs,
// so no live write's file is among them.
void removeKilledWrites(const QString& store);

} // namespace StoreLeftovers
