/*
 * Tests a ServiceClient by emitting MessageArrived on its channel endpoints by hand, as a channel
 * would on receipt, and checking which client signals follow. Each test builds its own
 * TestEnvironment first so the client binds fresh channel sockets. The cases cover binding twice,
 * mail requests, caller-ID records and line-status reports. For each message kind, malformed texts
 * must raise nothing.
 */
#include "desktop/foundation/ServiceClient.h"

#include "common/AppPaths.h"
#include "common/ChannelLayout.h"
#include "tests/support/ChannelSockets.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Joins the fields with the layout's own mail separator, so the cases build mail texts the way the
// channel does.
QString mailText(const QStringList& pieces)
{
    return pieces.join(ChannelLayout::MailSeparator);
}

} // namespace

TEST(ServiceClient, BindingAgainKeepsOneSocketPerChannel)
{
    TestEnvironment env;
    ServiceClient client;
    // Calling BindAll twice, and then each sender's own Channel() lookup, must not add sockets:
    // each channel from 305 to 311 ends with exactly one.
    client.BindAll();
    client.BindAll();
    // A sender asks again on its own endpoint before each send.
    (void)client.udiProc.Channel(305);
    (void)client.uDiTTS.Channel(306);
    for (qint32 number : {305, 306, 307, 308, 309, 310, 311})
        EXPECT_EQ(channelSocketsOf(number), 1) << number;
}

TEST(ServiceClient, ASendMailOfFiveFieldsOrMoreIsAMailRequest)
{
    TestEnvironment env;
    ServiceClient client;
    QList<QStringList> requested;
    QObject::connect(&client, &ServiceClient::mailRequested,
        [&](const QString& to, const QString& subject, const QString& body, const QString& attachment) {
            requested << QStringList{to, subject, body, attachment};
        });
    // The command word must match exactly, case included, and be followed by at least four fields.
    // A sixth field is dropped. Three fields, or a null text, raise nothing.
    const struct {
        QString text;
        QStringList requested; // empty: none
    } cases[] = {
        {mailText({u"SendMail"_s, u"ann@example.com"_s, u"Subject"_s, u"Body\r\nmore"_s, u"NOFILE"_s}),
            {u"ann@example.com"_s, u"Subject"_s, u"Body\r\nmore"_s, u"NOFILE"_s}},
        {mailText({u"SendMail"_s, u"a"_s, u"s"_s, u"b"_s, u"NOFILE"_s, u"extra"_s}),
            {u"a"_s, u"s"_s, u"b"_s, u"NOFILE"_s}},
        {mailText({u"SendMail"_s, u"a"_s, u"s"_s, u"b"_s}), {}},
        {mailText({u"sendmail"_s, u"a"_s, u"s"_s, u"b"_s, u"NOFILE"_s}), {}},
        {mailText({u"SENDMAIL"_s, u"a"_s, u"s"_s, u"b"_s, u"NOFILE"_s}), {}},
        {QString(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        requested.clear();
        // Emitting the endpoint's signal reaches the client's parser without any real sender.
        emit client.udiMail.MessageArrived(c.text);
        EXPECT_EQ(requested, c.requested.isEmpty() ? QList<QStringList>{} : QList<QStringList>{c.requested});
    }
}

// The caller's texts come from the telephone network: they are cut to the
// record's fields and stripped of control characters before anyone shows them.
TEST(ServiceClient, CallerIdFieldsAreBoundedAndCleanedWhereTheyEnter)
{
    TestEnvironment env;
    ServiceClient client;
    QList<ChannelMessages::CallerIdEvent> ids;
    QObject::connect(&client, &ServiceClient::callerIdArrived,
        [&](const ChannelMessages::CallerIdEvent& id) { ids << id; });
    // Sixty characters is more than the record's name field holds, so the name must come back cut
    // to 32.
    const QString longName = QString(60, u'N');
    // The number holds a BEL and the contact name holds an ESC; both must come out as spaces.
    // TrueTrueTrue, 12 characters, must be cut to TrueTrue, 8.
    const QStringList lines{u"Tapi_CID"_s, u"0"_s, longName,
        u"555\x07"
        u"1234"_s,
        u"Ann\x1b"
        u"Lee"_s,
        u"ann.png"_s, u"TrueTrueTrue"_s, u"1"_s, u"False"_s};
    emit client.uDiCallerID.MessageArrived(lines.join(u"\r\n"_s));
    QStringList modemLines = lines;
    modemLines[0] = u"Comm_CID"_s;
    // The same record arriving on the input channel under the Comm_CID tag is reported as well,
    // but with fromModem set.
    emit client.udiIn.MessageArrived(modemLines.join(u"\r\n"_s));
    // Eight lines are no caller ID.
    emit client.uDiCallerID.MessageArrived(lines.mid(0, 8).join(u"\r\n"_s));
    // Only two events: the truncated eight-line record raised nothing.
    ASSERT_EQ(ids.size(), 2);
    EXPECT_FALSE(ids[0].fromModem);
    EXPECT_TRUE(ids[1].fromModem);
    const ChannelMessages::CallerIdEvent& id = ids.first();
    EXPECT_EQ(id.callerName, QString(32, u'N')); // the record's 32 bytes
    EXPECT_EQ(id.callerNumber, u"555 1234"_s);
    EXPECT_EQ(id.contactName, u"Ann Lee"_s);
    EXPECT_EQ(id.pictureFile, u"ann.png"_s);
    EXPECT_EQ(id.showCallDetails, u"TrueTrue"_s);
    EXPECT_EQ(id.displayStyle, u"1"_s);
}

TEST(ServiceClient, OnlyWholeLineStatusReportsCount)
{
    TestEnvironment env;
    ServiceClient client;
    QList<QPair<qint32, bool>> reported;
    QObject::connect(&client, &ServiceClient::lineStatus,
        [&](qint32 state, bool autoMode) { reported << qMakePair(state, autoMode); });
    // Only the last text counts. The first has too few lines, the second has x where the state
    // belongs, and the third has a flag that is neither True nor False.
    for (const QString& text : {u"LineStatus\r\n0\r\n0"_s, u"LineStatus\r\n0\r\nx\r\nFalse"_s,
             u"LineStatus\r\n0\r\n1\r\nmaybe"_s, u"LineStatus\r\n0\r\n1\r\nTrue"_s})
        emit client.udiIn.MessageArrived(text);
    // On the end-of-call channel it is no report.
    emit client.udiIdle.MessageArrived(u"LineStatus\r\n0\r\n0\r\nFalse"_s);
    EXPECT_EQ(reported, (QList<QPair<qint32, bool>>{{1, true}}));
    // The count goes up only for accepted reports, so the three rejected texts and the
    // idle-channel one leave it at 1.
    EXPECT_EQ(client.lineStatusCount(), 1);
}
