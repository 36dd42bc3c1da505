/*
 * Holds a table of cells for a Qt view: rows of per-column GridCell values, a parallel list of
 * stored row heights, and a shared image list that cells and headers index into. Views read cells
 * through custom roles, which the grid's delegate paints from. addColumn and setCell give each row
 * one cell per column. A row is added by setting a cell one past the last row, and sortBy reorders
 * rows, heights and persistent indexes together inside one layout change.
 */
#include "platform/grid/GridModel.h"

#include "common/DateTimeText.h"

#include <QColor>
#include <QIcon>

#include <algorithm>
#include <numeric>

namespace {

// 0x00BBGGRR as the stored layouts give colours.
QColor colourOf(qint32 value)
{
    // For example 0x00336699 gives red 0x99, green 0x66 and blue 0x33; the top byte is dropped.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// Negative, zero or positive as a sorts before, with or after b.
// Sort type 200 goes by keys read once per row (GridModel::sortBy).
int compareCells(const GridCell& a, const GridCell& b, qint32 sortType)
{
    // Icon indexes compare as numbers, and the pair of comparisons gives -1, 0 or 1 without the
    // overflow a subtraction could have. Every other sort type compares text without regard to
    // case.
    if (sortType == GridSort::Icon)
        return (a.icon > b.icon) - (a.icon < b.icon);
    return a.text.compare(b.text, Qt::CaseInsensitive);
}

} // namespace

GridModel::GridModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int GridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_columns.size())
        return {};
    const GridCell& c = m_rows.at(index.row()).at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return c.text;
    case Qt::FontRole:
        // A cell without its own font yields no value, so the view's font is used.
        return c.font ? QVariant(*c.font) : QVariant();
    case FlagsRole:
        return c.textFlags;
    case IconRole:
        return c.icon;
    case IndentRole:
        return c.indent;
    case BackRole:
        // A negative colour means none, and the delegate falls back to the palette; colourOf is
        // only reached for values of 0 or above.
        return c.backColor < 0 ? QVariant() : QVariant(colourOf(c.backColor));
    case ForeRole:
        return c.foreColor < 0 ? QVariant() : QVariant(colourOf(c.foreColor));
    default:
        return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    const GridColumn& c = m_columns.at(section);
    switch (role) {
    case Qt::DisplayRole:
        return c.header;
    case Qt::DecorationRole:
        // Only an image meant to stand before the text is handed to the style. An image on the
        // right is drawn by the grid's header, and an index outside the image list gives none.
        return !c.headerIconRight && c.headerIcon >= 0 && c.headerIcon < m_images.size()
            ? QVariant(QIcon(m_images.at(c.headerIcon)))
            : QVariant();
    case Qt::TextAlignmentRole:
        // Right wins over Center when both bits are set; neither bit gives left.
        return int(Qt::AlignVCenter
            | ((c.headerAlignment & GridText::Right)         ? Qt::AlignRight
                    : (c.headerAlignment & GridText::Center) ? Qt::AlignHCenter
                                                             : Qt::AlignLeft));
    default:
        return {};
    }
}

void GridModel::setImages(const QList<QPixmap>& images)
{
    m_images = images;
    // Cells hold image indexes, so every cell may change its look. With no rows there is no valid
    // range to report.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QPixmap GridModel::image(qint32 index) const
{
    // An out-of-range index gives a null pixmap, which painters treat as no image.
    return index >= 0 && index < m_images.size() ? m_images.at(index) : QPixmap();
}

void GridModel::addColumn(const GridColumn& column)
{
    const int at = columnCount();
    beginInsertColumns({}, at, at);
    m_columns.append(column);
    // Each existing row gains an empty cell so it keeps one cell per column.
    for (QList<GridCell>& row : m_rows)
        row.append(GridCell{});
    endInsertColumns();
}

bool GridModel::setCell(int row, int column, GridCell cell)
{
    // row may equal the row count, which appends one row. A row further past the end, or a bad
    // column, is refused with false.
    if (row < 0 || row > m_rows.size() || column < 0 || column >= m_columns.size())
        return false;
    if (row == m_rows.size()) {
        beginInsertRows({}, row, row);
        // The new row's other cells start empty and its stored height is 0, which the grid reads
        // as its default height. The cell is set before endInsertRows so views first see the row
        // already filled.
        m_rows.append(QList<GridCell>(m_columns.size()));
        m_heights.append(0);
        m_rows[row][column] = std::move(cell);
        endInsertRows();
        return true;
    }
    m_rows[row][column] = std::move(cell);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at);
    return true;
}

void GridModel::clearRows()
{
    beginResetModel();
    // Columns stay; only rows and their heights go.
    m_rows.clear();
    m_heights.clear();
    endResetModel();
}

void GridModel::removeRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    m_heights.removeAt(row);
    endRemoveRows();
}

void GridModel::sortBy(int column, qint32 order, qint32 sortType)
{
    // With fewer than two rows there is nothing to reorder.
    if (column < 0 || column >= m_columns.size() || m_rows.size() < 2)
        return;
    // Date texts are read once per row, not once per comparison; texts that
    // name no time sort before every time, among themselves as text.
    QList<int> order_(m_rows.size());
    // order_ starts as 0, 1, 2, ... and becomes the permutation in which order_[i] is the old row
    // that ends up at position i.
    std::iota(order_.begin(), order_.end(), 0);
    // Descending flips the comparison itself instead of reversing the result, so stable_sort still
    // keeps tied rows in their previous order.
    const bool descending = order == GridSort::Descending;
    if (sortType == GridSort::DateTime) {
        QList<std::optional<QDateTime>> keys(m_rows.size());
        for (int r = 0; r < m_rows.size(); ++r)
            keys[r] = DateTimeText::parseDateAndTime(m_rows.at(r).at(column).text);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const auto& x = keys.at(a);
            const auto& y = keys.at(b);
            int c = 0;
            // For example, sorting ascending over an unparsed "garbage" and a parsed date: x is
            // empty and y is set, giving -1, so the text without a time goes first; descending
            // puts it last.
            if (x && y)
                c = (*x > *y) - (*x < *y);
            else if (x || y)
                c = x ? 1 : -1;
            else
                c = m_rows.at(a).at(column).text.compare(m_rows.at(b).at(column).text, Qt::CaseInsensitive);
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const int c = compareCells(m_rows.at(a).at(column), m_rows.at(b).at(column), sortType);
            return descending ? c > 0 : c < 0;
        });
    }

    // Rows move but their count stays, so views keep their state through a layout change instead
    // of a reset.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    QList<int> newRowOf(m_rows.size());
    QList<QList<GridCell>> rows;
    QList<qint32> heights;
    rows.reserve(m_rows.size());
    heights.reserve(m_rows.size());
    for (int i = 0; i < order_.size(); ++i) {
        // newRowOf is the inverse permutation, from old row to new row, and is used below to move
        // persistent indexes.
        newRowOf[order_.at(i)] = i;
        // Each old row appears once in order_, so no row of m_rows is read after being moved out.
        rows.append(std::move(m_rows[order_.at(i)]));
        heights.append(m_heights.at(order_.at(i)));
    }
    m_rows = std::move(rows);
    m_heights = std::move(heights);
    // The persistent indexes still carry their old row numbers here, since they are only changed
    // below.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newRowOf.at(i.row()), i.column()));
    changePersistentIndexList(before, after);
    // The grid listens for layoutChanged and resizes row sections to the heights that moved with
    // their rows.
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

#include "moc_GridModel.cpp"
