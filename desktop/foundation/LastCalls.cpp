/*
 * Fills the call grid from the store with redraw turned off. The row count that results then sets
 * the main window's status panel, empty-list picture and edit menu, and the store's load result is
 * passed back.
 */
#include "desktop/foundation/LastCalls.h"

#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/Translation.h"

#include <QGuiApplication>

LastCallsLoad LoadLastCalls(vbalGrid& grid, MainWindowSurfaces& window)
{
    CallGridView& view = CallGridOf(grid);
    grid.SetRedraw(false);
    LastCallsLoad load;
    {
        // The progress object lives only inside this block, so it spans the load alone and ends
        // before the sort.
        const ProgressOnMainWindow progress(view.model(), window);
        load = LoadLastCalls(view.model());
    }
    window.SetNoItemsVisible(grid.Rows() == 0);
    window.SetPanelText(2, QString::number(grid.Rows()) + u' ' + g_sTrans(19));
    if (grid.Rows() > 0) {
        // The wait cursor covers only the sort; restoreOverrideCursor pops the cursor pushed here.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        grid.Sort();
        QGuiApplication::restoreOverrideCursor();
        grid.SetSelectedRow(1);
        window.MakeEditMenuEna(true);
    } else {
        window.MakeEditMenuEna(false);
    }
    grid.SetRedraw(true);
    grid.SetBorderStyle(1);
    return load;
}
