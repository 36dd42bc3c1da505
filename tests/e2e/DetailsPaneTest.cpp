#include "common/ChannelMessages.h"
#include "common/ContactRecord.h"
#include "common/EscapedText.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/DataFiles.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class DetailsPaneEndToEnd : public DesktopInstallation {
protected:
    // What a place of the details pane shows now: the text it was last given
    // in the desktop's debug lines; nothing when it was never given one.
    std::optional<QString> shownIn(const QString& place)
    {
        const QRegularExpression given(u"details pane: "_s + place + u" \"([^\"]*)\""_s);
        std::optional<QString> last;
        const QString text = QString::fromUtf8(said());
        for (auto match = given.globalMatch(text); match.hasNext();)
            last = match.next().captured(1);
        return last;
    }
    // One text into the programs bound to channel, as ringvale-chan sends it:
    // read by every receiver when it returns.
    void sendOn(int channel, const QString& text)
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-chan"_s),
            {u"send"_s, QString::number(channel), EscapedText::escape(text)});
        ASSERT_TRUE(tool.waitForFinished(testTimeout(10000)));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // A whole call on the simulated line, at the line's fast pace.
    void call(const QStringList& arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-line"_s),
            QStringList{u"call"_s} + arguments + QStringList{u"--fast"_s});
        ASSERT_TRUE(tool.waitForFinished(testTimeout(20000)));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
};

} // namespace

// The real desktop over the real service: a contact's call, then a call that
// ends before its caller ID. The pane shows that call as "UNKNOWN" with no
// contact name and no picture: the contact did not call again.
TEST_F(DetailsPaneEndToEnd, ACallThatEndsBeforeItsCallerIdShowsNoContactOfTheCallBefore)
{
    ASSERT_NO_FATAL_FAILURE(showCallsInThePopUp());
    ContactRecord ann = contactAsEditorWrites(u"Ann Lee (work)"_s, u"5551234"_s);
    ann.PictureFile = u"ann.png"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({ann}));
    ASSERT_NO_FATAL_FAILURE(writeContactPicture(u"ann.png"_s));

    ChannelListener listener(env, {u"307"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    startDesktop({}, debugEnvironment());
    const auto idles = [&] {
        const QList<QByteArray> lines = listener.waitForLines(0, 0);
        return std::count_if(lines.begin(), lines.end(),
            [](const QByteArray& line) { return line.startsWith("307 Tapi_Idle"); });
    };
    // Linked, and the service's line is open.
    ASSERT_TRUE(linkedWithTheLineOpen(listener))
        << listener.waitForLines(0, 0).join('\n').toStdString() << said().toStdString();

    ASSERT_NO_FATAL_FAILURE(call({u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s}));
    ASSERT_TRUE(
        waitUntil([&] { return idles() >= 1 && shownIn(u"imgMainCallerPic"_s) == u"ann.png"_s; }, 20000))
        << said().toStdString();
    ASSERT_EQ(shownIn(u"lblMainContactName"_s), u"Ann Lee (work)"_s);

    // Hung up at the first ring; the caller ID was to come at the second.
    const qsizetype secondCall = said().size();
    ASSERT_NO_FATAL_FAILURE(call({u"--number"_s, u"5559876"_s, u"--name"_s, u"Bo"_s, u"--rings"_s, u"2"_s,
        u"--cid-after-ring"_s, u"2"_s, u"--hangup-after-ring"_s, u"1"_s}));
    ASSERT_TRUE(waitUntil(
        [&] { return idles() >= 2 && said().mid(secondCall).contains(R"(lblMainRingNum "Ring : 1")"); },
        20000))
        << said().toStdString();
    EXPECT_FALSE(said().mid(secondCall).contains("5559876")) << "the caller ID came after all";

    EXPECT_EQ(shownIn(u"lblMainCallerName"_s), u"UNKNOWN"_s);
    EXPECT_EQ(shownIn(u"lblMainCallerNumber"_s), u"UNKNOWN"_s);
    EXPECT_EQ(shownIn(u"lblMainContactName"_s), QString()) << said().toStdString();
    EXPECT_EQ(shownIn(u"imgMainCallerPic"_s), QString());
    EXPECT_EQ(desktop.state(), QProcess::Running);
}

// A contact's call whose caller ID comes at once, before the first ring: the
// call's report (307) and its caller ID (309) reach the desktop on two
// channels, in either order. Through the real service, and then with the
// caller ID read first for certain (the service's two texts sent by hand,
// each read before the next), the pane ends with the contact and picture.
TEST_F(DetailsPaneEndToEnd, ACallersContactStaysWhicheverOfItsTwoReportsComesFirst)
{
    ASSERT_NO_FATAL_FAILURE(showCallsInThePopUp());
    ContactRecord ann = contactAsEditorWrites(u"Ann Lee (work)"_s, u"5551234"_s);
    ann.PictureFile = u"ann.png"_s;
    ASSERT_NO_FATAL_FAILURE(writeContactFile({ann}));
    ASSERT_NO_FATAL_FAILURE(writeContactPicture(u"ann.png"_s));

    ChannelListener listener(env, {u"307"_s, u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    startDesktop({}, debugEnvironment());
    ASSERT_TRUE(linkedWithTheLineOpen(listener))
        << listener.waitForLines(0, 0).join('\n').toStdString() << said().toStdString();

    ASSERT_NO_FATAL_FAILURE(
        call({u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--cid-after-ring"_s, u"0"_s}));
    ASSERT_TRUE(waitUntil(
        [&] {
            const QList<QByteArray> lines = listener.waitForLines(0, 0);
            return std::any_of(lines.begin(), lines.end(), [](const QByteArray& line) {
                return line.startsWith("307 Tapi_Idle");
            }) && shownIn(u"lblMainCallerNumber"_s) == u"5551234"_s;
        },
        20000))
        << said().toStdString();
    EXPECT_EQ(shownIn(u"lblMainContactName"_s), u"Ann Lee (work)"_s);
    EXPECT_EQ(shownIn(u"imgMainCallerPic"_s), u"ann.png"_s);

    // The next call's caller ID read first, then its report.
    ChannelMessages::CallerIdFields fields;
    fields.callerName = u"Ann Lee"_s;
    fields.callerNumber = u"5551234"_s;
    fields.contactName = u"Ann Lee (work)"_s;
    fields.pictureFile = u"ann.png"_s;
    fields.showCallDetails = true;
    const qsizetype secondCall = said().size();
    ASSERT_NO_FATAL_FAILURE(sendOn(309, ChannelMessages::tapiCid(0, fields)));
    ASSERT_NO_FATAL_FAILURE(sendOn(307, ChannelMessages::tapiIncomming(0, false)));
    ASSERT_NO_FATAL_FAILURE(sendOn(307, ChannelMessages::tapiRing(0, 1, false)));
    ASSERT_TRUE(
        waitUntil([&] { return said().mid(secondCall).contains(R"(lblMainRingNum "Ring : 1")"); }, 20000))
        << said().toStdString();
    EXPECT_EQ(shownIn(u"lblMainCallerName"_s), u"Ann Lee"_s);
    EXPECT_EQ(shownIn(u"lblMainContactName"_s), u"Ann Lee (work)"_s) << said().mid(secondCall).toStdString();
    EXPECT_EQ(shownIn(u"imgMainCallerPic"_s), u"ann.png"_s);
    ASSERT_NO_FATAL_FAILURE(sendOn(307, ChannelMessages::tapiIdle(0, u"0"_s)));
    EXPECT_EQ(desktop.state(), QProcess::Running);
}
