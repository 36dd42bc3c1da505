#pragma once

#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "platform/Backends.h"
#include "tests/desktop/foundation/RecordedAddresses.h"
#include "tests/desktop/foundation/RecordedMainWindow.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/ServiceManagerOverride.h"

// The back-ends of the foundation as a test's windows work through them: a
// double for each, which state's services point at while this lives, and the
// platform's own factory of devices (the test environment picks what it
// makes) and service manager (systemctl, or a ServiceManagerOverride's).
// The settings' back-ends (devices, pop-up, service switch) a test
// adds itself.
struct TestServices {
    explicit TestServices(DesktopState& state)
        : m_state(state)
    {
        DesktopServices& services = state.services;
        services.dialogs = &dialogs;
        services.commonDialogs = &commonDialogs;
        services.addresses = &addresses;
        services.mainWindow = &mainWindow;
        services.backends = &backends;
        services.serviceManager = &serviceManager;
        services.translation = &translation;
    }
    ~TestServices()
    {
        DesktopServices& services = m_state.services;
        services.dialogs = nullptr;
        services.commonDialogs = nullptr;
        services.addresses = nullptr;
        services.mainWindow = nullptr;
        services.backends = nullptr;
        services.serviceManager = nullptr;
        services.translation = nullptr;
    }
    TestServices(const TestServices&) = delete;
    TestServices& operator=(const TestServices&) = delete;

    ScriptedDialogs dialogs;
    CommonDialogs commonDialogs{dialogs};
    RecordedAddresses addresses;
    RecordedMainWindow mainWindow;
    BackendFactory backends;
    TestServiceManager serviceManager;
    // The start-up's table; the window tests load theirs with LoadTranslation.
    TranslationTable translation;

private:
    DesktopState& m_state;
};

// The platform's factory of devices and the service manager alone, for tests
// that build a link or a window over a state with no other doubles.
struct TestBackends {
    explicit TestBackends(DesktopState& state)
    {
        state.services.backends = &factory;
        state.services.serviceManager = &serviceManager;
    }
    BackendFactory factory;
    TestServiceManager serviceManager;
};

// A state and its doubles, for tests that build windows without a fixture
// of their own.
struct TestDesktop {
    DesktopState state;
    TestServices services{state};
};
