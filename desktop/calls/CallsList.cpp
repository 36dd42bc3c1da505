/*
 * Drives the main window's call list. It fills the grid's call model with either the recent calls
 * or one day folder's calls, and keeps the folder toolbar's checked button and the View menu's
 * marks in step. It also answers the grid's header, click and mouse events. The shown day is held
 * in m_shownDay, where empty means the recent calls show. Reload uses that to repeat whichever
 * listing is current each time the stores signal that calls changed. The date picker is made on
 * first use of toolbar button 2 and deleted with the list.
 */
#include "desktop/calls/CallsList.h"

#include "common/DataPaths.h"
#include "desktop/calls/CallGridActions.h"
#include "desktop/calls/frmDater.h"
#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/LastCalls.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/Translation.h"
#include "desktop/model/mdlCallStore.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/KeyedPopupMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QWidget>

namespace {

// View menu keys that mirror toolbar buttons 0 to 2, in button order; setMarks indexes this array
// by button number, so its order must match the buttons'.
const QString kMarks[] = {QStringLiteral("Last"), QStringLiteral("Today"), QStringLiteral("Log")};

// Compares the window widget's own cursor shape, not an application override cursor.
bool pointerIs(const QWidget& window, Qt::CursorShape shape)
{
    return window.cursor().shape() == shape;
}

} // namespace

// m_calls is the grid's own model, so rows loaded into it show in the grid. Each grid event is
// routed to one handler here, and MouseUp drops its second argument on the way.
CallsList::CallsList(DesktopState& state, QWidget& window, vbalGrid& grid, const QList<QAction*>& buttons,
    KeyedPopupMenu& menu, std::function<void()> openDetails)
    : m_state(state)
    , m_window(window)
    , m_grid(grid)
    , m_calls(CallGridOf(grid, CallGrid::Main).model())
    , m_buttons(buttons)
    , m_menu(menu)
    , m_openDetails(std::move(openDetails))
{
    // The handler raises all three buttons before it presses one.
    for (QAction* button : std::as_const(m_buttons))
        if (button->actionGroup())
            button->actionGroup()->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    connect(&m_grid, &vbalGrid::ColumnClick, this, &CallsList::vbalGrid1_ColumnClick);
    connect(&m_grid, &vbalGrid::DblClick, this, [this] { vbalGrid1_DblClick(); });
    connect(&m_grid, &vbalGrid::ColumnSelect, this, [this] { vbalGrid1_ColumnSelect(); });
    connect(&m_grid, &vbalGrid::MouseDown, this, [this] { vbalGrid1_MouseDown(); });
    connect(&m_grid, &vbalGrid::MouseUp, this,
        [this](qint32 button, qint32, float x, float y) { vbalGrid1_MouseUp(button, x, y); });
    // The grid asks through this signal for drawing to be switched back on, and it is answered
    // directly.
    connect(&m_grid, &vbalGrid::RedrawOn, this, [this] { m_grid.SetRedraw(true); });
    // Any change to the stored calls relists what is showing: the recent calls or the current day.
    connect(&m_state.stores, &StoreSignals::callsChanged, this, &CallsList::Reload);
}

// QPointer yields null once the picker has been destroyed elsewhere, and deleting null does
// nothing.
CallsList::~CallsList()
{
    delete m_dater.data();
}

frmDater* CallsList::Dater() const
{
    return m_dater.data();
}

void CallsList::SetCallsHeaders()
{
    // Tahoma is preferred, with DejaVu Sans used where Tahoma is missing, at 8.25 points.
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(8.25);
    m_grid.setFont(font);
    ::SetCallsHeaders(m_grid, CallGrid::Main);
}

// Drawing stays off for the whole fill, so the grid does not repaint row by row. The day is read
// from SelectedTreeItem, not from sPath. m_shownDay is set first so that Reload repeats this day.
void CallsList::CreateCallsList(const QString& sPath)
{
    MainWindowSurfaces& window = m_state.services.MainWindow();
    m_grid.SetRedraw(false);
    m_shownDay = SelectedTreeItem;
    // sPath is SelectedTreeItem's own folder; the list reads it by its stored form.
    Q_UNUSED(sPath);
    {
        // The progress display is scoped to the load alone, so it ends before the counts and the
        // sort below.
        const ProgressOnMainWindow progress(m_calls, m_state.services.MainWindow());
        LoadDayCalls(m_calls, SelectedTreeItem);
    }
    // Status panel 2 shows the model's row count followed by translated text 19; for example, 12
    // rows give "12 " then that text.
    window.SetPanelText(2, QString::number(m_calls.rowCount()) + u' ' + g_sTrans(19));
    if (m_grid.Rows() == 0) {
        window.SetNoItemsVisible(true);
        window.MakeEditMenuEna(false);
    } else {
        window.SetNoItemsVisible(false);
        // The wait cursor is an application override, so it shows over every widget during the
        // sort and is restored right after.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_grid.Sort();
        QApplication::restoreOverrideCursor();
        // Grid rows count from 1, so this selects the first row after sorting.
        m_grid.SetSelectedRow(1);
        window.MakeEditMenuEna(true);
    }
    m_grid.SetRedraw(true);
    m_grid.SetBorderStyle(1);
}

void CallsList::ShowDay(const QString& folder)
{
    SelectedTreeItem = folder;
    // The day is passed on in native form with a trailing slash.
    CreateCallsList(DataPaths::native(folder) + u'/');
}

void CallsList::PickDay(const QString& folder)
{
    // Button 2 and its menu mark are checked and the other two unchecked before the day is listed.
    setMarks(2);
    ShowDay(folder);
}

bool CallsList::ShowsDay(const QString& folder) const
{
    // While the recent calls show, no folder matches, not even an empty one.
    return !m_shownDay.isEmpty() && m_shownDay == folder;
}

void CallsList::Reload()
{
    // An empty m_shownDay relists the recent calls; otherwise the same day is listed again through
    // ShowDay.
    if (m_shownDay.isEmpty())
        LoadLastCalls(m_grid, m_state.services.MainWindow());
    else
        ShowDay(m_shownDay);
}

void CallsList::setMarks(qint32 pressed)
{
    // Only the pressed button and its menu mark end up checked; a pressed value outside 0 to 2
    // unchecks all three. The loop stops at the button count, so fewer than three buttons still
    // work.
    for (qint32 b = 0; b < 3 && b < m_buttons.size(); ++b) {
        m_buttons.at(b)->setChecked(b == pressed);
        m_menu.SetChecked(m_menu.IndexForKey(kMarks[b]), b == pressed);
    }
}

void CallsList::cToolbar2_ButtonClick(qint32 lButton)
{
    // Button 3 (delete) leaves the marks as they are.
    if (lButton != 3)
        setMarks(lButton);
    switch (lButton) {
    case 0:
        // Clearing m_shownDay first makes Reload and ShowsDay treat the list as showing the recent
        // calls.
        m_shownDay.clear();
        LoadLastCalls(m_grid, m_state.services.MainWindow());
        break;
    case 1:
        // Button 1's data holds today's folder after one leading character, which mid(1) drops.
        if (m_buttons.size() > 1)
            ShowDay(m_buttons.at(1)->data().toString().mid(1));
        break;
    case 2:
        // The picker is made and loaded once, then reused; if it has been destroyed, the QPointer
        // is null and a new one is made.
        if (!m_dater) {
            m_dater = new frmDater(*this, &m_window);
            m_dater->Form_Load();
        }
        m_dater->show();
        m_dater->raise();
        break;
    case 3:
        // The delete is told whether the recent-calls view is current, by button 0's check state,
        // together with bDelFromDiaryWhenDelLast.
        DeleteChosenCalls(m_grid, m_state.services, !m_buttons.isEmpty() && m_buttons.at(0)->isChecked(),
            m_state.bDelFromDiaryWhenDelLast);
        break;
    default:
        break;
    }
}

// Each click flips the order kept in state, whatever column was clicked before. An empty sColOrder
// becomes "DESC" and sorts descending, and a non-empty one is cleared and sorts ascending. So a
// first click sorts descending and the next click ascending. The When column sorts by SortDate
// instead.
void CallsList::vbalGrid1_ColumnClick(qint32 column)
{
    m_state.lCol = column;
    const qint32 sortColumn = column == CallColumn::When ? CallColumn::SortDate : column;
    qint32 order = GridSort::Ascending;
    if (m_state.sColOrder.isEmpty()) {
        m_state.sColOrder = QStringLiteral("DESC");
        order = GridSort::Descending;
    } else {
        m_state.sColOrder.clear();
    }
    m_grid.SortCriteria().Clear();
    m_grid.SortCriteria().Add(sortColumn, order, m_grid.ColumnSortType(sortColumn));
    // Columns count from 1, so the loop runs to Columns() inclusive. Only the clicked column gets
    // a triangle, and only if it has header text; triangles elsewhere are removed, while other
    // icons stay.
    for (qint32 k = 1; k <= m_grid.Columns(); ++k) {
        if (k == column && !m_grid.ColumnHeader(k).isEmpty())
            m_grid.SetColumnIcon(
                k, order == GridSort::Descending ? CallImage::TriangleDown : CallImage::TriangleUp);
        else if (m_grid.ColumnIcon(k) == CallImage::TriangleUp
            || m_grid.ColumnIcon(k) == CallImage::TriangleDown)
            m_grid.SetColumnIcon(k, -1);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_grid.Sort();
    QApplication::restoreOverrideCursor();
}

void CallsList::vbalGrid1_DblClick()
{
    // A double click that lands while the window is busy only ends the wait.
    if (m_window.cursor().shape() != Qt::ArrowCursor) {
        m_window.unsetCursor();
        return;
    }
    // The wait cursor stays while the details window runs modally and is removed after it closes.
    // With no m_openDetails, the cursor is simply reset.
    m_window.setCursor(Qt::WaitCursor);
    if (m_openDetails)
        m_openDetails();
    m_window.unsetCursor();
}

void CallsList::vbalGrid1_ColumnSelect()
{
    // The Flag column cannot stay selected; the selection moves to the Emergency column instead.
    if (m_grid.SelectedColumn() == CallColumn::Flag)
        m_grid.SetSelectedColumn(CallColumn::Emergency);
}

void CallsList::vbalGrid1_MouseDown()
{
    // A horizontal resize cursor left on the window is cleared when a button is pressed in the
    // grid.
    if (pointerIs(m_window, Qt::SizeHorCursor))
        m_window.unsetCursor();
}

void CallsList::vbalGrid1_MouseUp(qint32 button, float x, float y)
{
    // x and y arrive in twips and are divided by twips per pixel; for example, at 15 twips per
    // pixel, an x of 300 gives pixel 20. The point is then mapped into the viewport to find the
    // cell.
    const QPoint inGrid(qRound(x / m_grid.twipsPerPixelX()), qRound(y / m_grid.twipsPerPixelY()));
    const QModelIndex at = m_grid.indexAt(m_grid.viewport()->mapFrom(&m_grid, inGrid));
    // The flag column is the one under the click, not the current column a
    // key or an earlier click left.
    const qint32 column = at.isValid() && at.row() + 1 == m_grid.SelectedRow() ? at.column() + 1 : 0;
    // column is 1-based, and 0 when the click is outside any cell or on a row other than the
    // selected one. For example, the third cell of selected row 4 gives index row 3, column 2, and
    // so column 3.
    CallGridMouseUp(m_grid, button, m_state.bMarkAsReadInPlay, column);
    // The right button (2) opens the call menu at the click point, in global coordinates, only
    // when the list has rows.
    if (button == 2 && m_grid.Rows() > 0)
        m_menu.ShowPopupMenu(m_menu.IndexForKey(QStringLiteral("RCC_CallProp")), m_grid.mapToGlobal(inGrid));
}

#include "moc_CallsList.cpp"
