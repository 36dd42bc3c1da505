/*
 * Gathers web-journal entries and hands them to the journal in one write. That happens when
 * kMaxChars characters have gathered, or when the zero-interval single-shot timer fires after
 * control returns to the event loop, so entries added in one turn go out together.
 */
#include "service/web/WebJournalBatch.h"

#include <utility>

WebJournalBatch::WebJournalBatch(const Journal& journal)
    : m_journal(journal)
{
    m_turnOver.setSingleShot(true);
    m_turnOver.setInterval(0);
    QObject::connect(&m_turnOver, &QTimer::timeout, &m_turnOver, [this] { flush(); });
}

WebJournalBatch::~WebJournalBatch()
{
    // Entries still gathered are written before the batch goes.
    flush();
}

void WebJournalBatch::add(const QDateTime& at, const QString& text)
{
    if (!m_journal.switches().www)
        return;
    m_entries.append({at, text});
    m_chars += text.size();
    if (m_chars >= kMaxChars)
        flush();
    else if (!m_turnOver.isActive())
        m_turnOver.start();
}

void WebJournalBatch::flush()
{
    m_turnOver.stop();
    if (m_entries.isEmpty())
        return;
    // Taken first: a journal that reports a failure must not find them again.
    const QList<Journal::Entry> entries = std::exchange(m_entries, {});
    m_chars = 0;
    m_journal.WriteWWWJournal(entries);
}
