#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

// The live processes of the built programs (RingvaleSvc, Ringvale, Postrun,
// the tools) whose XDG_RUNTIME_DIR is runtimeBase: what was started for one
// test's installation, by the test or by a program it started, detached
// ones included.
QList<qint64> programsOfInstallation(const QString& runtimeBase);
