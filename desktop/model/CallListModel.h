#pragma once

#include "common/CallRecord.h"
#include "desktop/model/CallRowContent.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>

// One call of a list: the record as read and where it is stored.
struct CallListEntry {
    CallRecord record;
    QString dayFolder; // "\Data\Log\yyyy\MM\dd\"
    qint32 recordNumber = 0; // from 1, in the day file
};

// The calls a call list shows, one row each, in the order they were read
// (a view sorts them as it likes). Columns are the call row's, from 0 here;
// the display text is what the grid shows, and the record number and the day
// folder are data of their own, so nobody reads them back from a cell. The
// call store (mdlCallStore) fills and changes it; views follow its signals.
class CallListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        RecordNumberRole = Qt::UserRole + 1, // qint32
        DayFolderRole, // QString
        ImageRole, // qint32 position in the call images, -1 none (columns 1 to 3)
        UnreadRole, // bool: shown bold
        NoteExtraHeightRole, // qint32 pixels below the row for its note, 0 none
        RowKeyRole, // qint32 that names the row for as long as it is in the list
    };

    explicit CallListModel(CallGrid kind = CallGrid::Main, QObject* parent = nullptr);

    CallGrid kind() const { return m_kind; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    const CallListEntry& entry(int row) const { return m_rows.at(row).entry; }
    const CallRowContent& content(int row) const { return m_rows.at(row).content; }
    qint32 recordNumber(int row) const { return entry(row).recordNumber; }
    const QString& dayFolder(int row) const { return entry(row).dayFolder; }
    qint32 rowKey(int row) const { return m_rows.at(row).key; }
    // The row of a key; -1 when that row has left the list.
    int rowOfKey(qint32 key) const;

    // The whole list anew.
    void setEntries(const QList<CallListEntry>& entries);
    void appendEntry(const CallListEntry& entry);
    // The row's record as now stored (its flag, read mark or note changed).
    void setRecord(int row, const CallRecord& record);
    void removeEntry(int row);
    // After records of dayFolder above recordNumber moved down by one: the
    // rows of that day above it follow.
    void renumberAfter(const QString& dayFolder, qint32 recordNumber);

signals:
    // Long steps of the call store on this list (a load, a deletion): maximum
    // steps, then each step done, then the end.
    void progressStarted(qint32 maximum);
    void progressStep(qint32 value);
    void progressEnded();

private:
    struct Row {
        CallListEntry entry;
        CallRowContent content;
        qint32 key = 0;
    };
    Row makeRow(const CallListEntry& entry);

    CallGrid m_kind;
    QList<Row> m_rows;
    qint32 m_nextKey = 1;
};
