#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The parts of the main window (frmMain) that the foundation writes: its
// status bar, the picture over an empty call list, its progress bar and its
// edit menu. The main window implements it; DesktopRoot hands the windows
// one that reaches the loaded main window.
class MainWindowSurfaces {
public:
    virtual ~MainWindowSurfaces() = default;

    // vbalStatusBar1.PanelText(n): panels count from 1; 2 holds the number of
    // calls in the list, 3 the line and call status.
    virtual void SetPanelText(qint32 n, const QString& text) = 0;
    // picNoItems.Visible: shown while the call list has no rows.
    virtual void SetNoItemsVisible(bool visible) = 0;

    // vbalProgressBar1.
    virtual qint32 ProgressMinimum() const = 0;
    virtual void SetProgressMinimum(qint32 value) = 0;
    virtual qint32 ProgressMaximum() const = 0;
    virtual void SetProgressMaximum(qint32 value) = 0;
    virtual qint32 ProgressValue() const = 0;
    virtual void SetProgressValue(qint32 value) = 0;
    virtual void SetProgressVisible(bool visible) = 0;

    // Enables or disables the menu items "BackMsg", "NextMsg", "Edit",
    // "Delete" and "SaveToPC".
    virtual void MakeEditMenuEna(bool bEna) = 0;

    // The call-details pane (PicCallDetails): its background and the text
    // colour of its six labels.
    virtual void SetPaneColours(const QColor& back, const QColor& text) = 0;
    // A balloon on the tray icon: the information icon, 30 seconds.
    virtual void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) = 0;
};

// Surfaces of a window with no main window behind it: the progress figures
// are kept for whoever reads them back, the rest goes nowhere.
class DetachedSurfaces : public MainWindowSurfaces {
public:
    void SetPanelText(qint32, const QString&) override { }
    void SetNoItemsVisible(bool) override { }
    qint32 ProgressMinimum() const override { return m_minimum; }
    void SetProgressMinimum(qint32 value) override { m_minimum = value; }
    qint32 ProgressMaximum() const override { return m_maximum; }
    void SetProgressMaximum(qint32 value) override { m_maximum = value; }
    qint32 ProgressValue() const override { return m_value; }
    void SetProgressValue(qint32 value) override { m_value = value; }
    void SetProgressVisible(bool) override { }
    void MakeEditMenuEna(bool) override { }
    void SetPaneColours(const QColor&, const QColor&) override { }
    void DisplayBallonCallSetails(const QString&, const QString&) override { }

private:
    qint32 m_minimum = 0;
    qint32 m_maximum = 100;
    qint32 m_value = 0;
};
