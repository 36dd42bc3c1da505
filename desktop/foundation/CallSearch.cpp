#include "desktop/foundation/CallSearch.h"

#include "common/Clock.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>

#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// Rows found and not yet in the grid, at most (a part more): the worker
// waits beyond, so a search that matches everything never holds the whole
// store in memory twice.
constexpr qint64 kMostWaitingRows = 4096;
// A day file's matches are handed over in parts of this many rows: taking
// in and freeing a whole day's at once (10,000 calls, 3 MB) kept the window
// from its loop for tens of milliseconds.
constexpr qsizetype kPartRows = 256;
// Rows go into the grid in turns of about this long, so timers, input and
// painting run in between. A row takes some 20 microseconds (the first far
// more, while fonts load), so the clock is looked at after each.
constexpr qint64 kRowTurnMs = 8;

} // namespace

// What the window's side and the worker share. The worker posts to the
// receiver only while it is set, under the mutex, so a receiver that has let
// go is never posted to; a post already queued dies with its receiver.
struct CallSearch::Run {
    Run(const QString& folder, const SearchCriteria& criteria)
        : search(folder, criteria)
    {
    }

    CallTreeSearch search;
    std::mutex mutex;
    std::condition_variable room;
    CallSearch* receiver = nullptr;
    qint64 waiting = 0; // rows posted and not yet in the grid
};

CallSearch::CallSearch(vbalGrid& grid, MainWindowSurfaces& statusBar, QObject* parent)
    : QObject(parent)
    , m_grid(grid)
    , m_statusBar(statusBar)
{
}

CallSearch::~CallSearch()
{
    release();
}

bool CallSearch::Start(qint32 position, const SearchCriteria& criteria)
{
    return StartIn(SearchFolderAt(position, Clock::instance().now().date()), criteria);
}

bool CallSearch::StartIn(const QString& folder, const SearchCriteria& criteria)
{
    if (criteria.name.isEmpty() && criteria.number.isEmpty() && criteria.notes.isEmpty())
        return false;
    if (m_run)
        return false;
    m_grid.Clear();
    m_pending.clear();
    m_count = 0;
    m_walkEnded = false;
    const quint64 generation = ++m_generation;
    auto run = std::make_shared<Run>(folder, criteria);
    run->receiver = this;
    m_run = run;
    const int threads = m_threads;
    QThreadPool::globalInstance()->start([run, threads, generation] {
        run->search.run(
            [&run, generation](QList<FoundCall>&& found) {
                for (qsizetype from = 0; from < found.size(); from += kPartRows) {
                    const auto first = std::make_move_iterator(found.begin() + from);
                    QList<FoundCall> part(first, first + qMin(kPartRows, found.size() - from));
                    std::unique_lock lock(run->mutex);
                    run->room.wait(
                        lock, [&run] { return !run->receiver || run->waiting < kMostWaitingRows; });
                    CallSearch* receiver = run->receiver;
                    if (!receiver)
                        return;
                    run->waiting += part.size();
                    QMetaObject::invokeMethod(
                        receiver,
                        [receiver, generation, part = std::move(part)]() mutable {
                            receiver->take(generation, std::move(part));
                        },
                        Qt::QueuedConnection);
                }
            },
            threads);
        const std::lock_guard lock(run->mutex);
        if (CallSearch* receiver = run->receiver) {
            QMetaObject::invokeMethod(
                receiver, [receiver, generation] { receiver->walkEnded(generation); }, Qt::QueuedConnection);
        }
    });
    return true;
}

void CallSearch::take(quint64 generation, QList<FoundCall>&& found)
{
    if (generation != m_generation || !m_run)
        return; // from a search stopped before this one
    m_pending.insert(
        m_pending.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    if (!m_addScheduled) {
        m_addScheduled = true;
        QMetaObject::invokeMethod(this, &CallSearch::addRows, Qt::QueuedConnection);
    }
}

void CallSearch::addRows()
{
    m_addScheduled = false;
    if (!m_run)
        return;
    QElapsedTimer turn;
    turn.start();
    m_grid.SetRedraw(false);
    qint64 added = 0;
    while (!m_pending.empty()) {
        const FoundCall& call = m_pending.front();
        ++m_count;
        SetCallRow(m_grid, m_count, call.record, call.folder, call.number, CallGrid::Search);
        m_pending.pop_front();
        ++added;
        if (turn.elapsed() >= kRowTurnMs)
            break;
    }
    m_grid.SetRedraw(true);
    showCount();
    {
        const std::lock_guard lock(m_run->mutex);
        m_run->waiting -= added;
    }
    m_run->room.notify_all();
    if (!m_pending.empty()) {
        m_addScheduled = true;
        QMetaObject::invokeMethod(this, &CallSearch::addRows, Qt::QueuedConnection);
    } else if (m_walkEnded) {
        finish();
    }
}

void CallSearch::walkEnded(quint64 generation)
{
    if (generation != m_generation || !m_run)
        return;
    m_walkEnded = true;
    // Every delivery was posted before this: they are all in m_pending now.
    if (m_pending.empty() && !m_addScheduled)
        finish();
}

void CallSearch::Stop()
{
    if (!m_run)
        return;
    release();
    finish();
}

void CallSearch::finish()
{
    m_run.reset();
    m_pending.clear();
    m_addScheduled = false;
    m_grid.SetRedraw(true);
    showCount();
    emit Finished(m_count);
}

void CallSearch::release()
{
    if (!m_run)
        return;
    {
        const std::lock_guard lock(m_run->mutex);
        m_run->receiver = nullptr;
    }
    m_run->room.notify_all();
    m_run->search.stop();
}

void CallSearch::showCount()
{
    m_statusBar.SetPanelText(1, ReplacePlaceholder(g_sTrans(161), QString::number(m_count)));
}

std::optional<qint32> StartCallSearch(
    vbalGrid& grid, qint32 position, const SearchCriteria& criteria, MainWindowSurfaces& statusBar)
{
    CallSearch search(grid, statusBar);
    QEventLoop loop;
    QObject::connect(&search, &CallSearch::Finished, &loop, &QEventLoop::quit);
    if (!search.Start(position, criteria))
        return std::nullopt;
    loop.exec();
    return search.Count();
}

#include "moc_CallSearch.cpp"
