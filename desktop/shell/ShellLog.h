#pragma once

#include <QLoggingCategory>

// The shell's debug lines: what the user was shown (the caller, the status
// bar, the tray's tip), for the tests that run the real program.
Q_DECLARE_LOGGING_CATEGORY(lcShell)
