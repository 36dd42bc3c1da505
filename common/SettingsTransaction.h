#pragma once

#include "common/RegistryBackend.h"
#include "common/SettingsTable.h"

#include <QList>
#include <QString>

// The settings one window's OK stores, written together: one locked
// read-modify-write and one atomic replace of the store, so a reader sees all
// of them or none, and a failure (a full disk, a store that cannot be read)
// leaves the store as it was and says why.
class SettingsTransaction {
public:
    void set(const StoredSetting& setting, const QString& value);
    // A value whose name is not in the table (the exit note's box).
    void set(QStringView group, const QString& name, const QString& value);
    // Deleting a missing value is no change.
    void remove(const StoredSetting& setting);

    bool isEmpty() const { return m_changes.isEmpty(); }

    // Writes what was collected and forgets it; true when it is stored (and
    // when there was nothing to store).
    [[nodiscard]] bool commit();
    // Why the last commit failed, for a person.
    QString failure() const { return m_failure; }

private:
    QList<RegistryBackend::Change> m_changes;
    QString m_failure;
};
