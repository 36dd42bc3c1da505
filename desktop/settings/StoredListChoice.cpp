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
        m_kept.release();
        m_list->setPlaceholderText(m_ownPlaceholder);
    });
}

void StoredListChoice::select(int item, const QString& placeholder)
{
    m_list->setPlaceholderText(placeholder);
    m_list->setCurrentIndex(item >= 0 && item < m_list->count() ? item : -1);
}

void StoredListChoice::showText(const std::optional<QString>& stored, int standIn)
{
    m_kept.release();
    const int at = stored && !stored->isEmpty()
        ? m_list->findText(*stored, Qt::MatchExactly | Qt::MatchCaseSensitive)
        : -1;
    if (at >= 0) {
        select(at, m_ownPlaceholder);
        return;
    }
    m_kept.keep(stored);
    const bool inPlace = standIn < 0 && stored && !stored->isEmpty();
    select(standIn, inPlace ? shownInPlace(*stored) : m_ownPlaceholder);
}

void StoredListChoice::showPosition(const std::optional<QString>& stored, int standIn)
{
    m_kept.release();
    bool ok = false;
    const int at = stored ? stored->toInt(&ok) : -1;
    // Only as the list writes it: "01" or " 1" may mean another thing to
    // another reader.
    if (ok && at >= 0 && at < m_list->count() && *stored == QString::number(at)) {
        select(at, m_ownPlaceholder);
        return;
    }
    m_kept.keep(stored);
    select(standIn, m_ownPlaceholder);
}

void StoredListChoice::keep(const std::optional<QString>& stored, int standIn)
{
    m_kept.keep(stored);
    select(standIn, m_ownPlaceholder);
}

std::optional<QString> StoredListChoice::storedText() const
{
    return m_kept.orShown(m_list->currentText());
}

std::optional<QString> StoredListChoice::storedPosition() const
{
    return m_kept.orShown(QString::number(m_list->currentIndex()));
}

QString StoredListChoice::text() const
{
    return m_kept.held() ? m_kept.text() : m_list->currentText();
}
