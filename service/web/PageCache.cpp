/*
 * Remembers each source file's identity when a page is read, and keeps whole answers in a short
 * list searched by key. A lookup stats the entry's files again and forgets the entry once any
 * identity differs. keep replaces the entry under the same key, appends the new one as the newest
 * and drops the oldest past kMaxPages.
 */
#include "service/web/PageCache.h"

#include <algorithm>

PageSources PageSources::of(const QStringList& paths)
{
    PageSources sources;
    sources.paths = paths;
    sources.identities.reserve(paths.size());
    for (const QString& path : paths)
        sources.identities.append(FileIdentity::of(path));
    return sources;
}

bool PageSources::unchanged() const
{
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (FileIdentity::of(paths.at(i)) != identities.at(i))
            return false;
    }
    return true;
}

bool PageSources::settled() const
{
    return std::all_of(
        identities.cbegin(), identities.cend(), [](const FileIdentity& f) { return f.isSettled(); });
}

std::optional<QByteArray> PageCache::find(const QString& key)
{
    const auto it = std::find_if(m_pages.begin(), m_pages.end(), [&](const Kept& k) { return k.key == key; });
    if (it == m_pages.end())
        return std::nullopt;
    if (!it->sources.unchanged()) {
        m_pages.erase(it);
        return std::nullopt;
    }
    return it->bytes;
}

void PageCache::keep(const QString& key, const PageSources& sources, const QByteArray& bytes)
{
    m_pages.removeIf([&](const Kept& k) { return k.key == key; });
    // The old entry under key is already gone, even when the new answer is too large to keep. Over
    // kMaxBytes / kMaxPages (1 MiB) is not kept, so four kept answers stay within kMaxBytes.
    if (bytes.size() > kMaxBytes / kMaxPages)
        return;
    m_pages.append({key, sources, bytes});
    if (m_pages.size() > kMaxPages)
        m_pages.removeFirst();
}
