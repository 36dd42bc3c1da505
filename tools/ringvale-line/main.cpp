/*
 * Entry point: hands the arguments after the program name to runLineTool with standard output and
 * error streams.
 */
#include "tools/ringvale-line/LineTool.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return runLineTool(app.arguments().mid(1), out, err);
}
