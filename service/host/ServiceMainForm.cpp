// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "service/host/ServiceMainForm.h"

#include "moc_ServiceMainForm.cpp"
