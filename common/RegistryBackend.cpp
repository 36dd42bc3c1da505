/*
 * Holds the one process-wide store pointer, which install sets and current reads, and gives a
 * default values() built from valueNames and then one queryValue for each name.
 */
#include "common/RegistryBackend.h"

#include <atomic>

namespace {
std::atomic<RegistryBackend*> g_backend{nullptr};
}

std::optional<QList<std::pair<QString, RegistryBackend::Value>>> RegistryBackend::values(
    qint32 root, const QString& path)
{
    const std::optional<QStringList> names = valueNames(root, path);
    if (!names)
        return std::nullopt;
    QList<std::pair<QString, Value>> found;
    for (const QString& name : *names) {
        Value value;
        // A name whose query no longer succeeds is left out, so the list can be shorter than
        // names.
        if (queryValue(root, path, name, value) == Success)
            found.append({name, value});
    }
    return found;
}

RegistryBackend* RegistryBackend::current()
{
    return g_backend.load();
}

void RegistryBackend::install(RegistryBackend* backend)
{
    g_backend.store(backend);
}
