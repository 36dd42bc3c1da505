/*
 * Decides whether a forwarding action covers a call type: action 0 covers every type, 1 only "2",
 * 2 only "3".
 */
#include "service/line/CallForwarding.h"

#include <QString>

bool ForwardsCallType(qint16 action, const QString& callType)
{
    return action == 0 || (action == 1 && callType == u"2") || (action == 2 && callType == u"3");
}

#include "moc_CallForwarding.cpp"
