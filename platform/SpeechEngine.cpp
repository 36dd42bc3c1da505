// The meta-object code of the interface, compiled here with its batch
// rather than in a unit of its own.
#include "platform/SpeechEngine.h"

#include "moc_SpeechEngine.cpp"
