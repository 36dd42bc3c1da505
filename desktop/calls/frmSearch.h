#pragma once

#include <QDialog>
#include <QTimer>

#include <memory>

class QCheckBox;
struct DesktopState;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class CallSearch;
class vbalGrid;
class WindowRegistry;

// The call search: the stored calls below \Data whose caller name, number or
// note holds a text, optionally flagged only, listed as the main list lists
// calls (the day folder shown), opened in the call details window with a
// double click. The search runs on worker threads (CallSearch) and its rows
// come in as they are found, so Stop, the picture's walk and the line events
// go on meanwhile.
class frmSearch : public QDialog {
    Q_OBJECT
public:
    // windows: what opens a found call's details.
    frmSearch(DesktopState& state, WindowRegistry& windows, QWidget* owner = nullptr);
    ~frmSearch() override;

    void SetCallsHeaders();
    // Starts a search with the boxes' texts; nothing when all three are empty
    // or a search runs already. The search goes on after this returns.
    void cmdSearch_Click();
    void cmdStop_Click();
    void cmdNew_Click();
    void Timer1_Timer();
    void vbalGrid1_DblClick();

    bool IsSearching() const { return m_searching; }
    bool DetailsOpened() const { return m_bDetailsOpened; }
    QString PanelText() const;
    // Where imgSearch stands in picFolder, in twips.
    QPoint SearchPicturePosition() const { return m_imgAt; }

    // A search still running is stopped first.
    void done(int result) override;

    QWidget* Picture1 = nullptr;
    QLabel* lblCallerName = nullptr;
    QLineEdit* txtCallerName = nullptr;
    QLabel* lblCallerNumber = nullptr;
    QLineEdit* txtCallerNumber = nullptr;
    QLabel* lblCallNotes = nullptr;
    QLineEdit* txtNotes = nullptr;
    QCheckBox* chkWithFlag = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdStop = nullptr;
    QPushButton* cmdNew = nullptr;
    QWidget* picFolder = nullptr;
    QLabel* imgSearch = nullptr;
    vbalGrid* vbalGrid1 = nullptr;
    QStatusBar* vbalStatusBar1 = nullptr;
    QLabel* panel1 = nullptr;
    QTimer Timer1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DesktopState& m_state;
    WindowRegistry& m_windows;
    class StatusPanel;

    void Form_Load();
    void layOut();
    void Form_Unload();
    void setSearching(bool searching);
    void showCount(qint32 count);
    void searchFinished(qint32 count);

    std::unique_ptr<StatusPanel> m_status;
    // Before the grid goes: the search writes into it.
    std::unique_ptr<CallSearch> m_search;
    bool m_searching = false;
    bool m_bDetailsOpened = false;
    bool m_unloaded = false;
    QPoint m_imgAt;
};
