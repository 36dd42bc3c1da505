// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "service/line/ModemSerialPath.h"

#include "moc_ModemSerialPath.cpp"
