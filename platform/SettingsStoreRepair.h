#pragma once

#include <QString>

// A settings store the programs cannot use (random bytes, a copy cut short
// with garbage after it, no product key) is kept beside itself and replaced
// by the shipped defaults, as an installation imports them. Under the store's
// lock, so of two programs starting together one repairs and the other finds
// a healthy store.
namespace SettingsStoreRepair {

struct Outcome {
    bool repaired = false;
    QString damagedCopy; // where the damaged store was kept
    QString failure; // why a damaged store could not be replaced; empty otherwise
    // One line for a person, empty when there was nothing to repair.
    QString message() const;
};

// The store of HKEY_LOCAL_MACHINE in folder (empty: AppPaths::registryFolder());
// the copy is named "<file>.damaged-yyyyMMdd-HHmmss" after the clock's now,
// private to the user (0600).
Outcome repairIfDamaged(const QString& folder = QString());

} // namespace SettingsStoreRepair
