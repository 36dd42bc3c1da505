/*
 * Collects each set or remove as one change (key path, value name, text or none) and hands them
 * all to the current registry backend in a single applyChanges call under HKEY_LOCAL_MACHINE; the
 * failure text comes from SharedFile's per-thread write failure.
 */
#include "common/SettingsTransaction.h"

#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"

namespace {

// An empty group is the product key itself; "Dater" gives the product key, a backslash, then
// "Dater".
QString keyPath(QStringView group)
{
    if (group.isEmpty())
        return RegistryRoutines::productKey();
    return RegistryRoutines::productKey() + u'\\' + group;
}

} // namespace

void SettingsTransaction::set(const StoredSetting& setting, const QString& value)
{
    set(setting.group, setting.valueName(), value);
}

void SettingsTransaction::set(QStringView group, const QString& name, const QString& value)
{
    RegistryBackend::Value stored;
    stored.type = quint32(RegistryRoutines::REG_SZ);
    stored.data = value.toUtf8();
    // The text is stored as REG_SZ data with one terminating zero byte.
    stored.data.append('\0');
    m_changes.append({keyPath(group), name, stored});
}

void SettingsTransaction::remove(const StoredSetting& setting)
{
    m_changes.append({setting.key(), setting.valueName(), std::nullopt});
}

bool SettingsTransaction::commit()
{
    m_failure.clear();
    if (m_changes.isEmpty())
        return true;
    // The changes are taken out first, so a failed commit drops them too.
    const QList<RegistryBackend::Change> changes = std::exchange(m_changes, {});
    RegistryBackend* store = RegistryBackend::current();
    if (!store) {
        m_failure = QStringLiteral("no settings store");
        return false;
    }
    // Cleared so that any reason read after a failure comes from this apply alone.
    SharedFile::setWriteFailure({});
    if (store->applyChanges(RegistryRoutines::HKEY_LOCAL_MACHINE, changes) == RegistryBackend::Success)
        return true;
    m_failure = SharedFile::lastWriteFailure();
    if (m_failure.isEmpty())
        m_failure = QStringLiteral("the settings store cannot be written");
    return false;
}
