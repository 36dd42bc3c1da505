#pragma once

#include <QString>

// A settings store the programs cannot use (random bytes, empty, cut short
// before the product's key) is kept beside itself and replaced by the shipped
// defaults, as an installation imports them. One that holds the product's key
// but has lines that are no settings (a value typed wrong, garbage after a
// cut) is copied beside itself and written again without those lines, as any
// write does (IniRegistry::setDamagedLinesAside): every other value, comment
// and blank line stays. Under the store's lock, the one every write takes, so of
// programs starting together one repairs and the others find a healthy store,
// and no value another program writes meanwhile is lost.
namespace SettingsStoreRepair {

struct Outcome {
    bool repaired = false;
    // Set when only lines were left out ("line 7", "lines 3, 9 and 14"):
    // the rest of the store was kept.
    QString droppedLines;
    // Values that went with a key line that cannot be read.
    qsizetype droppedSettings = 0;
    QString store; // the store file
    QString damagedCopy; // where the damaged store was kept
    QString linkedTo; // where a link at the store's name led, now replaced by the store
    QString failure; // why a damaged store could not be replaced; empty otherwise
    // One line for a person, empty when there was nothing to repair.
    QString message() const;
};

// The store of HKEY_LOCAL_MACHINE in folder (empty: AppPaths::registryFolder());
// the copy, the file as it was, is named "<file>.damaged-yyyyMMdd-HHmmss" after the clock's now,
// private to the user (0600); the newest DamagedCopies::kKept copies stay.
Outcome repairIfDamaged(const QString& folder = QString());

} // namespace SettingsStoreRepair
