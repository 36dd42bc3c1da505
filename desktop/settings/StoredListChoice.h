#pragma once

#include "desktop/settings/KeptValue.h"

#include <QObject>
#include <QString>

#include <optional>

class QComboBox;

// A drop-down list of a settings window that stands for one stored value.
// The list shows an item for the value only when the value is exactly that
// item's stored text; any other value (a time off the hour, a device that
// is not there, a position past the list's end or written otherwise, as
// "01", an empty or a missing value) is kept as it was stored: the list shows
// it as well as it can, and OK writes it back unchanged unless the person has
// chosen an item of the list since the load.
class StoredListChoice : public QObject {
public:
    // A child of the list. The list's placeholder (shown while no item is
    // selected) is taken as it is now, as the list's own.
    explicit StoredListChoice(QComboBox* list);

    // stored: nullopt when the value is missing.
    // Selects the item whose text is stored. Any other value is kept: the
    // list shows the item standIn or, with -1, no item and the value itself
    // in place of one (nothing for an empty value).
    void showText(const std::optional<QString>& stored, int standIn = -1);
    // Selects the item at the stored position, written as the list writes it
    // ("0", "1", ...). Any other value is kept; the list shows the item
    // standIn (-1: none).
    void showPosition(const std::optional<QString>& stored, int standIn = -1);
    // Keeps the stored value whatever the items hold, the list showing the
    // item standIn (-1: none): a code that stands for an item, as "0" for
    // the first device.
    void keep(const std::optional<QString>& stored, int standIn);

    // What OK stores (nullopt: nothing, a missing value stays missing): the
    // kept value, until the person chooses an item; then the item's text, or
    // its position ("-1" with none selected).
    std::optional<QString> storedText() const;
    std::optional<QString> storedPosition() const;
    // The value as the programs read it now: a missing one reads as empty.
    QString text() const;
    bool keepsStored() const { return m_kept.held(); }

private:
    void select(int item, const QString& placeholder);

    QComboBox* m_list;
    QString m_ownPlaceholder;
    KeptValue m_kept;
};
