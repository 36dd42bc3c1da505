#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The live processes of the built programs (RingvaleSvc, Ringvale, Postrun,
// the tools) whose XDG_RUNTIME_DIR is runtimeBase: what was started for one
// test's installation, by the test or by a program it started, detached
// ones included.
QList<qint64> programsOfInstallation(const QString& runtimeBase);

// Ends what is still running of the installation this process's environment
// names (RINGVALE_HOME, XDG_RUNTIME_DIR = runtimeBase): a service or Postrun
// is told "UNLOAD" once it listens, anything left after timeoutMs is killed.
// A program that outlived its test would find its runtime folder gone and
// make another outside the test's folders. The pids that had to be killed.
QList<qint64> endProgramsOfInstallation(const QString& runtimeBase, int timeoutMs);
