#pragma once

#include "desktop/model/CallListModel.h"

#include <QList>
#include <QObject>

class MainWindowSurfaces;
class vbalGrid;

// A call grid as the view of a call list: the grid fills itself from the
// model and follows its changes, and each grid row keeps the model row's key
// (item data of column 9), so code that works on the grid's rows, in the
// order the grid sorted them, finds the call in the model and never parses
// it back from a cell. The grid keeps its own sort and selection.
class CallGridView : public QObject {
    Q_OBJECT
public:
    // Fills grid (whose columns are set) from model and follows it; a child
    // of the grid.
    CallGridView(vbalGrid& grid, CallListModel& model);

    CallListModel& model() const { return m_model; }
    vbalGrid& grid() const { return m_grid; }

    // The model row a grid row (from 1) shows; -1 for none.
    int modelRow(qint32 gridRow) const;
    // The grid row (from 1) that shows a model row; 0 for none.
    qint32 gridRow(int modelRow) const;
    // The model rows of the grid's selected rows, in the grid's order.
    QList<int> selectedModelRows() const;

private:
    void fillAll();
    void fillRow(qint32 gridRow, int modelRow);

    vbalGrid& m_grid;
    CallListModel& m_model;
};

// The view the grid is; one is made, with a list of the grid's own of kind,
// for a grid that has none yet.
CallGridView& CallGridOf(vbalGrid& grid, CallGrid kind = CallGrid::Main);
// The view the grid is; null when it is none.
CallGridView* FindCallGrid(const vbalGrid& grid);

// The call of a grid row: from the list it shows, else (a grid filled cell
// by cell, as the search's) from its cells. recordNumber 0 for none.
struct GridCall {
    qint32 recordNumber = 0;
    QString dayFolder;
};
GridCall CallOfRow(const vbalGrid& grid, qint32 row);

// Deletes the calls of the grid's selected rows from their day files and
// their rows from its list, under the main window's progress bar; then
// selects a row or shows the empty list, and the count on the status bar.
// False when a selected call could not be deleted (its row stays).
bool DeleteSelectedCalls(vbalGrid& grid, MainWindowSurfaces& window);

// Removes the selected rows of the recent-calls grid and exactly their lines
// from Data/Last as the file is now; the day files stay. False when the list
// was not written.
bool RemoveSelectedFromLast(vbalGrid& grid, MainWindowSurfaces& window);

// The main window's progress bar shows the list's long steps while the
// returned connection holder lives.
class ProgressOnMainWindow {
public:
    ProgressOnMainWindow(CallListModel& model, MainWindowSurfaces& window);
    ~ProgressOnMainWindow();
    ProgressOnMainWindow(const ProgressOnMainWindow&) = delete;
    ProgressOnMainWindow& operator=(const ProgressOnMainWindow&) = delete;

private:
    QList<QMetaObject::Connection> m_connections;
};
