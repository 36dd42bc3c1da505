/*
 * Tests the dialer window: its keypad, the Send and recorded-call buttons, the numbers file it
 * keeps, its length limit, how it filters control characters, the call-seconds counter and how
 * DesktopState points at the open dialer. Tests either click or call the handlers directly, then
 * check two outputs: the lines a ChannelListener hears on channel 308, and the bytes in
 * frmDialer::DialCallsPath(). ScriptedDialer replaces the command-channel check with queued
 * answers, so a test can count how often the service was asked. SetUp clears the call flags and
 * seconds so that each test starts with no pending call.
 */
#include "desktop/calls/frmDialer.h"

#include "common/SharedUtilities.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The command channel answers as scripted, once per question.
class ScriptedDialer : public frmDialer {
public:
    // Passes no ServiceClient; the tests that use this class get their service answers only from
    // the scripted CommandChannelReady.
    explicit ScriptedDialer(DesktopState& state)
        : frmDialer(state, nullptr)
    {
    }
    // Queued answers, taken from the front. The number left after an action shows how many
    // questions were asked: two left out of two means the dialer never asked.
    QList<bool> answers;

protected:
    // When the queue is empty it answers false, so an extra question counts as no service instead
    // of failing.
    bool CommandChannelReady() override { return answers.isEmpty() ? false : answers.takeFirst(); }
};

class frmDialerTest : public CallWindowsFixture {
protected:
    // Makes the Data folder under the program folder before any dialer opens. It also resets the
    // three call fields in the shared state, which many tests assert afterwards.
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        QDir(env.programFolder()).mkpath(u"Data"_s);
        state.bCallOutPending = false;
        state.bCallOutRecPending = false;
        state.lCallSeconds = 0;
    }
    void TearDown() override { CallWindowsFixture::TearDown(); }

    // Truncates and writes raw bytes so each case starts from an exact list. An ASSERT inside this
    // void helper ends only the helper, not the calling test.
    static void writeNumbers(const QByteArray& data)
    {
        QFile file(frmDialer::DialCallsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // Returns "(missing)" when the file cannot be opened, so a missing file never compares equal
    // to an empty one.
    static QByteArray numbers()
    {
        QFile file(frmDialer::DialCallsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
    // Dials the number with Send while ringvale-chan listens on 308; what it heard.
    QByteArray dial(frmDialer& dialer, const QString& number)
    {
        // The listener is created and waited on before the click so the line that Send emits is
        // not missed. value(0) gives an empty array if nothing arrived.
        ChannelListener listener(env, {u"308"_s});
        EXPECT_TRUE(listener.waitUntilListening());
        dialer.SetNumber(number);
        dialer.cndSend_Click();
        const QList<QByteArray> heard = listener.waitForLines(1);
        return heard.value(0);
    }

    ServiceClient client;
};

} // namespace

// Keypad trace: cmd1, cmd2, cmdAsterisk, cmd3, cmd4, cmdLadder build "12*34#", so cmdLadder types
// the '#'.
TEST_F(frmDialerTest, TheKeypadAppendsAndSendDialsAndListsTheNumber)
{
    // The file must not exist yet, so that the next check proves the constructor created it.
    ASSERT_FALSE(QFile::exists(frmDialer::DialCallsPath()));
    frmDialer dialer(state, &client);
    // Opening made the list's file, empty.
    EXPECT_EQ(numbers(), QByteArray());
    EXPECT_TRUE(dialer.NumberText().isEmpty());
    EXPECT_EQ(dialer.PanelText(), entry(801));
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    for (const char* name : {"cmd1", "cmd2", "cmdAsterisk", "cmd3", "cmd4", "cmdLadder"})
        QTest::mouseClick(dialer.findChild<QPushButton*>(QString::fromLatin1(name)), Qt::LeftButton);
    EXPECT_EQ(dialer.NumberText(), u"12*34#"_s);
    // Seeds a nonzero value so that the check below shows Send resets the counter to 0.
    state.lCallSeconds = 99;
    QTest::mouseClick(dialer.cndSend, Qt::LeftButton);
    // The channel line holds a literal backslash-r-backslash-n (escaped twice in the source)
    // between command and number, while the list file uses a real CR LF.
    EXPECT_EQ(listener.waitForLines(1).value(0), QByteArray("308 CallOut\\r\\n12*34#"));
    EXPECT_EQ(numbers(), QByteArray("12*34#\r\n"));
    EXPECT_EQ(dialer.cmbCallNumber->count(), 1);
    EXPECT_EQ(dialer.NumberText(), u"12*34#"_s);
    EXPECT_TRUE(state.bCallOutPending);
    EXPECT_FALSE(state.bCallOutRecPending);
    EXPECT_EQ(state.lCallSeconds, 0);

    // End hangs up whatever call there is.
    QTest::mouseClick(dialer.cmdEnd, Qt::LeftButton);
    // End sends DropCall as the second line heard, after the CallOut line.
    EXPECT_EQ(listener.waitForLines(2).value(1), QByteArray("308 DropCall"));
}

TEST_F(frmDialerTest, TheListKeepsEachNumberOnceNewestFirstAndAtMostThirty)
{
    struct Case {
        const char* why;
        QByteArray before;
        QString number;
        QByteArray after;
    };
    // thirty holds lines n1 to n30. newAndTwentyNine is "new" followed by n1 to n29, which is the
    // list after a 31st number pushes out n30, the last and oldest line.
    QByteArray thirty;
    QByteArray newAndTwentyNine = "new\r\n";
    for (int n = 1; n <= 30; ++n) {
        const QByteArray line = "n" + QByteArray::number(n) + "\r\n";
        thirty += line;
        if (n < 30)
            newAndTwentyNine += line;
    }
    // Traces: 222 appears twice before and once at the top after. " 123" keeps its blank and is
    // stored apart from "123". An empty line survives as an entry. "1" followed by byte 0x14 is
    // dropped when the list is loaded.
    const Case cases[] = {
        {"a known number moves up, also from two lines", "111\r\n222\r\n333\r\n222\r\n", u"222"_s,
            "222\r\n111\r\n333\r\n"},
        {"the 31st drops the oldest", thirty, u"new"_s, newAndTwentyNine},
        {"blanks make another number", "123\r\n", u" 123"_s, " 123\r\n123\r\n"},
        {"an empty line is an entry", "\r\n9\r\n", u"8"_s, "8\r\n\r\n9\r\n"},
        {"a line with a control character is none", "1\x14\r\n2\r\n", u"3"_s, "3\r\n2\r\n"},
    };
    // A new dialer for each case makes it read the file written just before.
    for (const Case& c : cases) {
        writeNumbers(c.before);
        frmDialer dialer(state, &client);
        const QByteArray heard = dial(dialer, c.number);
        EXPECT_EQ(heard, "308 CallOut\\r\\n" + c.number.toUtf8()) << c.why;
        EXPECT_EQ(numbers(), c.after) << c.why;
    }
}

// No ChannelListener is started before these clicks, so the real client's check fails: Send and
// Rec must leave the list and both flags untouched.
TEST_F(frmDialerTest, WithoutTheServiceNothingIsSentAndTheListStays)
{
    writeNumbers("555\r\n");
    frmDialer dialer(state, &client);
    // On opening, the box shows the newest listed number.
    EXPECT_EQ(dialer.NumberText(), u"555"_s);
    dialer.SetNumber(u"777"_s);
    dialer.cndSend_Click();
    dialer.cmdRecCall_Click();
    EXPECT_EQ(numbers(), QByteArray("555\r\n"));
    EXPECT_FALSE(state.bCallOutPending);
    EXPECT_FALSE(state.bCallOutRecPending);
    // And an empty box dials nothing even with the service there.
    ScriptedDialer scripted(state);
    // Two answers are queued and both must remain afterwards: an empty box returns before the
    // service is asked.
    scripted.answers = {true, true};
    scripted.SetNumber(QString());
    scripted.cndSend_Click();
    EXPECT_EQ(scripted.answers.size(), 2);
}

TEST_F(frmDialerTest, ANumberTooLongToStoreIsRefusedWithAMessage)
{
    // "0123456789" three times is 30 characters; adding "12" makes 32 ASCII characters, which is
    // 32 bytes, exactly the limit.
    const QString thirtyTwo = u"0123456789"_s.repeated(3) + u"12"_s;
    ScriptedDialogs& dialogs = services.dialogs;
    struct Case {
        const char* why;
        QString number;
        bool dials;
    };
    // The padded case is 34 characters but 32 after trimming, so it dials. "*#," plus 30 digits
    // makes 33 one-byte characters, one over the limit.
    const Case cases[] = {
        {"32 characters fit", thirtyTwo, true},
        {"blanks around are no part of it", u" "_s + thirtyTwo + u" "_s, true},
        {"33 digits", thirtyTwo + u"3"_s, false},
        {"33 with the dial-string letters", u"*#,"_s + thirtyTwo.left(30), false},
        // The limit counts bytes: 17 Arabic-Indic digits take 34.
        {"17 two-byte digits", QString(17, QChar(0x0663)), false},
    };
    for (const Case& c : cases) {
        // Every case runs once through Send and once through the recorded-call button, and both
        // paths must apply the same limit.
        for (const bool record : {false, true}) {
            const std::string at = std::string(c.why) + (record ? " (recorded)" : "");
            // Resets the list, the messages, both flags and the dialer for each run, so results
            // from earlier runs cannot leak into later ones.
            writeNumbers("555\r\n");
            dialogs.messageRequests.clear();
            state.bCallOutPending = state.bCallOutRecPending = false;
            ScriptedDialer dialer(state);
            dialer.answers = {true, true};
            dialer.SetNumber(c.number);
            record ? dialer.cmdRecCall_Click() : dialer.cndSend_Click();
            if (c.dials) {
                EXPECT_TRUE(dialogs.messageRequests.isEmpty()) << at;
                // The list entry is the number as typed, including the blanks around it in the
                // padded case, even though the limit ignores those blanks.
                EXPECT_TRUE(numbers().startsWith(QByteArray(c.number.toUtf8() + "\r\n"))) << at;
                continue;
            }
            // Refused before the service is asked: nothing sent, nothing listed.
            EXPECT_EQ(dialer.answers.size(), 2) << at;
            EXPECT_EQ(numbers(), QByteArray("555\r\n")) << at;
            EXPECT_FALSE(state.bCallOutPending || state.bCallOutRecPending) << at;
            EXPECT_EQ(dialer.NumberText(), c.number) << at; // what was typed stays
            ASSERT_EQ(dialogs.messageRequests.size(), 1) << at;
            EXPECT_EQ(dialogs.messageRequests[0].text,
                u"This number is too long to dial: a number has at most 32 bytes: the digits 0 to 9 take one "
                "byte each, most other signs two to four."_s)
                << at;
            // The refusal message is owned by the dialer window itself.
            EXPECT_EQ(dialogs.messageRequests[0].owner, &dialer) << at;
        }
    }

    // Through the channel, 32 digits still go out whole.
    frmDialer real(state, &client);
    // The real channel carries all 32 digits with nothing cut off.
    EXPECT_EQ(dial(real, thirtyTwo), "308 CallOut\\r\\n" + thirtyTwo.toUtf8());
}

// answers {true, false}: both are consumed, yet the flags and the list are still set even though
// the second question failed.
TEST_F(frmDialerTest, TheRecordedCallSetsItsFlagsEvenWhenTheSecondQuestionFails)
{
    ScriptedDialer dialer(state);
    dialer.answers = {true, false};
    // Seeds the plain-call flag and the seconds so the checks below show the recorded dial clears
    // the flag and resets the seconds.
    state.bCallOutPending = true;
    state.lCallSeconds = 12;
    dialer.SetNumber(u"5550100"_s);
    dialer.cmdRecCall_Click();
    EXPECT_TRUE(dialer.answers.isEmpty());
    EXPECT_FALSE(state.bCallOutPending);
    EXPECT_TRUE(state.bCallOutRecPending);
    EXPECT_EQ(state.lCallSeconds, 0);
    EXPECT_EQ(numbers(), QByteArray("5550100\r\n"));

    // With the service there the green square sends the recorded dial.
    frmDialer real(state, &client);
    ChannelListener listener(env, {u"308"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    real.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&real));
    // Clicks inside Picture1 at (3, 3), a point within its area.
    QTest::mouseClick(real.Picture1, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(listener.waitForLines(1).value(0), QByteArray("308 CallOutRec\\r\\n5550100"));
}

// Inserting text that contains CR LF is refused whole, which leaves the box empty. Inserting a
// lone char 20 is refused, while the other inserts stay, giving "123". SetNumber strips such
// characters instead: "55\r\n5\x14" "6" becomes "5556".
TEST_F(frmDialerTest, ControlCharactersNeverReachTheBox)
{
    frmDialer dialer(state, &client);
    dialer.cmbCallNumber->lineEdit()->insert(u"12\r\n34"_s);
    EXPECT_EQ(dialer.NumberText(), QString());
    dialer.cmbCallNumber->lineEdit()->insert(u"12"_s);
    dialer.cmbCallNumber->lineEdit()->insert(QString(QChar(20)));
    dialer.cmbCallNumber->lineEdit()->insert(u"3"_s);
    EXPECT_EQ(dialer.NumberText(), u"123"_s);
    // The literal is split after \x14 so that "6" is not read as part of the hex escape.
    dialer.SetNumber(u"55\r\n5\x14"
                     "6"_s);
    EXPECT_EQ(dialer.NumberText(), u"5556"_s);
    EXPECT_EQ(dial(dialer, u"1\n2"_s), QByteArray("308 CallOut\\r\\n12"));
    EXPECT_EQ(numbers(), QByteArray("12\r\n"));
}

TEST_F(frmDialerTest, TheCounterShowsHoursMinutesAndSeconds)
{
    frmDialer dialer(state, &client);
    // 3725 ticks are 3600 + 120 + 5 seconds, shown as 1:02:05 after entry 368.
    for (int tick = 0; tick < 3725; ++tick)
        dialer.Timer1_Timer();
    EXPECT_EQ(state.lCallSeconds, 3725);
    EXPECT_EQ(dialer.PanelText(), entry(368) + u" 1:02:05"_s);
}

// The constructor registers the dialer in state.dialer and close clears it, so code that holds
// only the state can drive the open dialer.
TEST_F(frmDialerTest, TheLinkDrivesTheLoadedDialerUntilItCloses)
{
    ScriptedDialogs& dialogs = services.dialogs;
    EXPECT_EQ(state.dialer, nullptr);
    auto dialer = std::make_unique<frmDialer>(state, &client);
    ASSERT_EQ(state.dialer, dialer.get());
    dialer->SetNumber(u"5551234"_s);
    // Disabling the dial buttons turns off Send and Rec only; End and Picture1 stay usable during
    // a call.
    state.dialer->DisableDialButtons();
    state.dialer->SetStatusText(entry(366) + u' ' + state.dialer->NumberText());
    EXPECT_FALSE(dialer->cndSend->isEnabled());
    EXPECT_FALSE(dialer->cmdRecCall->isEnabled());
    EXPECT_TRUE(dialer->cmdEnd->isEnabled());
    EXPECT_TRUE(dialer->Picture1->isEnabled());
    // entry(366) plus a blank plus the number shows as "#366 5551234", so here entry(366) is
    // "#366".
    EXPECT_EQ(dialer->PanelText(), u"#366 5551234"_s);
    // CallReady shows one message, entry 370, as a plain notice with no Yes/No choice.
    state.dialer->CallReady();
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_EQ(dialogs.messageRequests[0].text, entry(370));
    EXPECT_FALSE(dialogs.messageRequests[0].yesNo);
    state.dialer->StartSecondsCounter();
    EXPECT_TRUE(dialer->Timer1.isActive());
    dialer->show();
    // Closing both clears the state pointer and stops Timer1. The object is still alive and is
    // only deleted by reset.
    dialer->close();
    EXPECT_EQ(state.dialer, nullptr);
    EXPECT_FALSE(dialer->Timer1.isActive());
    dialer.reset();
}

TEST_F(frmDialerTest, Screenshot)
{
    // Loads the English translation so the screenshot shows real texts; the two listed numbers
    // fill the box's drop-down.
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    writeNumbers("5551234\r\n5559876\r\n");
    frmDialer dialer(state, &client);
    dialer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialer));
    EXPECT_TRUE(WidgetShots::save(&dialer, u"dialer.png"_s));
}
