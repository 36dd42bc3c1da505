// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "tests/support/TestMailAndLauncher.h"

#include "moc_TestMailAndLauncher.cpp"
