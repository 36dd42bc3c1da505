#pragma once

#include "common/ChannelMessages.h"
#include "desktop/foundation/CallSession.h"
#include "platform/MessageControl.h"

#include <QObject>
#include <QString>

// The desktop's end of the channels to the service: every endpoint of the
// process, one per channel, made once for the run and handed to whoever
// sends. What the service reports on 307, 309, 310 and 311 arrives here and
// goes out as typed signals, one per message, in the order the texts came.
// Texts from the service are bounded and cleaned here, before anyone lays
// them out.
class ServiceClient : public QObject {
    Q_OBJECT
public:
    // delivery: how the endpoints find their peers (tests may put the other
    // end in this process).
    explicit ServiceClient(MessageControl::Delivery delivery = MessageControl::Delivery::OtherProcesses,
        QObject* parent = nullptr);
    ~ServiceClient() override;
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Binds the seven endpoints in the order the service expects to meet
    // them (308, 307, 306, 305, 309, 310, 311); the results are not looked
    // at: an endpoint that cannot listen shows up as texts that never come.
    void BindAll();

    // Nothing is acknowledged, so a sender asks Channel(n) on its endpoint
    // right before each send. 305 also tells the settings windows whether
    // the service is there.
    MessageControl udiProc; // 305 process control
    MessageControl uDiTTS; // 306 speech tests
    MessageControl udiIn; // 307 line events; "UnLoad_Me" from a second desktop
    MessageControl udiOut; // 308 line commands
    MessageControl uDiCallerID; // 309 caller ID
    MessageControl udiIdle; // 310 end of a call
    MessageControl udiMail; // 311 mails for Postrun

    // The call the service is reporting, as the line events leave it.
    CallSession& call() { return m_call; }
    const CallSession& call() const { return m_call; }

    // How many line states the service has reported since the start; until
    // the first, the main window shows the line as it was at its load.
    qint32 lineStatusCount() const { return m_lineStatusCount; }

signals:
    void incomingCall(bool fromModem);
    void ring(qint32 ringCount);
    // "Tapi_CID" / "Comm_CID" of nine lines or more, each field cut to the
    // record field it fills (the flags to a few characters) and without
    // control characters.
    void callerIdArrived(const ChannelMessages::CallerIdEvent& callerId);
    void callConnected();
    void callDisconnected();
    void monitorDigit(const QString& digit);
    void lineDialing();
    // "Tapi_Idle" on 310 or 307, "Comm_Idle" on 307 only.
    void lineIdle(bool fromModem);
    void lineStatus(qint32 lineState, bool autoMode);
    // "MAIL": the service's mail progress, cleaned for the status bar.
    void mailProgress(const QString& text);
    // "PlayGreet", "RecMessage", "PlayLegalGreet", "RecCall": features this
    // build's service never reports; name is the message's.
    void featureReported(const QString& name);
    // "UnLoad_Me": a second desktop asks this one to exit.
    void unloadRequested();
    // "SendMail" of five fields or more on 311.
    void mailRequested(
        const QString& to, const QString& subject, const QString& body, const QString& attachment);

private:
    void eventArrived(const QString& text);
    void callerIdChannelArrived(const QString& text);
    void idleArrived(const QString& text);
    void mailArrived(const QString& text);

    CallSession m_call;
    qint32 m_lineStatusCount = 0;
    bool m_saidBadMail = false;
};
