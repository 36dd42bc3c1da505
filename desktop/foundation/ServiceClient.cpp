/*
 * Turns the service's texts into typed signals. Each arriving text is split into bounded lines,
 * and its first line names the message. An unrecognised name emits nothing. Caller-ID fields are
 * cut to their record widths, the flags to eight characters, and stripped of control characters.
 * Only the event, caller-ID, idle and mail endpoints get handlers here; the command, speech and
 * process endpoints are only made and bound.
 */
#include "desktop/foundation/ServiceClient.h"

#include "common/CallRecord.h"
#include "common/ChannelLayout.h"
#include "common/ChannelMessages.h"
#include "common/ContactRecord.h"
#include "common/FixedRecord.h"
#include "common/SharedUtilities.h"

#include <cstdio>
#include <optional>

namespace {

// "True", "False", a display style: anything longer is no value of theirs.
constexpr int kFlagChars = 8;
// A mail's progress or a digit: a short text for the status bar.
constexpr int kStatusTextBytes = 256;

// Lines 2 to 8 of a caller-ID message, each cut to what its record field
// holds, so no label lays out more; nothing when it has fewer than nine.
std::optional<ChannelMessages::CallerIdEvent> callerIdOf(const QStringList& lines, bool fromModem)
{
    // Index 8 is the last field read, so nine lines are the fewest that fill an event; index 1 is
    // never read.
    if (lines.size() < 9)
        return std::nullopt;
    const auto field = [&lines](int line, int width) {
        // Cutting comes before stripping, so a field that held control characters can end up
        // shorter than its width.
        return withoutControlCharacters(FixedRecord::cutToWidth(lines.at(line), width));
    };
    ChannelMessages::CallerIdEvent id;
    id.fromModem = fromModem;
    id.callerName = field(2, FixedRecord::widthOf(CallRecord::layout(), &CallRecord::CallerName));
    id.callerNumber = field(3, FixedRecord::widthOf(CallRecord::layout(), &CallRecord::CallerNumber));
    id.contactName = field(4, FixedRecord::widthOf(ContactRecord::layout(), &ContactRecord::ContactName));
    id.pictureFile = field(5, FixedRecord::widthOf(ContactRecord::layout(), &ContactRecord::PictureFile));
    id.showCallDetails = field(6, kFlagChars);
    id.displayStyle = field(7, kFlagChars);
    id.showLineControl = field(8, kFlagChars);
    return id;
}

bool isUnreportedFeature(const QString& name)
{
    return name == MessageName::PlayGreet || name == MessageName::RecMessage
        || name == MessageName::PlayLegalGreet || name == MessageName::RecCall;
}

} // namespace

// Every endpoint gets no parent and the same delivery; as members they are destroyed with the
// client.
ServiceClient::ServiceClient(MessageControl::Delivery delivery, QObject* parent)
    : QObject(parent)
    , udiProc(nullptr, delivery)
    , uDiTTS(nullptr, delivery)
    , udiIn(nullptr, delivery)
    , udiOut(nullptr, delivery)
    , uDiCallerID(nullptr, delivery)
    , udiIdle(nullptr, delivery)
    , udiMail(nullptr, delivery)
{
    // Each of the four reporting channels has its own handler, so the same name can be treated
    // differently depending on the channel it came on.
    connect(&udiIn, &MessageControl::MessageArrived, this, &ServiceClient::eventArrived);
    connect(&uDiCallerID, &MessageControl::MessageArrived, this, &ServiceClient::callerIdChannelArrived);
    connect(&udiIdle, &MessageControl::MessageArrived, this, &ServiceClient::idleArrived);
    connect(&udiMail, &MessageControl::MessageArrived, this, &ServiceClient::mailArrived);
}

ServiceClient::~ServiceClient() = default;

void ServiceClient::BindAll()
{
    udiOut.Channel(ChannelNumber::CommandChannel);
    udiIn.Channel(ChannelNumber::EventChannel);
    uDiTTS.Channel(ChannelNumber::TtsChannel);
    udiProc.Channel(ChannelNumber::ProcChannel);
    uDiCallerID.Channel(ChannelNumber::CallerIdChannel);
    udiIdle.Channel(ChannelNumber::IdleChannel);
    udiMail.Channel(ChannelNumber::MailChannel);
}

void ServiceClient::callerIdChannelArrived(const QString& text)
{
    // On this channel only the two caller-ID names are acted on, and the modem flag comes from
    // which of the two it was.
    const QStringList lines = ChannelLayout::splitBoundedLines(text);
    const QString name = lines.value(0);
    if (name != MessageName::TapiCid && name != MessageName::CommCid)
        return;
    if (const std::optional<ChannelMessages::CallerIdEvent> id
        = callerIdOf(lines, name == MessageName::CommCid))
        emit callerIdArrived(*id);
}

// Only TapiIdle is matched here, always with fromModem false; every other text on this channel is
// dropped.
void ServiceClient::idleArrived(const QString& text)
{
    // The modem's end of a call counts on 307 only.
    if (ChannelLayout::splitBoundedLines(text).value(0) == MessageName::TapiIdle)
        emit lineIdle(false);
}

void ServiceClient::eventArrived(const QString& text)
{
    // The text is read twice: split into lines for the name, and as a LineMessage for the field
    // lookups below.
    const QStringList lines = ChannelLayout::splitBoundedLines(text);
    const LineMessage message(text);
    const QString name = lines.value(0);
    // The name is tried against each known message in turn. A name that matches none emits
    // nothing, and so does a branch whose field lookup gives nothing.
    if (name == MessageName::TapiIncomming) {
        emit incomingCall(false);
    } else if (name == MessageName::TapiCid) {
        // Here the modem flag follows the branch: false for TapiCid, true for CommCid further
        // down.
        if (const std::optional<ChannelMessages::CallerIdEvent> id = callerIdOf(lines, false))
            emit callerIdArrived(*id);
    } else if (name == MessageName::TapiConnected) {
        emit callConnected();
    } else if (name == MessageName::TapiDisconnected) {
        emit callDisconnected();
    } else if (name == MessageName::TapiIdle) {
        emit lineIdle(false);
    } else if (name == MessageName::TapiMonitorDigit) {
        if (const std::optional<QString> digit = message.line(2))
            emit monitorDigit(withoutControlCharacters(FixedRecord::cutToWidth(*digit, kStatusTextBytes)));
    } else if (name == MessageName::TapiRing) {
        if (const std::optional<qint32> count = message.number(2))
            emit ring(*count);
    } else if (isUnreportedFeature(name)) {
        // The message's own name goes out, so one signal serves all four features.
        emit featureReported(name);
    } else if (name == MessageName::LineStatus) {
        if (const std::optional<ChannelMessages::LineStatusEvent> status
            = ChannelMessages::parseLineStatus(text)) {
            // The count rises only for a status that parses, so lineStatusCount stays 0 until the
            // first valid one.
            ++m_lineStatusCount;
            emit lineStatus(status->lineState, status->autoMode);
        }
    } else if (name == MessageName::Mail) {
        if (const std::optional<QString> progress = message.line(2))
            emit mailProgress(withoutControlCharacters(FixedRecord::cutToWidth(*progress, kStatusTextBytes)));
    } else if (name == MessageName::TapiDialing) {
        emit lineDialing();
    } else if (name == MessageName::CommIncomming) {
        emit incomingCall(true);
    } else if (name == MessageName::CommCid) {
        if (const std::optional<ChannelMessages::CallerIdEvent> id = callerIdOf(lines, true))
            emit callerIdArrived(*id);
    } else if (name == MessageName::CommIdle) {
        emit lineIdle(true);
    } else if (name == MessageName::UnLoadMe) {
        emit unloadRequested();
    }
}

void ServiceClient::mailArrived(const QString& text)
{
    // The text is bounded before parsing; a failed parse gives no signal.
    const std::optional<ChannelMessages::MailRequest> request
        = ChannelMessages::parseSendMail(ChannelLayout::boundedMessage(text));
    if (!request) {
        // The notice is printed once per client; every later bad request is dropped silently.
        if (!m_saidBadMail) {
            m_saidBadMail = true;
            std::fprintf(
                stderr, "Ringvale: a mail request that is no \"SendMail\" of five fields was ignored\n");
            std::fflush(stderr);
        }
        return;
    }
    emit mailRequested(request->mailTo, request->subject, request->body, request->attachment);
}

#include "moc_ServiceClient.cpp"
