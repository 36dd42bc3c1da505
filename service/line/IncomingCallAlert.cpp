/*
 * Implements the incoming-call alert without playing anything: when the call's options ask for a
 * sound or spoken text, it writes one system-journal line saying nothing was played.
 */
#include "service/line/IncomingCallAlert.h"

#include "service/core/CallOptions.h"
#include "service/core/Journal.h"
#include "service/line/LineActions.h"

void AlertStandIn::PlayIncomingCallAlert(LineActions& line)
{
    const CallOptions& options = line.call().options;
    if (options.bPlaySound_IC || options.SayText)
        line.journal().WriteSysJournal(
            QStringLiteral("Incoming-call alerts are not built yet: nothing played"), 0,
            QStringLiteral("PlayIncomingCallAlert"));
}

#include "moc_IncomingCallAlert.cpp"
