#include "desktop/app/DesktopRoot.h"

#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmMain.h"
#include "platform/ProgramLauncher.h"

DesktopRoot::DesktopRoot()
    : m_registry(m_state, &m_popUp,
        {[this]() -> ServiceClient* { return &m_client; },
            [this]() -> MailQueue* {
                // The mail queue is the loaded main window's link's.
                MainWindowFrame* main = m_windows.loaded();
                return main && main->link() ? main->link()->mail.MailForm() : nullptr;
            }})
    , m_windows(m_state, [this](DesktopState& state) {
        return std::make_unique<frmMain>(state, m_client, m_serviceSwitch, m_registry);
    })
{
    DesktopServices& services = m_state.services;
    services.dialogs = &m_dialogs;
    services.commonDialogs = &m_commonDialogs;
    services.addresses = &m_addresses;
    services.mainWindow = &m_windows;
    services.devices = &m_devices;
    services.popUp = &m_popUp;
    services.serviceSwitch = &m_serviceSwitch;
    services.serviceManager = &m_serviceManager;
    services.backends = &m_backends;
    services.translation = &m_translation;
}

DesktopRoot::~DesktopRoot()
{
    // The main window goes while everything it was given is still there,
    // then the windows it opened.
    m_windows.unload();
    m_registry.unloadAll();
}
