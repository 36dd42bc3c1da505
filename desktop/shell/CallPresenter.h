#pragma once

#include "desktop/foundation/ServiceClient.h"

#include <QObject>
#include <QString>

class LineEventSurfaces;
class MainWindowFrame;

class CallSession;
struct DesktopState;

// What the user sees of the calls the service reports: status texts, the
// dialer's feedback, the line's state, and the caller (pop-up or balloon,
// the details pane, the main window brought up, the recent calls at the
// end). It follows the client's line events in the order they come and
// keeps its state in the client's call session.
class CallPresenter : public QObject {
    Q_OBJECT
public:
    // The 3 s between the end of a call and the new greeting.
    static constexpr qint64 kGreetAfterIdleMs = 3000;
    // "Incoming call", shown at the ring and at the caller ID.
    static constexpr int kIncomingCallText = 802;
    // The status bar's short form of a call that waits to be stored.
    static constexpr char16_t kCallWaitsShort[] = u"A call cannot be stored; it is kept.";
    // How long the news that the waiting calls are stored stays against the
    // line state the next greeting brings; a call's own texts replace it.
    static constexpr qint64 kCallsStoredShownMs = 5000;

    // state: the call-display options it reads and the line state it keeps;
    // window: the main window it shows the calls on (none for a link alone).
    CallPresenter(
        ServiceClient& client, DesktopState& state, MainWindowFrame* window, QObject* parent = nullptr);

    // Panel 3 of the main window's status bar.
    void AddToLineDisplayStatusBar(const QString& sStr);
    // The once-per-call actions (CallerDisplay.cpp): the caller announced,
    // and the end of a call.
    void DoInCallActions();
    void DoEndCallActions();

signals:
    // kGreetAfterIdleMs after a call's end: the service is to be greeted
    // again. A new call meanwhile is shown as at any other time.
    void greetingDue();

private:
    // Phases and line state (CallPresenter.cpp).
    void OnIncomingCall();
    void OnRing(qint32 RingCount);
    void OnCallConnected();
    void OnCallDisconnected();
    void OnMonitorDigit(const QString& Digit);
    void OnLineDialing();
    void OnLineStatus(qint32 LineState, bool AutoMode);
    void OnFeature(const QString& name);
    void OnMailProgress(const QString& text);
    // The caller display (CallerDisplay.cpp).
    void OnCallerId(const ChannelMessages::CallerIdEvent& id);
    void OnLineIdle();
    // A new call: the contact name and picture of the call before go from
    // the session and the details pane.
    void forgetLastContact();

    // The main window's line-event surfaces; null without a window.
    LineEventSurfaces* lineSurfaces() const;

    CallSession& m_call;
    DesktopState& m_state;
    MainWindowFrame* const m_window;
};
