/*
 * Counts writes to the settings store by standing between callers and the backend that was current
 * when it was built. The constructor saves that backend and installs itself, and the destructor
 * puts the saved one back. Each call that changes the store adds one to writes and then forwards
 * the call, while reads are forwarded uncounted. createKey counts only when the key does not exist
 * yet. The count is of calls, so a setValue that stores an equal value still counts. Since each
 * instance restores what was current at its own creation, nested instances must end in reverse
 * order.
 */
#pragma once

#include "common/RegistryBackend.h"

// The process's settings store with its writes counted, installed for its
// lifetime: how many times a window's OK changes the store file.
class CountingStore final : public RegistryBackend {
public:
    CountingStore()
        : m_store(RegistryBackend::current())
    {
        RegistryBackend::install(this);
    }
    ~CountingStore() override { RegistryBackend::install(m_store); }
    CountingStore(const CountingStore&) = delete;
    CountingStore& operator=(const CountingStore&) = delete;

    // Public, so a test can read it or reset it between steps.
    int writes = 0;

    bool keyExists(qint32 root, const QString& path) override { return m_store->keyExists(root, path); }
    bool createKey(qint32 root, const QString& path) override
    {
        // A key that is there is no write.
        if (!m_store->keyExists(root, path))
            ++writes;
        return m_store->createKey(root, path);
    }
    bool deleteKey(qint32 root, const QString& path) override
    {
        ++writes;
        return m_store->deleteKey(root, path);
    }
    int deleteValue(qint32 root, const QString& path, const QString& name) override
    {
        ++writes;
        return m_store->deleteValue(root, path, name);
    }
    int queryValue(qint32 root, const QString& path, const QString& name, Value& out) override
    {
        return m_store->queryValue(root, path, name, out);
    }
    int setValue(qint32 root, const QString& path, const QString& name, const Value& value) override
    {
        ++writes;
        return m_store->setValue(root, path, name, value);
    }
    int replaceValues(
        qint32 root, const QString& path, const QList<std::pair<QString, Value>>& values) override
    {
        ++writes;
        return m_store->replaceValues(root, path, values);
    }
    int applyChanges(qint32 root, const QList<Change>& changes) override
    {
        ++writes;
        return m_store->applyChanges(root, changes);
    }
    std::optional<QStringList> subkeys(qint32 root, const QString& path) override
    {
        return m_store->subkeys(root, path);
    }
    std::optional<QStringList> valueNames(qint32 root, const QString& path) override
    {
        return m_store->valueNames(root, path);
    }

private:
    // Not owned; it is only reinstalled by the destructor.
    RegistryBackend* m_store;
};
