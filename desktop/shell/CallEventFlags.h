#pragma once

#include <QtGlobal>

// Once-per-call guards of the hub's line-event handlers, each set before its
// work and cleared by the events that start the next call: the incoming-call
// actions, the end-of-call actions and the end of a call (which the service
// reports on two channels).
extern bool g_bInCallActionsDone;
extern bool g_bEndActionsDone;
extern bool g_bIdleHandled;

// How many line states the service has reported since the program started;
// until the first, the window shows the line as it was at its load.
extern qint32 g_lLineStatusCount;
