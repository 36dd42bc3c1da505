#include "desktop/app/DesktopRoot.h"

#include "desktop/shell/frmMain.h"
#include "platform/ProgramLauncher.h"

DesktopRoot::DesktopRoot()
    : m_windows(m_state,
        [this](DesktopState& state) { return std::make_unique<frmMain>(state, m_client, m_serviceSwitch); })
{
    DesktopServices& services = m_state.services;
    services.dialogs = &m_dialogs;
    services.commonDialogs = &m_commonDialogs;
    services.addresses = &m_addresses;
    services.mainWindow = &m_windows;
    services.devices = &m_devices;
    services.popUp = &m_popUp;
    services.serviceSwitch = &m_serviceSwitch;
}

DesktopRoot::~DesktopRoot()
{
    // The main window goes while everything it was given is still there.
    m_windows.unload();
}
