/*
 * Keeps each once-per-call step as one bit of a mask, so claim sets it only while it is clear and
 * release clears it again.
 */
#include "desktop/foundation/CallSession.h"

bool CallSession::claim(Once step)
{
    if (claimed(step))
        return false;
    m_claimed |= bit(step);
    return true;
}

void CallSession::release(Once step)
{
    m_claimed &= ~bit(step);
}

bool CallSession::claimed(Once step) const
{
    return (m_claimed & bit(step)) != 0;
}

void CallSession::forgetCall()
{
    m_phase = Phase::Nothing;
    release(Once::InCallActions);
    callerIdentified = false;
}

void CallSession::setContactDisplay(std::optional<bool> show, std::optional<qint32> style)
{
    // An empty optional keeps the value set before, so one caller ID may change only the style or
    // only the flag.
    if (show)
        m_displayIC = show;
    if (style)
        m_displayStyle = style;
}

void CallSession::forgetContactDisplay()
{
    m_displayIC.reset();
    m_displayStyle.reset();
}
