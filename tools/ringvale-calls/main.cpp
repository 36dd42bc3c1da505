/*
 * Starts the call-list tool, handing runCallsTool the arguments after the program name, with
 * standard output and error as text streams.
 */
#include "tools/ringvale-calls/CallsTool.h"

#include "platform/IniRegistry.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    IniRegistry::installDefault(); // purge reads the retention setting
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runCallsTool(app.arguments().mid(1), out, err);
}
