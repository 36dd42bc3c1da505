#pragma once

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/MainDevices.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ProcServiceSwitch.h"
#include "desktop/shell/frmMain.h"
#include "platform/ProgramLauncher.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/desktop/settings/RecordedPopUp.h"

#include <memory>

// The desktop's graph as DesktopRoot builds it, over doubles for the
// dialogs, the browser, the main window's stand-in surfaces and the caller
// pop-up: the state, the devices, the service switch, the service client
// and the main window host, whose window is the real frmMain unless a test
// gives a factory of its own.
struct ShellRoot {
    explicit ShellRoot(MainWindowHost::Factory factory = {})
        : windows(state, factory ? std::move(factory) : MainWindowHost::Factory([this](DesktopState& s) {
            return std::make_unique<frmMain>(s, client, serviceSwitch);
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

    DesktopState state;
    TestServices services{state};
    RecordedPopUp popUp;
    DesktopDevices devices;
    ProcServiceSwitch serviceSwitch;
    ServiceClient client;
    MainWindowHost windows;
};
