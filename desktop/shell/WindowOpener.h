#pragma once

#include <QString>

class MailQueue;
class QWidget;
class ServiceClient;
struct DesktopState;
class MainWindowHost;

// How the desktop loads and shows its other windows by name: "frmEvents"
// (page: its tab, from 1), "frmProperties" (page: its tree's node, from 1),
// "frmContact", "frmContactList", "frmForward", "frmAccess", "frmSearch",
// "frmLog", "frmDialer", "frmCallDetails" (the main list's selected call),
// "frmAbout", "frmTranser". Another name is said on standard error.
class WindowOpener {
public:
    virtual ~WindowOpener() = default;
    // Loads the window without showing it.
    virtual void Load(const QString& name) = 0;
    // Loads it when needed and shows it modally over owner, on page when it
    // has pages (0: the page its load chose); returns when it closes.
    virtual void ShowModal(const QString& name, int page, QWidget* owner) = 0;
};

// The program's windows over state.
class DesktopWindowOpener final : public WindowOpener {
public:
    // windows: the main window the opened windows work with, once loaded.
    DesktopWindowOpener(DesktopState& state, MainWindowHost& windows);
    void Load(const QString& name) override;
    void ShowModal(const QString& name, int page, QWidget* owner) override;

private:
    ServiceClient* serviceClient() const;
    MailQueue* mailQueue() const;

    DesktopState& m_state;
    MainWindowHost& m_windows;
};

// The opener installed, else a stand-in that says each name and opens nothing.
WindowOpener& CurrentWindowOpener();
// Installs opener (not owned); null gives the stand-in back.
void SetWindowOpener(WindowOpener* opener);
