#pragma once

#include "common/CallTreeSearch.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/model/SearchFolder.h"
#include "platform/grid/vbalGrid.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

// The search window's search: the stored calls below a folder that match its
// criteria, added to its result grid as they are found. The folders are
// walked and the records tested on worker threads (CallTreeSearch); the
// matches come back to this object's thread and go into the grid a few
// milliseconds' worth at a time, so the window stays live however many there
// are. Panel 1 of the status bar shows text 161 with the running count. The
// grid and the status bar must outlive the search; neither is touched off
// this object's thread.
class CallSearch : public QObject {
    Q_OBJECT
public:
    CallSearch(vbalGrid& grid, MainWindowSurfaces& statusBar, QObject* parent = nullptr);
    // Stops a search still running; never waits for it.
    ~CallSearch() override;

    // The search window's Search over the folder of the "Search In"
    // position: false, and nothing changes, when the three texts are empty or
    // a search runs; else clears the grid and starts.
    bool Start(qint32 position, const SearchCriteria& criteria);
    // As Start, over a folder in the stored form.
    bool StartIn(const QString& folder, const SearchCriteria& criteria);
    // The search window's Stop: no record is tested after it and no row is
    // added; the rows found so far stay, the grid draws again, and Finished
    // comes before this returns.
    void Stop();

    bool IsRunning() const { return m_run != nullptr; }
    // The rows added by the last search.
    qint32 Count() const { return m_count; }

    // The threads the next search walks and reads with
    // (CallTreeSearch::defaultThreads() unless set): the benchmark compares.
    void SetThreads(int threads) { m_threads = threads; }

signals:
    // The search has ended, by itself or by Stop, with count rows; panel 1
    // shows text 161 with the count.
    void Finished(qint32 count);

private:
    struct Run;

    void take(quint64 generation, QList<FoundCall>&& found);
    void addRows();
    void walkEnded(quint64 generation);
    void finish();
    // Lets the worker go: it delivers nothing more and stops.
    void release();
    void showCount();

    vbalGrid& m_grid;
    MainWindowSurfaces& m_statusBar;
    std::shared_ptr<Run> m_run;
    std::deque<FoundCall> m_pending;
    qint32 m_count = 0;
    int m_threads = CallTreeSearch::defaultThreads();
    // Tells this search's deliveries from those of one stopped before it.
    quint64 m_generation = 0;
    bool m_addScheduled = false;
    bool m_walkEnded = false;
};

// A whole search for a program with no window to keep live (ringvale-calls):
// nothing (nullopt) when the three texts are empty; else clears the grid,
// runs the search to its end with the event loop running, and returns the
// count, which panel 1 shows as text 161.
std::optional<qint32> StartCallSearch(
    vbalGrid& grid, qint32 position, const SearchCriteria& criteria, MainWindowSurfaces& statusBar);
