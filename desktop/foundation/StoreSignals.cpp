// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "desktop/foundation/StoreSignals.h"

#include "moc_StoreSignals.cpp"
