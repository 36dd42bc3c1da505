/*
 * Keeps a vbalGrid in step with a CallListModel. The view fills every row when built and on each
 * reset, appends inserted rows at the grid's end, removes rows just before the model drops them,
 * and refills changed rows. Each grid row carries the model's row key as the item data of its
 * index column, and rows are matched by that key rather than by position, because the grid sorts
 * itself. The free functions find or create the view that is a child of a grid, turn a grid row
 * back into a call, and run deletions with the main window's progress bar connected only for their
 * length.
 */
#include "desktop/foundation/CallGridView.h"

#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/Translation.h"
#include "desktop/model/mdlCallStore.h"
#include "platform/grid/vbalGrid.h"

#include <QHash>

namespace {

// After rows were removed: the current row is selected again, else row 1;
// an empty list shows its picture and disables the edit menu. The status bar
// counts the rows.
void settleSelection(vbalGrid& grid, MainWindowSurfaces& window)
{
    if (grid.SelectedRow() >= 1) {
        grid.SetSelectedRow(grid.SelectedRow());
    } else if (grid.Rows() > 0) {
        grid.SetSelectedRow(1);
    } else {
        window.SetNoItemsVisible(true);
        window.MakeEditMenuEna(false);
    }
    // Status panel 2 gets the row count followed by text 19, also for an empty list, where the
    // count is 0.
    window.SetPanelText(2, QString::number(grid.Rows()) + u' ' + g_sTrans(19));
}

} // namespace

CallGridView::CallGridView(vbalGrid& grid, CallListModel& model)
    : QObject(&grid)
    , m_grid(grid)
    , m_model(model)
{
    // A reset drops every grid row and refills from model row 0 on.
    connect(&m_model, &QAbstractItemModel::modelReset, this, &CallGridView::fillAll);
    connect(
        &m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
            // Inserted rows always go to the grid's end, whatever the grid's sort: two rows
            // inserted into a grid of 10 become grid rows 11 and 12.
            for (int r = first; r <= last; ++r)
                fillRow(m_grid.Rows() + 1, r);
        });
    // Handled before the rows leave the model, while rowKey still answers for them; a model row
    // with no grid row (gridRow gives 0) is skipped.
    connect(&m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
        [this](const QModelIndex&, int first, int last) {
            for (int r = first; r <= last; ++r) {
                if (const qint32 row = gridRow(r))
                    m_grid.RemoveRow(row);
            }
        });
    connect(&m_model, &QAbstractItemModel::dataChanged, this,
        [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
            // One changed row costs a single scan inside gridRow.
            if (topLeft.row() == bottomRight.row()) {
                if (const qint32 row = gridRow(topLeft.row()))
                    fillRow(row, topLeft.row());
                return;
            }
            // Many rows (a day renumbered): the grid's rows are looked up once.
            QHash<qint32, qint32> rowOfKey;
            for (qint32 r = 1; r <= m_grid.Rows(); ++r)
                rowOfKey.insert(m_grid.CellItemData(r, CallColumn::Index), r);
            for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
                if (const qint32 row = rowOfKey.value(m_model.rowKey(r)))
                    fillRow(row, r);
            }
        });
    fillAll();
}

void CallGridView::fillAll()
{
    // Redraw is switched off for the refill and put back as it was, so a caller that already had
    // it off keeps it off.
    const bool redraw = m_grid.Redraw();
    m_grid.SetRedraw(false);
    m_grid.Clear();
    for (int r = 0; r < m_model.rowCount(); ++r)
        fillRow(r + 1, r);
    m_grid.SetRedraw(redraw);
}

void CallGridView::fillRow(qint32 gridRow, int modelRow)
{
    SetCallRowCells(
        m_grid, gridRow, m_model.content(modelRow), m_model.recordNumber(modelRow), m_model.rowKey(modelRow));
}

int CallGridView::modelRow(qint32 gridRow) const
{
    // Out-of-range grid rows answer -1 without reading a cell.
    if (gridRow < 1 || gridRow > m_grid.Rows())
        return -1;
    return m_model.rowOfKey(m_grid.CellItemData(gridRow, CallColumn::Index));
}

// A linear scan for the row key; 0 when the model row is out of range or no grid row holds its
// key.
qint32 CallGridView::gridRow(int modelRow) const
{
    if (modelRow < 0 || modelRow >= m_model.rowCount())
        return 0;
    const qint32 key = m_model.rowKey(modelRow);
    for (qint32 r = 1; r <= m_grid.Rows(); ++r) {
        if (m_grid.CellItemData(r, CallColumn::Index) == key)
            return r;
    }
    return 0;
}

QList<int> CallGridView::selectedModelRows() const
{
    QList<int> rows;
    for (qint32 r = 1; r <= m_grid.Rows(); ++r) {
        // A grid row counts as selected by the selection of its Emergency cell.
        if (m_grid.CellSelected(r, CallColumn::Emergency)) {
            const int row = modelRow(r);
            if (row >= 0)
                rows.append(row);
        }
    }
    return rows;
}

CallGridView* FindCallGrid(const vbalGrid& grid)
{
    // Only a direct child counts; CallGridOf makes its view one through the QObject parent it
    // gives it.
    return grid.findChild<CallGridView*>(QString(), Qt::FindDirectChildrenOnly);
}

CallGridView& CallGridOf(vbalGrid& grid, CallGrid kind)
{
    if (CallGridView* view = FindCallGrid(grid))
        return *view;
    // Model and view are both parented to the grid and go with it; kind is used only when the grid
    // has no view yet.
    return *new CallGridView(grid, *new CallListModel(kind, &grid));
}

GridCall CallOfRow(const vbalGrid& grid, qint32 row)
{
    if (row < 1 || row > grid.Rows())
        return {};
    if (const CallGridView* view = FindCallGrid(grid)) {
        const int at = view->modelRow(row);
        if (at < 0)
            return {};
        return {view->model().recordNumber(at), view->model().dayFolder(at)};
    }
    // A grid with no view is read from its Index and Folder cells; index text that is not a number
    // gives record 0.
    return {grid.CellText(row, CallColumn::Index).toInt(), grid.CellText(row, CallColumn::Folder)};
}

bool DeleteSelectedCalls(vbalGrid& grid, MainWindowSurfaces& window)
{
    CallGridView& view = CallGridOf(grid);
    // The progress connections exist only inside this function, so they are gone before
    // settleSelection and the return.
    const ProgressOnMainWindow progress(view.model(), window);
    const bool all = DeleteCalls(view.model(), view.selectedModelRows());
    settleSelection(grid, window);
    return all;
}

bool RemoveSelectedFromLast(vbalGrid& grid, MainWindowSurfaces& window)
{
    CallGridView& view = CallGridOf(grid);
    const bool written = RemoveFromLast(view.model(), view.selectedModelRows());
    settleSelection(grid, window);
    return written;
}

ProgressOnMainWindow::ProgressOnMainWindow(CallListModel& model, MainWindowSurfaces& window)
{
    // Each lambda holds window by reference; the destructor disconnects all three, so the holder
    // must not outlive window.
    m_connections.append(QObject::connect(&model, &CallListModel::progressStarted, [&window](qint32 maximum) {
        window.SetProgressMinimum(0);
        window.SetProgressMaximum(maximum);
        window.SetProgressValue(0);
        window.SetProgressVisible(true);
    }));
    m_connections.append(QObject::connect(
        &model, &CallListModel::progressStep, [&window](qint32 value) { window.SetProgressValue(value); }));
    m_connections.append(QObject::connect(&model, &CallListModel::progressEnded, [&window] {
        window.SetProgressValue(0);
        window.SetProgressVisible(false);
    }));
}

ProgressOnMainWindow::~ProgressOnMainWindow()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
}

#include "moc_CallGridView.cpp"
