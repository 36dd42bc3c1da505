#pragma once

#include "desktop/foundation/AddressOpener.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialogProvider.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ProcServiceSwitch.h"
#include "desktop/shell/frmMessenger.h"
#include "platform/Backends.h"
#include "platform/ProgramLauncher.h"
#include "platform/SystemctlServiceManager.h"

// The desktop's composition root: builds every back-end of the program once,
// in one place, and hands references down. The state the windows share
// (DesktopState) points at them (DesktopState::services); the main window
// is made over the root's service client, service switch and window
// registry, and attaches its link to that switch while it lives. Made once by
// DesktopMain, after the application object; destroyed in reverse order, the
// main window first, then the registry's windows.
class DesktopRoot {
public:
    DesktopRoot();
    ~DesktopRoot();
    DesktopRoot(const DesktopRoot&) = delete;
    DesktopRoot& operator=(const DesktopRoot&) = delete;

    DesktopState& state() { return m_state; }
    MainWindowHost& windows() { return m_windows; }
    DesktopWindows& windowRegistry() { return m_registry; }
    ServiceClient& client() { return m_client; }
    TranslationTable& translation() { return m_translation; }

private:
    // The text table goes last, after every window that shows its texts.
    TranslationTable m_translation;
    DesktopState m_state;
    // The platform's devices and launchers: the shared ones below and those
    // each window makes its own of are made through it.
    BackendFactory m_backends;
    // What the windows ask the user through, and the browser.
    QtDialogProvider m_dialogs;
    CommonDialogs m_commonDialogs{m_dialogs};
    DesktopAddressOpener m_addresses;
    // systemctl --user, for the link's jobs on the service unit.
    SystemctlServiceManager m_serviceManager;
    // The line and wave controls, made at their first use.
    DesktopDevices m_devices{m_backends};
    // The caller pop-up of the whole run, for calls and the previews.
    frmMessenger m_popUp;
    // The properties window's service switch; the main window's link does
    // the work once attached.
    ProcServiceSwitch m_serviceSwitch{m_backends.NewProgramLauncher()};
    // The process's one set of channels to the service.
    ServiceClient m_client;
    // Every other window, by name; they talk through the client above and
    // the loaded main window's mail queue.
    DesktopWindows m_registry;
    // The main window, over the above; made by mdlMain's load.
    MainWindowHost m_windows;
};
