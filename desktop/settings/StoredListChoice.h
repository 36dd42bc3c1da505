#pragma once

#include <QObject>
#include <QString>

#include <optional>

class QComboBox;

// A drop-down list of a settings window that stands for one stored value.
// A value no item holds (a time off the hour, a device that is not there, a
// position past the list's end) is kept as it was stored: the list shows it
// as well as it can, and OK writes it back unchanged unless the person has
// chosen an item of the list since the load.
class StoredListChoice : public QObject {
public:
    // A child of the list. The list's placeholder (shown while no item is
    // selected) is taken as it is now, as the list's own.
    explicit StoredListChoice(QComboBox* list);

    // Selects the item whose text is stored. A text no item holds is kept:
    // the list shows the item standIn or, with -1, no item and the text
    // itself in place of one. An empty text keeps nothing and shows standIn.
    void showText(const QString& stored, int standIn = -1);
    // Selects the item at the stored position (a whole number from 0).
    // Any other text that is not empty is kept; the list shows the item
    // standIn (-1: none). An empty text keeps nothing and shows standIn.
    void showPosition(const QString& stored, int standIn = -1);
    // Keeps the stored text whatever the items hold, the list showing the
    // item standIn (-1: none): a code that stands for an item, as "0" for
    // the first device.
    void keep(const QString& stored, int standIn);

    // What OK stores: the kept value, until the person chooses an item; then
    // the item's text, or its position ("-1" with none selected).
    QString text() const;
    QString position() const;
    bool keepsStored() const { return m_kept.has_value(); }

private:
    void select(int item, const QString& placeholder);

    QComboBox* m_list;
    QString m_ownPlaceholder;
    std::optional<QString> m_kept;
};
