#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class CallListModel;
struct DesktopState;
class KeyedPopupMenu;
class QAction;
class QWidget;
class frmDater;
class vbalGrid;

// The main window's call list: its calls (a CallListModel the grid
// vbalGrid1 is the view of), the folder toolbar
// (cToolbar2: 0 recent calls, 1 today, 2 a day picked in frmDater, 3
// delete) with the View menu's marks, the header sort and the clicks on
// rows. The main window holds one and hands it its controls.
class CallsList : public QObject {
    Q_OBJECT
public:
    // window: the main window (pointer, owner of the date picker); buttons:
    // the folder toolbar's four buttons, 0 to 2 checkable, 1 keyed "*" and
    // today's folder; menu: the window's menus ("Last", "Today", "Log",
    // "mnuCallslistRC"); openDetails shows the call details window modally
    // over the grid's current row; state keeps the sort (lCol, sColOrder) and
    // the delete and read-mark options.
    CallsList(DesktopState& state, QWidget& window, vbalGrid& grid, const QList<QAction*>& buttons,
        KeyedPopupMenu& menu, std::function<void()> openDetails);
    ~CallsList() override;

    // The grid's look and the thirteen columns; drawing stays off until the
    // next fill.
    void SetCallsHeaders();

    // The day folder the list shows, relative to the program folder
    // ("\Data\Log\2026\12\10\"); column 8 of each row takes it.
    QString SelectedTreeItem;

    // Lists the day folder sPath (SelectedTreeItem's absolute native path,
    // ending in "/"): one row per whole record of its Data file; a torn tail
    // is no call.
    void CreateCallsList(const QString& sPath);
    // Sets SelectedTreeItem to folder and lists it.
    void ShowDay(const QString& folder);
    // A day picked in the date picker: the picker's button stays down, since
    // the list no longer shows the recent calls.
    void PickDay(const QString& folder);
    // Whether the list shows folder's calls now (not the recent calls).
    bool ShowsDay(const QString& folder) const;
    // Lists again what the list shows: the recent calls, or its day; also
    // whenever the state's stores say calls changed.
    void Reload();

    void cToolbar2_ButtonClick(qint32 lButton);
    void vbalGrid1_ColumnClick(qint32 column);
    void vbalGrid1_DblClick();
    void vbalGrid1_ColumnSelect();
    void vbalGrid1_MouseDown();
    // Button 1 left, 2 right; x, y in twips within the grid.
    void vbalGrid1_MouseUp(qint32 button, float x, float y);

    // The date picker while it is open; null otherwise.
    frmDater* Dater() const;

    // The calls the list shows, in the order they were read.
    CallListModel& Calls() const { return m_calls; }

private:
    void setMarks(qint32 pressed);

    DesktopState& m_state;
    QWidget& m_window;
    vbalGrid& m_grid;
    CallListModel& m_calls; // the grid's own
    QList<QAction*> m_buttons;
    KeyedPopupMenu& m_menu;
    std::function<void()> m_openDetails;
    QPointer<frmDater> m_dater;
    // The day folder the rows come from; empty while the recent calls show.
    QString m_shownDay;
};
