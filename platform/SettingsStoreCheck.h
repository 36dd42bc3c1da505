#pragma once

#include <QString>

// Whether the settings store holds the product's settings, told for a person.
// A program that cannot read its settings would otherwise run with every
// value missing: no line, no web server, no journal, and no word why.
namespace SettingsStoreCheck {

struct Result {
    enum class State {
        Ok,
        Missing, // no store file at all
        Unreadable, // a folder, no permission, too big
        NoProductKey, // empty, garbage, or cut short before the product's key
        // The product's key, and lines no write leaves (a value typed wrong,
        // garbage after a cut): those lines are read past, the rest is read.
        Damaged,
    };
    State state = State::Ok;
    QString file; // the store file of HKEY_LOCAL_MACHINE
    // One line for standard error: the path and what to run; empty when Ok.
    QString problem;
    // Damaged: the lines read past, for a person: "line 7", "lines 3, 9 and 14".
    QString damagedLines;
    // A usable store that ends in the middle of a line (cut short?): its last
    // value may be wrong. One line; empty when it ends properly.
    QString warning;
    // Damaged is usable: every line that is a setting is read.
    bool usable() const { return state == State::Ok || state == State::Damaged; }
    // Kept aside and replaced by the defaults, or, when only some lines are
    // no settings, without those lines (SettingsStoreRepair).
    bool damaged() const { return state == State::NoProductKey || state == State::Damaged; }
};

// The store in folder (empty: AppPaths::registryFolder()), asked for the key
// HKLM\<RegistryRoutines::productKey()>.
Result check(const QString& folder = QString());

} // namespace SettingsStoreCheck
