#pragma once

#include "desktop/foundation/WindowRegistry.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class MailQueue;
class ServiceClient;
class frmMessenger;
class vbalGrid;
struct DesktopState;

// One window the desktop opens by name.
struct WindowEntry {
    QString name = {};
    // Runs modally (the opening returns when it closes), else shown beside.
    bool modal = true;
    // One window for the whole run, made hidden at its first use and shown
    // again at each opening; else a new one per opening, gone when it closes.
    bool singleInstance = false;
    // The page it opens on when none is asked for; empty: as it was left.
    QString firstPage = {};
    // Makes the window, not shown; request.owner is its parent.
    std::function<QWidget*(const WindowRequest&)> make = {};
    // A kept window, hidden since its last showing: what the store holds
    // now, before the request fills it. What another program or a person
    // changed meanwhile is shown, and OK never writes the old values back.
    std::function<void(QWidget&)> reload = {};
    // Fills it from the request and shows request.page; false: not shown.
    std::function<bool(QWidget&, const WindowRequest&)> prepare = {};
    // Runs before the window goes for good (null: it went by itself).
    std::function<void(QWidget*)> release = {};
};

// The program's windows: the table of entries (DesktopWindowTable.cpp) and
// the single-instance windows it holds. Menus, toolbar, tray, the windows'
// own openings and "--window NAME" all go through it.
class DesktopWindows final : public WindowRegistry {
public:
    // How the windows that talk to the service reach the program's client
    // and the main window's mail queue; either may answer null, or be empty
    // (nothing is sent).
    struct Links {
        std::function<ServiceClient*()> client;
        std::function<MailQueue*()> mailQueue;
    };
    // popUp: the program's caller pop-up (the events window's preview);
    // links: what DesktopRoot gives; none for a registry that only names.
    explicit DesktopWindows(DesktopState& state, frmMessenger* popUp = nullptr, Links links = {});
    ~DesktopWindows() override;
    DesktopWindows(const DesktopWindows&) = delete;
    DesktopWindows& operator=(const DesktopWindows&) = delete;

    void open(const QString& name, const WindowRequest& request = {}) override;
    void load(const QString& name) override;
    QWidget* loaded(const QString& name) const override;
    void unloadAll() override;

    // Every entry's name, in alphabetical order (--window, --help).
    QStringList names() const;
    // "--window NAME [--page KEY]": the window alone, on its page, not yet
    // shown, over the stored settings and without a main window; null for a
    // name no entry carries (nothing said).
    QWidget* loadAlone(const QString& name, const QString& page);
    // Runs the window loadAlone made, as the program would: modally, or the
    // event loop until it goes.
    void runAlone(const QString& name);

private:
    std::vector<WindowEntry> table();
    const WindowEntry* entry(const QString& name) const;
    QWidget* single(const WindowEntry& entry, const WindowRequest& request);
    static bool prepare(const WindowEntry& entry, QWidget& window, const WindowRequest& request);
    ServiceClient* client() const;
    MailQueue* mailQueue() const;
    // The caller-ID set-up run alone takes the line through a link of its own.
    ServiceClient* linkOfTheWindowAlone();
    vbalGrid& recentCalls();

    DesktopState& m_state;
    frmMessenger* m_popUp;
    Links m_links;
    std::vector<WindowEntry> m_entries;
    std::map<QString, QPointer<QWidget>> m_instances;
    // --window's window and the windows opened beside, until unloadAll.
    QString m_aloneName;
    QPointer<QWidget> m_alone;
    QList<QPair<const WindowEntry*, QPointer<QWidget>>> m_beside;
    bool m_runningAlone = false;
    std::unique_ptr<vbalGrid> m_recentCalls;
    std::unique_ptr<ServiceClient> m_ownLink;
};
