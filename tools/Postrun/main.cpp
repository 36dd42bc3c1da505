/*
 * Ignores broken pipes, installs the default settings registry and passes PostrunTool::run every
 * argument after the program name.
 */
#include "platform/IniRegistry.h"
#include "platform/UnixSignalRoute.h"
#include "tools/Postrun/PostrunTool.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    ignoreBrokenPipes();
    QCoreApplication app(argc, argv);
    // The journal's switches are settings.
    IniRegistry::installDefault();
    return PostrunTool::run(app.arguments().mid(1));
}
