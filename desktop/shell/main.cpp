/*
 * Starts the desktop program. A help request prints and exits before anything else runs. The
 * process is set up before QApplication exists, a ScreenGuard lives only while QApplication is
 * constructed, and the arguments after the program name go to DesktopMain.
 */
#include "desktop/app/DesktopMain.h"
#include "desktop/app/ScreenGuard.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "platform/IniRegistry.h"
#include "platform/LocalListener.h"
#include "platform/UnixSignalRoute.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[])
{
    if (AsksForHelp(argc, argv)) {
        PrintDesktopHelp();
        return 0;
    }
    raiseDescriptorLimit();
    ignoreBrokenPipes();
    PrepareDesktopPlatform(argc, argv);
    auto guard = std::make_unique<ScreenGuard>();
    QApplication app(argc, argv);
    guard.reset();
    IniRegistry::installDefault(SayOnStandardError);
    return DesktopMain(QApplication::arguments().mid(1));
}
