#pragma once

class AddressOpener;
class BackendFactory;
class CallerPopUp;
class CommonDialogs;
class DialogProvider;
class MainDevices;
class MainWindowSurfaces;
class ServiceManagerControl;
class ServiceSwitch;
class TranslationTable;

// The back-ends the desktop's windows work through. DesktopRoot builds each
// once and points these at them; a test points them at its doubles. Nothing
// here is owned, and nothing looks them up anywhere else.
struct DesktopServices {
    // The message box and the common dialogs.
    DialogProvider* dialogs = nullptr;
    // The Open, Save and Colour dialogs over it, with what they remember.
    CommonDialogs* commonDialogs = nullptr;
    // The user's browser.
    AddressOpener* addresses = nullptr;
    // The main window's status bar, progress bar, menu, pane and balloon:
    // the loaded window's, or nothing while none is loaded.
    MainWindowSurfaces* mainWindow = nullptr;
    // The line and wave controls the settings windows list devices from.
    MainDevices* devices = nullptr;
    // The caller pop-up of the whole run.
    CallerPopUp* popUp = nullptr;
    // The service switch of the link; it does nothing until the link is there.
    ServiceSwitch* serviceSwitch = nullptr;
    // The user's systemd instance, which the link installs, starts and
    // stops the service unit through.
    ServiceManagerControl* serviceManager = nullptr;
    // What a window makes its own devices and launchers through (each window
    // plays its own sounds, opens its own port).
    BackendFactory* backends = nullptr;
    // The run's text table, which the start-up loads and installs.
    TranslationTable* translation = nullptr;

    DialogProvider& Dialogs() const { return *dialogs; }
    CommonDialogs& FileDialogs() const { return *commonDialogs; }
    AddressOpener& Addresses() const { return *addresses; }
    MainWindowSurfaces& MainWindow() const { return *mainWindow; }
    MainDevices& Devices() const { return *devices; }
    CallerPopUp& PopUp() const { return *popUp; }
    ServiceSwitch& Service() const { return *serviceSwitch; }
    ServiceManagerControl& ServiceManager() const { return *serviceManager; }
    BackendFactory& Backends() const { return *backends; }
    TranslationTable& Translation() const { return *translation; }
};
