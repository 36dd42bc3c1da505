#pragma once

#include <QString>

// Says a line on standard error as the desktop's own ("Ringvale: text"),
// flushed at once so it is not lost if the program ends next.
void SayOnStandardError(const QString& text);
