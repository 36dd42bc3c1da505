#include "desktop/shell/MainWindowFrame.h"

#include "desktop/shell/frmMain.h"

namespace {

std::unique_ptr<MainWindowFrame>& loadedWindow()
{
    static std::unique_ptr<MainWindowFrame> window;
    return window;
}

std::function<std::unique_ptr<MainWindowFrame>(DesktopState&, WindowRegistry&)>& installedFactory()
{
    static std::function<std::unique_ptr<MainWindowFrame>(DesktopState&, WindowRegistry&)> factory;
    return factory;
}

} // namespace

MainWindowFrame* LoadedMainWindow()
{
    return loadedWindow().get();
}

MainWindowFrame& LoadMainWindow(DesktopState& state, WindowRegistry& windows, bool shown)
{
    UnloadMainWindow();
    // The one place the main window is made.
    loadedWindow()
        = installedFactory() ? installedFactory()(state, windows) : std::make_unique<frmMain>(state, windows);
    MainWindowFrame& window = *loadedWindow();
    SetMainWindow(&window);
    window.Load(shown);
    return window;
}

void UnloadMainWindow()
{
    if (!loadedWindow())
        return;
    SetMainWindow(nullptr);
    // Taken out first: what the window's unload runs must see it gone.
    std::unique_ptr<MainWindowFrame> window = std::move(loadedWindow());
    window.reset();
}

void SetMainWindowFactory(
    std::function<std::unique_ptr<MainWindowFrame>(DesktopState&, WindowRegistry&)> factory)
{
    installedFactory() = std::move(factory);
}
