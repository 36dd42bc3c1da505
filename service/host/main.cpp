/*
 * Readies the process, installs the default settings store with SaySettingsSetAside for its
 * notices, and runs Main without the program name.
 */
#include "platform/IniRegistry.h"
#include "platform/LocalListener.h"
#include "platform/UnixSignalRoute.h"
#include "service/host/mdlMain.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    raiseDescriptorLimit();
    ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    IniRegistry::installDefault(SaySettingsSetAside);
    return Main(app.arguments().mid(1));
}
