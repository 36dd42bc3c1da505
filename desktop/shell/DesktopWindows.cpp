/*
 * Opens the program's windows by name from the entry table. open finds the entry, either takes a
 * kept window from single or makes a new one, lets reload and prepare fill it, and shows it
 * modally or beside. Kept windows live in m_instances by name, windows shown beside live in
 * m_beside, and the --window one lives in m_alone. unloadAll releases and deletes all of them in a
 * fixed order. loadAlone must run before runAlone, and in that mode client() answers the
 * registry's own link instead of the program's.
 */
#include "desktop/shell/DesktopWindows.h"

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "platform/grid/vbalGrid.h"

#include <QApplication>
#include <QDialog>

#include <algorithm>

namespace {

// Milliseconds unloadAll lets the own link's outgoing queue flush.
constexpr int kFlushMs = 3000;

void show(const WindowEntry& entry, QWidget& window)
{
    // A modal entry whose window is not a QDialog is shown like a non-modal one.
    auto* dialog = qobject_cast<QDialog*>(&window);
    if (entry.modal && dialog) {
        // exec blocks until the dialog closes, so open returns only after that.
        dialog->exec();
        return;
    }
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

DesktopWindows::DesktopWindows(DesktopState& state, frmMessenger* popUp, Links links)
    : m_state(state)
    , m_popUp(popUp)
    , m_links(std::move(links))
{
    m_entries = table();
}

DesktopWindows::~DesktopWindows()
{
    unloadAll();
}

const WindowEntry* DesktopWindows::entry(const QString& name) const
{
    // Returns null when no entry carries the name.
    const auto found = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const WindowEntry& e) { return e.name == name; });
    return found == m_entries.end() ? nullptr : &*found;
}

QStringList DesktopWindows::names() const
{
    QStringList all;
    for (const WindowEntry& e : m_entries)
        all << e.name;
    all.sort();
    return all;
}

ServiceClient* DesktopWindows::client() const
{
    // In --window mode both client() and mailQueue() ignore the links. client() answers the own
    // link, which is null until the caller-ID set-up makes it, and mailQueue() answers no queue.
    if (m_runningAlone)
        return m_ownLink.get();
    return m_links.client ? m_links.client() : nullptr;
}

MailQueue* DesktopWindows::mailQueue() const
{
    if (m_runningAlone)
        return nullptr;
    return m_links.mailQueue ? m_links.mailQueue() : nullptr;
}

bool DesktopWindows::prepare(const WindowEntry& entry, QWidget& window, const WindowRequest& request)
{
    if (!entry.prepare)
        return true;
    // A copy is used so the caller's request is untouched. For example, frmProperties opened
    // without a page is prepared with page "1".
    WindowRequest onPage = request;
    if (onPage.page.isEmpty())
        onPage.page = entry.firstPage;
    return entry.prepare(window, onPage);
}

QWidget* DesktopWindows::single(const WindowEntry& entry, const WindowRequest& request)
{
    // operator[] inserts an empty QPointer for a new name. Because QPointer turns null when its
    // window is deleted, a kept window deleted elsewhere is made again at its next use.
    QPointer<QWidget>& window = m_instances[entry.name];
    if (!window) {
        // Made without an owner: it outlives whoever opened it first.
        WindowRequest unowned = request;
        unowned.owner = nullptr;
        window = entry.make(unowned);
    }
    return window;
}

void DesktopWindows::open(const QString& name, const WindowRequest& request)
{
    const WindowEntry* e = entry(name);
    if (!e) {
        SayOnStandardError(QStringLiteral("there is no window named %1").arg(name));
        return;
    }
    if (e->singleInstance) {
        QWidget* window = single(*e, request);
        // Reload runs only while the window is hidden, so edits in a window on screen are not
        // overwritten.
        if (window && e->reload && window->isHidden())
            e->reload(*window);
        // When prepare refuses, the kept window simply stays hidden.
        if (window && prepare(*e, *window, request))
            show(*e, *window);
        return;
    }
    // The unique_ptr deletes the window when prepare refuses, and also after a modal run returns.
    std::unique_ptr<QWidget> window(e->make(request));
    if (!window || !prepare(*e, *window, request))
        return;
    if (e->modal) {
        show(*e, *window);
        return;
    }
    show(*e, *window);
    // Ownership of a non-modal window passes to m_beside, and its QPointer turns null if the
    // window is deleted on closing.
    m_beside.append({e, window.release()});
}

void DesktopWindows::load(const QString& name)
{
    const WindowEntry* e = entry(name);
    if (!e || !e->singleInstance) {
        SayOnStandardError(QStringLiteral("there is no single window named %1 to load").arg(name));
        return;
    }
    // Makes the kept window hidden, without reload, prepare or show.
    single(*e, {});
}

QWidget* DesktopWindows::loaded(const QString& name) const
{
    const auto found = m_instances.find(name);
    // Null when the window was never loaded or has been deleted since.
    return found == m_instances.end() ? nullptr : found->second.data();
}

QWidget* DesktopWindows::loadAlone(const QString& name, const QString& page)
{
    const WindowEntry* e = entry(name);
    if (!e)
        return nullptr;
    // Set before making the window, so that client(), mailQueue() and the make lambdas see alone
    // mode.
    m_runningAlone = true;
    m_aloneName = name;
    WindowRequest request;
    request.page = page;
    QWidget* window = e->singleInstance ? single(*e, request) : e->make(request);
    if (!e->singleInstance)
        m_alone = window;
    if (window)
        prepare(*e, *window, request);
    return window;
}

void DesktopWindows::runAlone(const QString& name)
{
    const WindowEntry* e = entry(name);
    // A kept window is found in m_instances, and any other is the one loadAlone made.
    QWidget* window = e && e->singleInstance ? loaded(name) : m_alone.data();
    if (!e || !window)
        return;
    if (e->modal) {
        show(*e, *window);
        return;
    }
    // Until it goes, or the last window closes.
    QObject::connect(window, &QObject::destroyed, qApp, &QCoreApplication::quit);
    window->show();
    QApplication::exec();
}

void DesktopWindows::unloadAll()
{
    // Set first, so the release steps that follow see the exit under way.
    m_state.bExiting = true;
    const auto release = [](const WindowEntry* e, QPointer<QWidget>& window) {
        if (e && e->release)
            e->release(window.data());
        delete window.data();
    };
    if (!m_aloneName.isEmpty()) {
        const WindowEntry* e = entry(m_aloneName);
        // A kept window run alone also sits in m_instances, so here the entry's release is passed
        // only for a window that is not kept.
        release(e && !e->singleInstance ? e : nullptr, m_alone);
        m_aloneName.clear();
    }
    for (auto& [e, window] : m_beside)
        release(e, window);
    m_beside.clear();
    // What the window alone sent at its closing reaches the service first.
    if (m_ownLink)
        (void)m_ownLink->udiOut.Flush(kFlushMs);
    m_recentCalls.reset();
    // The settings windows before the contact editor, as the exit always did.
    for (const char* name : {"frmProperties", "frmEvents", "frmContact"}) {
        const QString key = QString::fromLatin1(name);
        // After release, the map entry stays with a null QPointer. The loop below then calls
        // release with null for it, which the release callbacks take as already gone, and delete
        // of null does nothing.
        const auto found = m_instances.find(key);
        if (found != m_instances.end())
            release(entry(key), found->second);
    }
    for (auto& [name, window] : m_instances)
        release(entry(name), window);
    m_instances.clear();
    // After the windows it was handed to.
    m_ownLink.reset();
}

ServiceClient* DesktopWindows::linkOfTheWindowAlone()
{
    // Made at first need and kept until unloadAll.
    if (!m_ownLink)
        m_ownLink = std::make_unique<ServiceClient>();
    return m_ownLink.get();
}

vbalGrid& DesktopWindows::recentCalls()
{
    if (!m_recentCalls)
        m_recentCalls = std::make_unique<vbalGrid>();
    return *m_recentCalls;
}
