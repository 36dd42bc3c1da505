// The call phases, the line state and the status texts of the line events.
#include "desktop/shell/CallPresenter.h"

#include "common/ChannelMessages.h"
#include "common/SettingsTable.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialerFeedback.h"
#include "desktop/foundation/StoreSignals.h"
#include "desktop/foundation/Translation.h"
#include "desktop/shell/LineEventSurfaces.h"
#include "desktop/shell/MainWindowFrame.h"

namespace {

using Once = CallSession::Once;

constexpr int kRingText = 803;
constexpr int kConnectedText = 804;
constexpr int kDisconnectedText = 807;
constexpr int kDigitText = 298;
constexpr int kDialingText = 366;
constexpr int kDialerConnectedText = 367;
constexpr int kLineOnText = 100;
constexpr int kLineOffText = 101;
constexpr int kAutoModeText = 102;
constexpr int kLineIsOnText = 814;
constexpr int kLineIsOffText = 815;
constexpr int kAutoOnUntilText = 816;
constexpr int kAutoOffUntilText = 817;

// Service features this build never reports, named as the status bar would.
int featureText(const QString& name)
{
    if (name == MessageName::PlayGreet)
        return 805;
    if (name == MessageName::RecMessage)
        return 806;
    if (name == MessageName::PlayLegalGreet)
        return 808;
    if (name == MessageName::RecCall)
        return 809;
    return 0;
}

} // namespace

LineEventSurfaces* CallPresenter::lineSurfaces() const
{
    return dynamic_cast<LineEventSurfaces*>(m_window);
}

CallPresenter::CallPresenter(
    ServiceClient& client, DesktopState& state, MainWindowFrame* window, QObject* parent)
    : QObject(parent)
    , m_call(client.call())
    , m_state(state)
    , m_window(window)
{
    // The modem's twins act exactly as the line device's events.
    connect(&client, &ServiceClient::incomingCall, this, &CallPresenter::OnIncomingCall);
    connect(&client, &ServiceClient::ring, this, &CallPresenter::OnRing);
    connect(&client, &ServiceClient::callerIdArrived, this, &CallPresenter::OnCallerId);
    connect(&client, &ServiceClient::callConnected, this, &CallPresenter::OnCallConnected);
    connect(&client, &ServiceClient::callDisconnected, this, &CallPresenter::OnCallDisconnected);
    connect(&client, &ServiceClient::monitorDigit, this, &CallPresenter::OnMonitorDigit);
    connect(&client, &ServiceClient::lineDialing, this, &CallPresenter::OnLineDialing);
    connect(&client, &ServiceClient::lineIdle, this, &CallPresenter::OnLineIdle);
    connect(&client, &ServiceClient::lineStatus, this, &CallPresenter::OnLineStatus);
    connect(&client, &ServiceClient::mailProgress, this, &CallPresenter::OnMailProgress);
    connect(&client, &ServiceClient::featureReported, this, &CallPresenter::OnFeature);
}

void CallPresenter::AddToLineDisplayStatusBar(const QString& sStr)
{
    if (m_window)
        m_window->SetPanelText(3, sStr);
}

void CallPresenter::OnMailProgress(const QString& text)
{
    // A call that waits to be stored is said until it is stored: the line
    // texts meanwhile do not replace it.
    if (text.startsWith(QStringView(ChannelMessages::kCallCannotBeStored))) {
        if (m_window)
            m_window->SetStatusNotice(QString::fromUtf16(kCallWaitsShort), text);
        return;
    }
    if (text != QStringView(ChannelMessages::kWaitingCallsStored)) {
        AddToLineDisplayStatusBar(text);
        return;
    }
    // Held first: the line text under the notice never shows between them.
    if (m_window) {
        m_window->HoldLineText(text, kCallsStoredShownMs);
        m_window->ClearStatusNotice();
    }
    // Calls kept through a write outage are in their files only now.
    emit m_state.stores.callsChanged();
}

void CallPresenter::OnFeature(const QString& name)
{
    if (const int feature = featureText(name))
        AddToLineDisplayStatusBar(g_sTrans(kConnectedText) + QStringLiteral(" - ") + g_sTrans(feature));
}

void CallPresenter::OnIncomingCall()
{
    // A new call: the last caller's contact, and what it chose for its
    // display, are over; this call's caller ID names its own. When that
    // caller ID was handled first, they are this call's already.
    if (!m_call.callerIdentified) {
        m_call.forgetContactDisplay();
        forgetLastContact();
    }
    if (!m_state.bWhenCallerID) {
        m_call.release(Once::EndActions);
        m_call.release(Once::IdleHandled);
        DoInCallActions();
    }
    m_call.release(Once::IdleHandled);
    AddToLineDisplayStatusBar(g_sTrans(kIncomingCallText));
}

void CallPresenter::OnRing(qint32 RingCount)
{
    if (!m_state.bWhenCallerID && RingCount < 2)
        DoInCallActions();
    m_call.release(Once::IdleHandled);
    if (LineEventSurfaces* window = lineSurfaces())
        window->SetCallDetail(
            LineEventSurfaces::Detail::RingNumber, QStringLiteral("Ring : %1").arg(RingCount));
    AddToLineDisplayStatusBar(g_sTrans(kRingText) + u' ' + QString::number(RingCount));
    m_call.setPhase(CallSession::Phase::Income);
}

void CallPresenter::OnCallConnected()
{
    m_call.release(Once::EndActions);
    m_call.release(Once::InCallActions);
    m_call.release(Once::IdleHandled);
    // The box of CallReady lets events run: the dialer may be gone after it,
    // and the call may have ended meanwhile, which leaves the line idle.
    if (m_state.bCallOutPending && m_state.dialer) {
        m_state.dialer->CallReady();
        if (m_call.claimed(Once::IdleHandled))
            return;
        if (DialerFeedback* dialer = m_state.dialer)
            dialer->SetStatusText(g_sTrans(kDialerConnectedText));
    }
    if (m_state.bCallOutRecPending && m_state.dialer) {
        m_state.dialer->CallReady();
        if (m_call.claimed(Once::IdleHandled))
            return;
        if (DialerFeedback* dialer = m_state.dialer)
            dialer->StartSecondsCounter();
    }
    AddToLineDisplayStatusBar(g_sTrans(kConnectedText));
    m_call.setPhase(CallSession::Phase::Answered);
}

void CallPresenter::OnCallDisconnected()
{
    AddToLineDisplayStatusBar(g_sTrans(kDisconnectedText));
}

void CallPresenter::OnMonitorDigit(const QString& Digit)
{
    AddToLineDisplayStatusBar(g_sTrans(kDigitText) + QStringLiteral(" : ") + Digit);
}

void CallPresenter::OnLineDialing()
{
    m_call.release(Once::EndActions);
    // The dialled call's end is handled like any other call's.
    m_call.release(Once::IdleHandled);
    if (DialerFeedback* dialer = m_state.dialer) {
        dialer->DisableDialButtons();
        dialer->SetStatusText(g_sTrans(kDialingText) + u' ' + dialer->NumberText());
    }
}

void CallPresenter::OnLineStatus(qint32 LineState, bool AutoMode)
{
    const auto store = [](const char* value) {
        if (!WriteSetting(Setting::cmbLineStat, QLatin1String(value)))
            qWarning("Ringvale: cmbLineStat cannot be written in the settings store.");
    };
    // The properties window shows it from the client's signal itself.
    if (AutoMode)
        store("2");
    else if (LineState == 0)
        store("0");

    m_state.bAutoMode = AutoMode;
    LineEventSurfaces* window = lineSurfaces();
    if (AutoMode && window)
        window->SetLineButton(g_sTrans(kAutoModeText));
    if (LineState != 0 && LineState != 1)
        return;
    const bool closed = LineState == 1;
    if (window) {
        if (!AutoMode)
            window->SetLineButton(g_sTrans(closed ? kLineOffText : kLineOnText));
        window->SetLineButtonImage(closed ? 1 : 0);
        window->SetLineMarks(!closed, closed);
    }
    m_state.bLineOff = closed;
    if (!m_window)
        return;
    if (AutoMode)
        m_window->SetRoutineLineText(closed ? g_sTrans(kAutoOffUntilText) + u' ' + m_state.sTimeOn
                                            : g_sTrans(kAutoOnUntilText) + u' ' + m_state.sTimeOff);
    else
        m_window->SetRoutineLineText(g_sTrans(closed ? kLineIsOffText : kLineIsOnText));
}

#include "moc_CallPresenter.cpp"
