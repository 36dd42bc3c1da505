#pragma once

#include "common/FileIdentity.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The files a page was read from, as they were when it was read.
struct PageSources {
    QStringList paths;
    QList<FileIdentity> identities;

    static PageSources of(const QStringList& paths);
    // Every file is as it was (a stat each).
    bool unchanged() const;
    // Every file settled before it was read: a rewrite within the same time
    // stamp tick would otherwise go unseen.
    bool settled() const;
};

// Whole answers kept on the web thread and sent again while the files they
// were built from keep their identities, so an unchanged page needs neither
// the worker nor a read. Bounded in pages and bytes; the oldest goes first.
class PageCache {
public:
    static constexpr qsizetype kMaxPages = 4;
    static constexpr qsizetype kMaxBytes = 4 * 1024 * 1024;

    // The answer kept under key, when none of its files has changed since;
    // a changed one is forgotten.
    std::optional<QByteArray> find(const QString& key);
    void keep(const QString& key, const PageSources& sources, const QByteArray& bytes);
    void clear() { m_pages.clear(); }

private:
    struct Kept {
        QString key;
        PageSources sources;
        QByteArray bytes;
    };
    QList<Kept> m_pages; // the most recently kept last
};
