#pragma once

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ProcServiceSwitch.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmMAPI.h"
#include "desktop/shell/frmMain.h"
#include "platform/ProgramLauncher.h"
#include "tests/desktop/foundation/RecordingWindows.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/settings/RecordedPopUp.h"

#include <memory>

// The desktop's graph as DesktopRoot builds it, over doubles for the
// dialogs, the browser, the main window's stand-in surfaces and the caller
// pop-up: the state, the devices, the service switch, the service client,
// a recording window registry (or the program's, from useProgramWindows,
// before the load) and the main window host, whose window is the real
// frmMain unless a test gives a factory of its own.
struct ShellRoot {
    explicit ShellRoot(MainWindowHost::Factory factory = {})
        : windows(state, factory ? std::move(factory) : MainWindowHost::Factory([this](DesktopState& s) {
            return std::make_unique<frmMain>(s, client, serviceSwitch, *registry);
        }))
    {
        state.services.devices = &devices;
        state.services.popUp = &popUp;
        state.services.serviceSwitch = &serviceSwitch;
        state.services.mainWindow = &windows;
    }
    ~ShellRoot() { windows.unload(); }
    ShellRoot(const ShellRoot&) = delete;
    ShellRoot& operator=(const ShellRoot&) = delete;

    // The program's registry, linked as DesktopRoot links it, instead of the
    // recording one; popUp: the events window's preview, if a test wants it.
    DesktopWindows& useProgramWindows(frmMessenger* popUp = nullptr)
    {
        programWindows = std::make_unique<DesktopWindows>(state, popUp,
            DesktopWindows::Links{[this]() -> ServiceClient* { return &client; },
                [this]() -> MailQueue* {
                    MainWindowFrame* main = windows.loaded();
                    return main && main->link() ? main->link()->mail.MailForm() : nullptr;
                }});
        registry = programWindows.get();
        return *programWindows;
    }

    DesktopState state;
    TestServices services{state};
    RecordedPopUp popUp;
    DesktopDevices devices{services.backends};
    ProcServiceSwitch serviceSwitch{services.backends.NewProgramLauncher()};
    ServiceClient client;
    RecordingWindows opener;
    std::unique_ptr<DesktopWindows> programWindows;
    WindowRegistry* registry = &opener;
    MainWindowHost windows;
};
