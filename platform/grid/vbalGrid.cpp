/*
 * Wraps a QTableView in a 1-based row and column API over GridModel. Each call becomes a 0-based
 * model call, and out-of-range positions are ignored or read as defaults. CellPainter paints cells
 * in a top band of each row, as tall as the default row height. One column may be marked as row
 * text: it is hidden as a column, and paintEvent draws it across the rest of taller rows. Row
 * heights live in the model so they follow rows through sorting; layoutChanged and
 * SetDefaultRowHeight both push them into the vertical header. Mouse events become signals
 * carrying button and modifier bit codes and positions in twips.
 */
#include "platform/grid/vbalGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// A twip is 1/1440 inch, so at 96 logical dpi one pixel is 15 twips.
constexpr double kTwipsPerInch = 1440.0;
constexpr int kIconSize = 16;
constexpr int kTextMargin = 3;

// Right is checked first, so Right together with Center aligns right; text is always centred
// vertically.
int qtAlignment(qint32 flags)
{
    const int horizontal = (flags & GridText::Right) ? Qt::AlignRight
        : (flags & GridText::Center)                 ? Qt::AlignHCenter
                                                     : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}

// Draws one cell in the top band of its row (DefaultRowHeight high); the rest
// of a taller row belongs to the row text the grid draws afterwards.
class CellPainter : public QStyledItemDelegate {
public:
    // Both references are kept rather than copied. The delegate reads the grid's current default
    // row height at each paint, so SetDefaultRowHeight needs no new delegate.
    CellPainter(const GridModel& model, const qint32& bandHeight, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_model(model)
        , m_bandHeight(bandHeight)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        const QVariant back = index.data(GridModel::BackRole);
        // The selection colour wins over the cell's own background. The fill covers the whole row
        // height; the band only limits the icon and text.
        if (selected)
            painter->fillRect(option.rect, option.palette.brush(QPalette::Highlight));
        else if (back.isValid())
            painter->fillRect(option.rect, back.value<QColor>());

        QRect band = option.rect;
        // The band is never taller than the row: a 60 px row with a 20 px default gets a 20 px
        // band.
        band.setHeight(qMin(option.rect.height(), m_bandHeight));
        // The indent adds to the left margin, in pixels.
        band.adjust(kTextMargin + index.data(GridModel::IndentRole).toInt(), 0, -kTextMargin, 0);
        const QPixmap icon = m_model.image(index.data(GridModel::IconRole).toInt());
        // An icon index outside the image list gives a null pixmap, and the text then starts at
        // the margin.
        if (!icon.isNull()) {
            const QRect at(band.left(), band.top() + (band.height() - kIconSize) / 2, kIconSize, kIconSize);
            painter->drawPixmap(at, icon);
            band.setLeft(at.right() + kTextMargin);
        }
        const QString text = index.data(Qt::DisplayRole).toString();
        if (!text.isEmpty()) {
            const QVariant font = index.data(Qt::FontRole);
            painter->setFont(font.isValid() ? font.value<QFont>() : option.font);
            const QVariant fore = index.data(GridModel::ForeRole);
            painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                    : fore.isValid() ? fore.value<QColor>()
                                     : option.palette.color(QPalette::Text));
            const qint32 flags = index.data(GridModel::FlagsRole).toInt();
            // Wrapped text always sits at the top left of the band and ignores the alignment bits.
            if (flags & GridText::WordBreak) {
                painter->drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
            } else {
                // Either ellipsis flag elides the text at its right end to fit the band width.
                const QString shown = (flags & (GridText::WordEllipsis | GridText::EndEllipsis))
                    ? painter->fontMetrics().elidedText(text, Qt::ElideRight, band.width())
                    : text;
                painter->drawText(band, qtAlignment(flags) | Qt::TextSingleLine, shown);
            }
        }
        painter->restore();
    }

private:
    const GridModel& m_model;
    const qint32& m_bandHeight;
};

// Draws a header image that stands after the text (a sort arrow) itself: the
// style puts every header image before the text.
class GridHeader : public QHeaderView {
public:
    // The header keeps a reference to the model, so it reads the header icon settings at each
    // paint.
    GridHeader(const GridModel& model, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
        , m_model(model)
    {
    }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override
    {
        // The base class first paints the section, its text and any image on the left; the right
        // image is then drawn on top.
        QHeaderView::paintSection(painter, rect, section);
        if (section < 0 || section >= m_model.columnCount() || !m_model.column(section).headerIconRight)
            return;
        const QPixmap icon = m_model.image(m_model.column(section).headerIcon);
        if (icon.isNull())
            return;
        const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
        const int text = fontMetrics().horizontalAdvance(m_model.column(section).header);
        // room is the largest offset that keeps the image inside the section. For example, width
        // 100, margin 4 and text 80 px give room 76 and offset min(88, 76) = 76.
        const int room = qMax(0, rect.width() - kIconSize - 2 * margin);
        const int offset = qMin(2 * margin + text, room);
        // The style draws header texts from the section's left edge either
        // way round, so the image follows the text there too.
        const int x = rect.left() + offset;
        painter->save();
        // The clip keeps the image out of the next section when the section is narrower than the
        // image.
        painter->setClipRect(rect);
        painter->drawPixmap(
            QRect(x, rect.top() + (rect.height() - kIconSize) / 2, kIconSize, kIconSize), icon);
        painter->restore();
    }

private:
    const GridModel& m_model;
};

// Bit codes: left 1, right 2, middle 4; any other button gives 0.
qint32 buttonCode(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// The bits combine, so Shift with Ctrl gives 3 and all three give 7.
qint32 shiftCode(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? 1 : 0) | ((modifiers & Qt::ControlModifier) ? 2 : 0)
        | ((modifiers & Qt::AltModifier) ? 4 : 0);
}

} // namespace

// --- GridCellRef ---

GridCellRef::GridCellRef(vbalGrid& grid, qint32 row, qint32 column)
    : m_grid(grid)
    , m_row(row)
    , m_column(column)
{
}

// Each accessor passes its fixed 1-based row and column to the grid, so a reference that is out of
// range reads defaults and its writes do nothing.
QString GridCellRef::Text() const
{
    return m_grid.CellText(m_row, m_column);
}

void GridCellRef::SetText(const QString& text)
{
    m_grid.SetCellText(m_row, m_column, text);
}

qint32 GridCellRef::Icon() const
{
    return m_grid.CellIcon(m_row, m_column);
}

void GridCellRef::SetIcon(qint32 icon)
{
    m_grid.SetCellIcon(m_row, m_column, icon);
}

QFont GridCellRef::Font() const
{
    return m_grid.CellFont(m_row, m_column);
}

bool GridCellRef::Selected() const
{
    return m_grid.CellSelected(m_row, m_column);
}

// --- vbalGrid ---

vbalGrid::vbalGrid(QWidget* parent)
    : QTableView(parent)
{
    setModel(&m_model);
    // The header and the delegate are parented to the grid and hold references to m_model and
    // m_defaultRowHeight.
    setHorizontalHeader(new GridHeader(m_model, this));
    horizontalHeader()->setSectionsClickable(true);
    setItemDelegate(new CellPainter(m_model, m_defaultRowHeight, this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setIconSize(QSize(kIconSize, kIconSize));
    verticalHeader()->hide();
    // Fixed sections with a minimum of 1 let SetRowHeight set any height from 1 px up, and the
    // user cannot resize rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    // Rows whose stored height is 0 follow this default.
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // Sections are 0-based; ColumnClick reports them 1-based.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { emit ColumnClick(section + 1); });
    // After sortBy moves rows, their stored heights are applied to the sections now at those
    // positions.
    connect(&m_model, &QAbstractItemModel::layoutChanged, this, &vbalGrid::applyRowHeights);
}

// The unnamed parameters are accepted and ignored.
void vbalGrid::AddColumn(const QString& key, const QString& header, qint32 headerAlignment, qint32 headerIcon,
    qint32 width, bool visible, bool, const QString&, bool, const QString&, bool rowText, qint32 sortType)
{
    GridColumn column;
    column.key = key;
    column.header = header;
    column.headerAlignment = headerAlignment;
    column.headerIcon = headerIcon;
    // A width of 0 or less keeps the GridColumn default width.
    if (width > 0)
        column.width = width;
    column.visible = visible;
    column.rowText = rowText;
    column.sortType = sortType;
    m_model.addColumn(column);
    const int section = m_model.columnCount() - 1;
    setColumnWidth(section, column.width);
    // The row-text column is drawn under the cells, never as a column.
    setColumnHidden(section, !visible || rowText);
}

void vbalGrid::SetCell(qint32 row, qint32 column, const QString& text, qint32 textFlags, qint32 icon,
    qint32 backColor, qint32 foreColor, const std::optional<QFont>& font, qint32 indent, qint32 extraIcon,
    qint32 itemData)
{
    GridCell cell;
    cell.text = text;
    cell.textFlags = textFlags;
    cell.icon = icon;
    cell.backColor = backColor;
    cell.foreColor = foreColor;
    if (font)
        cell.font = QFont(*font); // its state now, not the caller's object
    cell.indent = indent;
    cell.extraIcon = extraIcon;
    cell.itemData = itemData;
    // Positions are 1-based. Row Rows()+1 appends a row; any other out-of-range position is
    // dropped without a report.
    m_model.setCell(row - 1, column - 1, std::move(cell));
}

bool vbalGrid::validCell(qint32 row, qint32 column) const
{
    // Every cell accessor checks this first, so out-of-range reads give defaults and writes do
    // nothing.
    return row >= 1 && row <= Rows() && column >= 1 && column <= Columns();
}

QString vbalGrid::CellText(qint32 row, qint32 column) const
{
    return validCell(row, column) ? m_model.cell(row - 1, column - 1).text : QString();
}

void vbalGrid::SetCellText(qint32 row, qint32 column, const QString& text)
{
    if (validCell(row, column))
        m_model.changeCell(row - 1, column - 1, [&](GridCell& c) { c.text = text; });
}

qint32 vbalGrid::CellIcon(qint32 row, qint32 column) const
{
    return validCell(row, column) ? m_model.cell(row - 1, column - 1).icon : -1;
}

void vbalGrid::SetCellIcon(qint32 row, qint32 column, qint32 icon)
{
    if (validCell(row, column))
        m_model.changeCell(row - 1, column - 1, [&](GridCell& c) { c.icon = icon; });
}

QFont vbalGrid::CellFont(qint32 row, qint32 column) const
{
    // A position out of range, or a cell with no font of its own, gives the grid's font.
    if (!validCell(row, column))
        return font();
    const std::optional<QFont>& f = m_model.cell(row - 1, column - 1).font;
    return f ? *f : font();
}

void vbalGrid::SetCellFont(qint32 row, qint32 column, const QFont& cellFont)
{
    if (validCell(row, column))
        m_model.changeCell(row - 1, column - 1, [&](GridCell& c) { c.font = QFont(cellFont); });
}

qint32 vbalGrid::CellItemData(qint32 row, qint32 column) const
{
    return validCell(row, column) ? m_model.cell(row - 1, column - 1).itemData : 0;
}

void vbalGrid::SetCellItemData(qint32 row, qint32 column, qint32 itemData)
{
    if (validCell(row, column))
        m_model.changeCell(row - 1, column - 1, [&](GridCell& c) { c.itemData = itemData; });
}

qint32 vbalGrid::CellForeColor(qint32 row, qint32 column) const
{
    return validCell(row, column) ? m_model.cell(row - 1, column - 1).foreColor : -1;
}

qint32 vbalGrid::CellTextFlags(qint32 row, qint32 column) const
{
    return validCell(row, column) ? m_model.cell(row - 1, column - 1).textFlags : 0;
}

bool vbalGrid::CellSelected(qint32 row, qint32 column) const
{
    // Selection is by whole rows, so the column only has to be in range.
    return validCell(row, column) && selectionModel()->isRowSelected(row - 1, {});
}

qint32 vbalGrid::CellTextHeight(qint32 row, qint32 column) const
{
    if (!validCell(row, column))
        return 0;
    const GridCell& c = m_model.cell(row - 1, column - 1);
    const QFontMetrics metrics(CellFont(row, column));
    // A cell without word break, or an empty one, is one line of its font.
    if (!(c.textFlags & GridText::WordBreak) || c.text.isEmpty())
        return metrics.height();
    // Wrapping uses the width stored in the column, less both margins and at least 1 px. The box
    // 1<<20 px tall leaves the height effectively unbounded.
    const int width = qMax(1, m_model.column(column - 1).width - 2 * kTextMargin);
    return metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, c.text).height();
}

void vbalGrid::Clear()
{
    m_model.clearRows();
}

void vbalGrid::RemoveRow(qint32 row)
{
    // The model ignores a row that is out of range.
    m_model.removeRow(row - 1);
}

qint32 vbalGrid::Rows() const
{
    return m_model.rowCount();
}

qint32 vbalGrid::Columns() const
{
    return m_model.columnCount();
}

qint32 vbalGrid::RowHeight(qint32 row) const
{
    if (row < 1 || row > Rows())
        return 0;
    const qint32 height = m_model.rowHeight(row - 1);
    // A stored 0 means the row follows the default height.
    return height > 0 ? height : m_defaultRowHeight;
}

void vbalGrid::SetRowHeight(qint32 row, qint32 height)
{
    if (row < 1 || row > Rows())
        return;
    // A height of zero or less stores 0, so the row goes back to following the default.
    m_model.setRowHeight(row - 1, height > 0 ? height : 0);
    setRowHeight(row - 1, RowHeight(row));
}

void vbalGrid::SetDefaultRowHeight(qint32 height)
{
    // Heights below 1 are raised to 1.
    m_defaultRowHeight = qMax(1, height);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    applyRowHeights();
}

void vbalGrid::applyRowHeights()
{
    QHeaderView* header = verticalHeader();
    for (qint32 r = 1; r <= Rows(); ++r) {
        const qint32 height = RowHeight(r);
        // Only sections whose size differs from RowHeight are resized, which avoids needless
        // relayout for each row.
        if (header->sectionSize(r - 1) != height)
            header->resizeSection(r - 1, height);
    }
}

qint32 vbalGrid::SelectedRow() const
{
    const QModelIndex current = currentIndex();
    // The row comes from the current index, not from the selection; 0 means there is none.
    return current.isValid() ? current.row() + 1 : 0;
}

void vbalGrid::SetSelectedRow(qint32 row)
{
    // Any row outside 1..Rows(), such as 0, clears both the selection and the current cell.
    if (row < 1 || row > Rows()) {
        selectionModel()->clearSelection();
        selectionModel()->clearCurrentIndex();
        return;
    }
    // The current column is kept, so moving to another row does not reset it.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    selectionModel()->setCurrentIndex(
        m_model.index(row - 1, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(m_model.index(row - 1, column));
}

qint32 vbalGrid::SelectedColumn() const
{
    return currentIndex().isValid() ? currentIndex().column() + 1 : 0;
}

void vbalGrid::SetSelectedColumn(qint32 column)
{
    // Without a current cell there is no row to move along, so nothing happens.
    if (column < 1 || column > Columns() || !currentIndex().isValid())
        return;
    selectionModel()->setCurrentIndex(
        m_model.index(currentIndex().row(), column - 1), QItemSelectionModel::NoUpdate);
}

qint32 vbalGrid::SelectedCount() const
{
    return qint32(selectionModel()->selectedRows().size());
}

void vbalGrid::SelectRow(qint32 row, bool selected)
{
    if (row < 1 || row > Rows())
        return;
    // The Rows flag widens the change from column 0 to the whole row, and other selected rows stay
    // as they are.
    selectionModel()->select(m_model.index(row - 1, 0),
        (selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void vbalGrid::Sort()
{
    // Criteria columns are 1-based; 0 or less means no sort column is set.
    if (m_criteria.column < 1)
        return;
    m_model.sortBy(m_criteria.column - 1, m_criteria.order, m_criteria.sortType);
}

qint32 vbalGrid::ColumnSortType(qint32 column) const
{
    return column >= 1 && column <= Columns() ? m_model.column(column - 1).sortType : 0;
}

QString vbalGrid::ColumnHeader(qint32 column) const
{
    return column >= 1 && column <= Columns() ? m_model.column(column - 1).header : QString();
}

qint32 vbalGrid::ColumnIcon(qint32 column) const
{
    return column >= 1 && column <= Columns() ? m_model.column(column - 1).headerIcon : -1;
}

void vbalGrid::SetColumnIcon(qint32 column, qint32 icon)
{
    if (column >= 1 && column <= Columns())
        m_model.changeHeader(column - 1, [&](GridColumn& c) { c.headerIcon = icon; });
}

bool vbalGrid::ColumnIconOnRight(qint32 column) const
{
    return column >= 1 && column <= Columns() && m_model.column(column - 1).headerIconRight;
}

void vbalGrid::SetColumnIconOnRight(qint32 column, bool onRight)
{
    if (column >= 1 && column <= Columns())
        m_model.changeHeader(column - 1, [&](GridColumn& c) { c.headerIconRight = onRight; });
}

QString vbalGrid::ColumnTag(qint32 column) const
{
    return column >= 1 && column <= Columns() ? m_model.column(column - 1).tag : QString();
}

void vbalGrid::SetColumnTag(qint32 column, const QString& tag)
{
    // The tag is never shown, so it is written without any change signal.
    if (column >= 1 && column <= Columns())
        m_model.column(column - 1).tag = tag;
}

QString vbalGrid::ColumnKey(qint32 column) const
{
    return column >= 1 && column <= Columns() ? m_model.column(column - 1).key : QString();
}

bool vbalGrid::ColumnVisible(qint32 column) const
{
    return column >= 1 && column <= Columns() && m_model.column(column - 1).visible;
}

void vbalGrid::SetRedraw(bool on)
{
    // Asking for the current state does nothing, so RedrawOn fires only when redraw turns back on.
    if (on == m_redraw)
        return;
    m_redraw = on;
    setUpdatesEnabled(on);
    if (on) {
        // Updates were held while redraw was off, so the whole viewport is repainted once.
        viewport()->update();
        emit RedrawOn(0);
    }
}

void vbalGrid::SetImageList(const QList<QPixmap>& images)
{
    m_model.setImages(images);
}

void vbalGrid::SetBorderStyle(qint32 style)
{
    // Style 1 gives a framed panel; any other value gives no frame.
    setFrameShape(style == 1 ? QFrame::StyledPanel : QFrame::NoFrame);
}

double vbalGrid::twipsPerPixelX() const
{
    return kTwipsPerInch / logicalDpiX();
}

double vbalGrid::twipsPerPixelY() const
{
    return kTwipsPerInch / logicalDpiY();
}

int vbalGrid::rowTextColumn() const
{
    // The first column flagged rowText is used, and -1 means there is none.
    for (int c = 0; c < m_model.columnCount(); ++c) {
        if (m_model.column(c).rowText)
            return c;
    }
    return -1;
}

void vbalGrid::mousePressEvent(QMouseEvent* event)
{
    // These are taken before the base handler moves the current cell, so the release can tell
    // whether the click changed column.
    m_pressRow = currentIndex().isValid() ? currentIndex().row() + 1 : 0;
    m_pressColumn = SelectedColumn();
    QTableView::mousePressEvent(event);
    // The event position is in viewport coordinates and is mapped into the grid's own before
    // conversion; 10 px at 96 dpi becomes 150 twips.
    const QPointF at = viewport()->mapTo(this, event->position());
    emit MouseDown(buttonCode(event->button()), shiftCode(event->modifiers()),
        float(at.x() * twipsPerPixelX()), float(at.y() * twipsPerPixelY()));
}

void vbalGrid::mouseReleaseEvent(QMouseEvent* event)
{
    QTableView::mouseReleaseEvent(event);
    const QPointF at = viewport()->mapTo(this, event->position());
    // The click has made the clicked cell current: MouseUp reads its column,
    // and only then is the move of the current column announced.
    emit MouseUp(buttonCode(event->button()), shiftCode(event->modifiers()), float(at.x() * twipsPerPixelX()),
        float(at.y() * twipsPerPixelY()));
    if (SelectedColumn() != m_pressColumn)
        emit ColumnSelect(SelectedRow(), SelectedColumn(), m_pressRow, m_pressColumn, 0);
}

void vbalGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // Hit-testing uses the viewport position directly, as indexAt expects; a double click that
    // hits no cell emits nothing.
    const QModelIndex at = indexAt(event->position().toPoint());
    if (at.isValid())
        emit DblClick(at.row() + 1, at.column() + 1);
}

void vbalGrid::paintEvent(QPaintEvent* event)
{
    // Cells are drawn first, and row text then goes into the space below their bands.
    QTableView::paintEvent(event);
    const int textColumn = rowTextColumn();
    if (textColumn < 0 || Rows() == 0)
        return;
    QPainter painter(viewport());
    const QRect area = viewport()->rect();
    // rowAt gives -1 below the last row, so last falls back to the final row; first is kept at 0
    // or above.
    const int first = qMax(0, rowAt(area.top()));
    int last = rowAt(area.bottom());
    if (last < 0)
        last = Rows() - 1;
    for (int r = first; r <= last; ++r) {
        const GridCell& c = m_model.cell(r, textColumn);
        const int height = rowHeight(r);
        // Rows no taller than the default band have no room for row text.
        if (c.text.isEmpty() || height <= m_defaultRowHeight)
            continue;
        // The text spans the viewport's width, not one column, from the band's bottom to the row's
        // bottom; a 60 px row with a 20 px default gets a 40 px area.
        const QRect band(kTextMargin, rowViewportPosition(r) + m_defaultRowHeight,
            area.width() - 2 * kTextMargin, height - m_defaultRowHeight);
        const bool selected = selectionModel()->isRowSelected(r, {});
        painter.setFont(c.font ? *c.font : font());
        // The same colour rule as for cells applies: the selection text colour first, then the
        // cell's 0x00BBGGRR colour, and the palette's text colour when that colour is negative.
        painter.setPen(selected ? palette().color(QPalette::HighlightedText)
                : c.foreColor < 0
                ? palette().color(QPalette::Text)
                : QColor(c.foreColor & 0xFF, (c.foreColor >> 8) & 0xFF, (c.foreColor >> 16) & 0xFF));
        painter.drawText(band, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, c.text);
    }
}

#include "moc_vbalGrid.cpp"
