// What the user sees of an incoming call: the caller announced once per call
// (pop-up or tray balloon, the details pane, the main window brought up), the
// caller ID filled in, and the end of the call with the new greeting.
#include "desktop/shell/CallPresenter.h"

#include "common/ChannelLayout.h"
#include "common/Clock.h"
#include "common/DateTimeText.h"
#include "common/SharedUtilities.h"
#include "common/Waits.h"
#include "desktop/contacts/ContactPictures.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialerFeedback.h"
#include "desktop/foundation/Translation.h"
#include "desktop/settings/CallerPopUp.h"
#include "desktop/shell/LineEventSurfaces.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "ringvale.shell", QtCriticalMsg)

namespace {

using Once = CallSession::Once;

constexpr int kReadyText = 801;
const QString kUnknown = QStringLiteral("UNKNOWN");

// The contact's picture, named by a plain file name inside Pics/; a path, a
// "..", a separator or a control character names no picture.
QString picturePath(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u".." || name.contains(u'/') || name.contains(u'\\')
        || withoutControlCharacters(name) != name)
        return {};
    return ContactPictures::folder() + name;
}

// The balloon's line of a caller: the contact, when one is named, after them.
QString callerText(const QString& name, const QString& number, const QString& contact)
{
    QString text = name + QStringLiteral("  ") + number;
    if (!contact.isEmpty())
        text += QStringLiteral(" - ") + contact;
    return text;
}

// The balloon's message as it came: the tray escapes it where it reads markup.
void showBalloon(MainWindowFrame* window, const QString& text)
{
    if (window)
        window->DisplayBallonCallSetails(g_sTrans(CallPresenter::kIncomingCallText), text);
}

void saidShown(const char* where, const QString& name, const QString& number, const QString& contact)
{
    qCDebug(lcShell).nospace() << "caller shown: " << where << " name " << name << " number " << number
                               << " contact " << contact;
}

} // namespace

void CallPresenter::forgetLastContact()
{
    m_call.contactName.clear();
    m_call.pictureFile.clear();
    if (LineEventSurfaces* window = lineSurfaces()) {
        window->SetCallDetail(LineEventSurfaces::Detail::ContactName, QString());
        window->SetCallerPicture(QString());
    }
}

void CallPresenter::DoInCallActions()
{
    if (m_call.claim(Once::InCallActions)) {
        // A caller ID handled before the call's report already named the
        // caller: the announcement shows it.
        const bool identified = m_call.callerIdentified;
        if (!identified) {
            m_call.callerName = kUnknown;
            m_call.callerNumber = kUnknown;
            // Beside "UNKNOWN", the last call's contact would read as this caller.
            forgetLastContact();
        }
        const QString& name = m_call.callerName;
        const QString& number = m_call.callerNumber;
        const QString& contact = m_call.contactName;
        MainWindowFrame* frame = m_window;
        if (LineEventSurfaces* window = lineSurfaces()) {
            const QDateTime now = Clock::instance().now();
            window->SetCallDetail(LineEventSurfaces::Detail::CallerName, name);
            window->SetCallDetail(LineEventSurfaces::Detail::CallerNumber, number);
            window->SetCallDetail(LineEventSurfaces::Detail::Date, DateTimeText::formatDate(now.date()));
            window->SetCallDetail(LineEventSurfaces::Detail::Time, DateTimeText::formatTime(now.time()));
        }
        if (m_call.displayIC(m_state.bDisplayIC)) {
            if (m_call.displayStyle(m_state.sCallDisplay) != 0) {
                showBalloon(frame, callerText(name, number, contact));
                saidShown("balloon", name, number, contact);
            } else {
                CallerPopUp& popUp = m_state.services.PopUp();
                popUp.Load();
                popUp.SetTitle(g_sTrans(kIncomingCallText));
                popUp.lAnimateFaster = m_state.lAnimateFaster;
                popUp.bAnimate = m_state.bAnimate;
                popUp.bClose = m_state.bClosePersonal;
                popUp.lCloseAfter = m_state.lClosePersonalAfter;
                popUp.SetCallerName(name);
                popUp.SetCallerNumber(number);
                if (identified) {
                    popUp.SetContact(contact);
                    if (const QString picture = picturePath(m_call.pictureFile); !picture.isEmpty())
                        popUp.SetPicture(picture);
                }
                popUp.Display();
                saidShown("pop-up", name, number, contact);
            }
        }
        if (m_state.bOpenAppOnCall && frame)
            frame->ShowWindow();
    }
    m_call.setPhase(CallSession::Phase::Income);
}

void CallPresenter::OnCallerId(const ChannelMessages::CallerIdEvent& id)
{
    const QString& CallerName = id.callerName;
    const QString& CallerNumber = id.callerNumber;
    const QString& ContactName = id.contactName;
    const QString& PictureFile = id.pictureFile;

    // The contact's own display settings, for this call only.
    m_call.setContactDisplay(
        ChannelLayout::parseBool(id.showCallDetails), ChannelLayout::parseNumber(id.displayStyle));
    if (m_state.bWhenCallerID) {
        m_call.release(Once::EndActions);
        m_call.release(Once::IdleHandled);
        DoInCallActions();
    }
    m_call.callerName = CallerName;
    m_call.callerNumber = CallerNumber;
    m_call.contactName = ContactName;
    m_call.pictureFile = PictureFile;

    const QString picture = picturePath(PictureFile);
    if (LineEventSurfaces* window = lineSurfaces()) {
        window->SetCallDetail(LineEventSurfaces::Detail::CallerName, CallerName);
        window->SetCallDetail(LineEventSurfaces::Detail::CallerNumber, CallerNumber);
        window->SetCallDetail(LineEventSurfaces::Detail::ContactName, ContactName);
        // A picture that cannot be read leaves the one shown before.
        window->SetCallerPicture(picture);
    }
    if (m_call.displayIC(m_state.bDisplayIC)) {
        if (m_call.displayStyle(m_state.sCallDisplay) != 0) {
            showBalloon(m_window, callerText(CallerName, CallerNumber, ContactName));
            saidShown("balloon", CallerName, CallerNumber, ContactName);
        } else {
            // A pop-up the user closed stays closed.
            CallerPopUp& popUp = m_state.services.PopUp();
            if (popUp.IsLoaded()) {
                popUp.SetTitle(g_sTrans(kIncomingCallText));
                popUp.SetCallerName(CallerName);
                popUp.SetCallerNumber(CallerNumber);
                popUp.SetContact(ContactName);
                if (!picture.isEmpty())
                    popUp.SetPicture(picture);
                saidShown("pop-up", CallerName, CallerNumber, ContactName);
            }
        }
    }
    AddToLineDisplayStatusBar(CallerName + u' ' + CallerNumber);
    m_call.setPhase(CallSession::Phase::Income);
    m_call.callerIdentified = true;
}

void CallPresenter::DoEndCallActions()
{
    if (!m_call.claim(Once::EndActions))
        return;
    MainWindowFrame* frame = m_window;
    LineEventSurfaces* window = lineSurfaces();
    if (window && frame && (window->IsMinimizedWindow() || m_state.bMainHidden || !frame->IsWindowVisible()))
        window->StartBlink();
    m_call.release(Once::InCallActions);
    m_call.setPhase(CallSession::Phase::Nothing);
    m_call.forgetContactDisplay();
    if (window)
        window->ShowRecentCalls();
}

void CallPresenter::OnLineIdle()
{
    if (!m_call.claim(Once::IdleHandled))
        return;
    m_call.callerIdentified = false;
    if (DialerFeedback* dialer = m_state.dialer)
        dialer->CallEnded();
    DoEndCallActions();
    AddToLineDisplayStatusBar(g_sTrans(kReadyText));
    // In place of a nested wait: the handler returns, and messages that come
    // meanwhile (a new call) are handled as at any other time.
    RunAfter(kGreetAfterIdleMs, this, [this] { emit greetingDue(); });
}
