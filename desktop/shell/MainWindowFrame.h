#pragma once

#include "desktop/foundation/MainWindowSurfaces.h"

#include <functional>
#include <memory>

class ServiceLink;
class frmSysTray;
struct DesktopState;

// What the start-up and the link reach of the main window (frmMain): whether
// it is loaded, shown or hidden, its status bar, its tray icon and its exit.
class MainWindowFrame : public MainWindowSurfaces {
public:
    // Loading: the window reads the service mode, builds its menus and tray,
    // then makes the link to the service. shown: made visible;
    // else it lives in the tray.
    virtual void Load(bool shown) = 0;
    virtual void ShowWindow() = 0;
    virtual void HideWindow() = 0;
    // Shown, but as an icon on the task bar (where there is no tray).
    virtual void ShowMinimized() = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual frmSysTray& SysTray() = 0;
    // A notice that holds panel 3 of the status bar until it is cleared:
    // shortText there, wholeText in its tooltip and in the tray's. The line
    // texts that come meanwhile show once it is cleared (the latest one);
    // the tray's tooltip is the product title again.
    virtual void SetStatusNotice(const QString& shortText, const QString& wholeText);
    virtual void ClearStatusNotice();
    // A confirmation in panel 3 that the routine line texts (below) do not
    // replace for holdMs of the clock: the latest that came meanwhile shows
    // then. Any other text of the panel replaces it at once.
    virtual void HoldLineText(const QString& text, qint64 holdMs);
    // The line's state as the service reports it at each greeting.
    virtual void SetRoutineLineText(const QString& text);
    // The program's exit: "UNLOAD" to the service unless it runs as a
    // systemd service, every window unloaded, the event loop ended.
    virtual void ExitApp() = 0;
    // The link to the service the load made; none in a stand-in.
    virtual ServiceLink* link() const { return nullptr; }
};

// Holds the main window from its load to its unload, and is what the other
// windows write the main window's surfaces through: the loaded window's, or,
// while none is loaded, nothing but the progress bar's values (so they read
// back). DesktopRoot owns the program's one.
class MainWindowHost final : public MainWindowSurfaces {
public:
    using Factory = std::function<std::unique_ptr<MainWindowFrame>(DesktopState&)>;

    // factory makes the window over state at each load.
    MainWindowHost(DesktopState& state, Factory factory);
    ~MainWindowHost() override;
    MainWindowHost(const MainWindowHost&) = delete;
    MainWindowHost& operator=(const MainWindowHost&) = delete;

    // The loaded main window; null before its load and after its unload.
    MainWindowFrame* loaded() const { return m_window.get(); }
    // Makes the main window (a loaded one is unloaded first), holds it as
    // loaded and loads it.
    MainWindowFrame& load(bool shown);
    // Unloads it; after this nothing is loaded.
    void unload();

    void SetPanelText(qint32 n, const QString& text) override;
    void SetNoItemsVisible(bool visible) override;
    qint32 ProgressMinimum() const override;
    void SetProgressMinimum(qint32 value) override;
    qint32 ProgressMaximum() const override;
    void SetProgressMaximum(qint32 value) override;
    qint32 ProgressValue() const override;
    void SetProgressValue(qint32 value) override;
    void SetProgressVisible(bool visible) override;
    void MakeEditMenuEna(bool bEna) override;
    void SetPaneColours(const QColor& back, const QColor& text) override;
    void DisplayBallonCallSetails(const QString& sTitle, const QString& sMsg) override;

private:
    DesktopState& m_state;
    Factory m_factory;
    std::unique_ptr<MainWindowFrame> m_window;
    qint32 m_minimum = 0;
    qint32 m_maximum = 100;
    qint32 m_value = 0;
};
