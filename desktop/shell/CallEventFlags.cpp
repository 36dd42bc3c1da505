/*
 * Defines the once-per-call guards and the line-status count, all starting cleared.
 */
#include "desktop/shell/CallEventFlags.h"

bool g_bInCallActionsDone = false;
bool g_bEndActionsDone = false;
bool g_bIdleHandled = false;
qint32 g_lLineStatusCount = 0;
