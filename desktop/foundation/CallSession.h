#pragma once

#include <QString>

#include <optional>

// The desktop's view of the call the service is reporting: its phase, which
// once-per-call steps have run, and the caller as far as it is known. The
// line-event handlers change it; the line switch and the tray balloon ask
// it whether a call is on.
class CallSession {
public:
    enum class Phase {
        Nothing, // no call: at start and after a call's end actions
        Income, // an incoming call rings or has been identified
        Answered, // a call (incoming or dialled) is connected
    };
    // Steps that run once per call. Each is claimed before its work (and
    // before anything that lets events run), so a repeat that arrives
    // meanwhile finds it claimed; the events that start the next call
    // release them.
    enum class Once {
        InCallActions, // the caller announced
        EndActions, // the end of the call shown
        IdleHandled, // the end reported (it comes on two channels)
    };

    Phase phase() const { return m_phase; }
    void setPhase(Phase phase) { m_phase = phase; }
    // Neither ringing nor connected: the line may be switched.
    bool isQuiet() const { return m_phase == Phase::Nothing; }

    // True, and the step claimed, when it had not run yet.
    bool claim(Once step);
    void release(Once step);
    bool claimed(Once step) const;

    // The service that reported the call has ended: no end of the call will
    // come. The line is quiet, and the next call is announced as its own.
    void forgetCall();

    // The caller: "UNKNOWN" from the announcement until the caller ID. The
    // last caller stays until the next call's announcement; its contact
    // and picture go as soon as the next call is reported.
    QString callerName;
    QString callerNumber;
    QString contactName;
    QString pictureFile;
    // A caller ID has come since the line was last idle: the caller above is
    // this call's. The report of the call comes on another channel and may
    // be handled after it; it then takes nothing of this caller away.
    bool callerIdentified = false;

    // A contact's own display settings (from its caller ID) hold for its own
    // call only: each call starts from the stored ones.
    bool displayIC(bool stored) const { return m_displayIC.value_or(stored); }
    qint32 displayStyle(qint32 stored) const { return m_displayStyle.value_or(stored); }
    void setContactDisplay(std::optional<bool> show, std::optional<qint32> style);
    void forgetContactDisplay();

private:
    static unsigned bit(Once step) { return 1u << static_cast<unsigned>(step); }

    Phase m_phase = Phase::Nothing;
    unsigned m_claimed = 0;
    std::optional<bool> m_displayIC;
    std::optional<qint32> m_displayStyle;
};
