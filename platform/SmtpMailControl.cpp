// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "platform/SmtpMailControl.h"

#include "moc_SmtpMailControl.cpp"
