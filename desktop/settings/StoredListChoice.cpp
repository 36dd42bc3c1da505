#include "desktop/settings/StoredListChoice.h"

#include "common/SharedUtilities.h"

#include <QComboBox>

namespace {

// A hand-edited value may be of any length: the box shows its start.
constexpr qsizetype kShownLength = 64;

QString shownInPlace(const QString& stored)
{
    const QString text = withoutControlCharacters(stored);
    return text.size() <= kShownLength ? text : text.left(kShownLength - 1) + u'\u2026';
}

} // namespace

StoredListChoice::StoredListChoice(QComboBox* list)
    : QObject(list)
    , m_list(list)
    , m_ownPlaceholder(list->placeholderText())
{
    // Only the person's choice lets the kept value go (keys and the wheel
    // choose too); the window's own refills do not.
    connect(list, &QComboBox::activated, this, [this] {
        m_kept.reset();
        m_list->setPlaceholderText(m_ownPlaceholder);
    });
}

void StoredListChoice::select(int item, const QString& placeholder)
{
    m_list->setPlaceholderText(placeholder);
    m_list->setCurrentIndex(item >= 0 && item < m_list->count() ? item : -1);
}

void StoredListChoice::showText(const QString& stored, int standIn)
{
    m_kept.reset();
    const int at
        = stored.isEmpty() ? -1 : m_list->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0 || stored.isEmpty()) {
        select(at >= 0 ? at : standIn, m_ownPlaceholder);
        return;
    }
    m_kept = stored;
    select(standIn, standIn < 0 ? shownInPlace(stored) : m_ownPlaceholder);
}

void StoredListChoice::showPosition(const QString& stored, int standIn)
{
    m_kept.reset();
    bool ok = false;
    const int at = stored.trimmed().toInt(&ok);
    if (ok && at >= 0 && at < m_list->count()) {
        select(at, m_ownPlaceholder);
        return;
    }
    if (!stored.isEmpty())
        m_kept = stored;
    select(standIn, m_ownPlaceholder);
}

void StoredListChoice::keep(const QString& stored, int standIn)
{
    m_kept = stored;
    select(standIn, m_ownPlaceholder);
}

QString StoredListChoice::text() const
{
    return m_kept.value_or(m_list->currentText());
}

QString StoredListChoice::position() const
{
    return m_kept.value_or(QString::number(m_list->currentIndex()));
}
