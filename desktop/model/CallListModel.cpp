/*
 * A table model over call list entries: each row keeps its entry, display content precomputed by
 * ContentOfCall and a key from a counter. data maps model columns, counted from 0, onto CallColumn
 * numbers, counted from 1, and serves text, images and the entry's fields through custom roles.
 * Every change recomputes or edits content and announces it with the matching model signals. Keys
 * stay with their row through insertions and removals, so a view can find a row again with
 * rowOfKey.
 */
#include "desktop/model/CallListModel.h"

CallListModel::CallListModel(CallGrid kind, QObject* parent)
    : QAbstractTableModel(parent)
    , m_kind(kind)
{
}

int CallListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int CallListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The count is the last column's number: 13 for the main list, 12 for search results.
    return m_kind == CallGrid::Main ? CallColumn::SortDate : CallColumn::CallerNumber;
}

QVariant CallListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Row& row = m_rows.at(index.row());
    // Model column 3 is CallColumn 4, Caller.
    const qint32 column = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole:
        return row.content.text(column);
    case RecordNumberRole:
        return row.entry.recordNumber;
    case DayFolderRole:
        return row.entry.dayFolder;
    case ImageRole:
        return row.content.image(column);
    case UnreadRole:
        return row.content.unread;
    case NoteExtraHeightRole:
        return row.content.noteExtraHeight;
    case RowKeyRole:
        return row.key;
    default:
        return {};
    }
}

int CallListModel::rowOfKey(qint32 key) const
{
    // A linear search; -1 when no row has the key, as after it was removed or the list was reset.
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).key == key)
            return r;
    }
    return -1;
}

CallListModel::Row CallListModel::makeRow(const CallListEntry& entry)
{
    Row row;
    row.entry = entry;
    row.content = ContentOfCall(entry.record, entry.dayFolder, entry.recordNumber, m_kind);
    row.key = m_nextKey++;
    // A counter that is no longer positive starts again at 1, so no key is 0 or negative.
    if (m_nextKey <= 0)
        m_nextKey = 1;
    return row;
}

void CallListModel::setEntries(const QList<CallListEntry>& entries)
{
    // Every row gets a new key, so keys kept from before the reset are no longer found.
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(entries.size());
    for (const CallListEntry& entry : entries)
        m_rows.append(makeRow(entry));
    endResetModel();
}

void CallListModel::appendEntry(const CallListEntry& entry)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.append(makeRow(entry));
    endInsertRows();
}

void CallListModel::setRecord(int row, const CallRecord& record)
{
    // A row out of range is ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    Row& changed = m_rows[row];
    changed.entry.record = record;
    changed.content = ContentOfCall(record, changed.entry.dayFolder, changed.entry.recordNumber, m_kind);
    // Every column of the row is announced, since any of them may change with the record.
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void CallListModel::removeEntry(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    endRemoveRows();
}

// After a record of dayFolder is removed, the higher numbers of that day move down by one:
// deleting 5 makes 6 and 7 into 5 and 6, while other days stay untouched.
void CallListModel::renumberAfter(const QString& dayFolder, qint32 recordNumber)
{
    int first = -1;
    int last = -1;
    for (int r = 0; r < m_rows.size(); ++r) {
        Row& row = m_rows[r];
        if (row.entry.dayFolder != dayFolder || row.entry.recordNumber <= recordNumber)
            continue;
        --row.entry.recordNumber;
        // Only the Index text follows the new number; the rest of the content stays as it was
        // computed.
        row.content.texts[CallColumn::Index - 1] = QString::number(row.entry.recordNumber);
        if (first < 0)
            first = r;
        last = r;
    }
    // One announcement for the span: a day of many calls renumbers most of them.
    if (first >= 0)
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}

#include "moc_CallListModel.cpp"
