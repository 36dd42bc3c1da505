#include "common/ProductTitle.h"
#include "desktop/model/CallColumns.h"
#include "desktop/settings/frmProperties.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/shell/LineEventsFixture.h"
#include "tests/desktop/shell/RecordedFrame.h"
#include "tests/support/CallDays.h"

#include <QAction>
#include <QComboBox>
#include <QRadioButton>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString lineStat()
{
    return RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s).getString(u"cmbLineStat"_s);
}

// Every name on the channel it may come on, with what the user then sees.
TEST_F(LineEventsTest, EachNameReachesItsHandlerOnItsChannels)
{
    state.bWhenCallerID = true; // the phases alone
    RecordedDialer dialer{state};
    struct Case {
        int channel;
        QStringList lines;
        QString status; // panel 3 afterwards; "-" unchanged
        std::optional<Phase> phase; // none: unchanged
    };
    const QString name9 = u"Ann Lee 5551234"_s;
    const Case cases[] = {
        {307, {u"Tapi_Incomming"_s, u"0"_s, u"False"_s}, u"Incoming Call"_s, {}},
        {307, cid(u"Ann Lee"_s, u"5551234"_s), name9, Phase::Income},
        {307, {u"Tapi_Connected"_s, u"0"_s}, u"Connected"_s, Phase::Answered},
        {307, {u"Tapi_Disconnected"_s, u"0"_s}, u"Disconnected"_s, {}},
        {307, {u"Tapi_Idle"_s, u"0"_s, u"0"_s}, u"Ready"_s, Phase::Nothing},
        {307, {u"Tapi_MonitorDigit"_s, u"0"_s, u"7"_s}, u"Digit : 7"_s, {}},
        {307, {u"Tapi_Ring"_s, u"0"_s, u"3"_s, u"False"_s}, u"Ring 3"_s, Phase::Income},
        {307, {u"PlayGreet"_s, u"0"_s}, u"Connected - Playing greeting"_s, {}},
        {307, {u"RecMessage"_s, u"0"_s}, u"Connected - Recording message"_s, {}},
        {307, {u"PlayLegalGreet"_s, u"0"_s}, u"Connected - Playing legal greeting"_s, {}},
        {307, {u"RecCall"_s, u"0"_s}, u"Connected - Recording call"_s, {}},
        {307, {u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}, u"The line is on"_s, {}},
        {307, {u"MAIL"_s, u"0"_s, u"Sending mail... 50 %"_s}, u"Sending mail... 50 %"_s, {}},
        {307, {u"Tapi_Dialing"_s, u"0"_s}, u"-"_s, {}},
        {307, {u"Comm_Incomming"_s, u"0"_s, u"False"_s}, u"Incoming Call"_s, {}},
        {307, {u"Comm_CID"_s, u"0"_s, u"Ann Lee"_s, u"5551234"_s, {}, {}, u"True"_s, u"1"_s, u"False"_s},
            name9, Phase::Income},
        {307, {u"Comm_Idle"_s, u"0"_s, u"0"_s}, u"Ready"_s, Phase::Nothing},
        {309, cid(u"Ann Lee"_s, u"5551234"_s), name9, Phase::Income},
        {309, {u"Comm_CID"_s, u"0"_s, u"Ann Lee"_s, u"5551234"_s, {}, {}, u"True"_s, u"1"_s, u"False"_s},
            name9, Phase::Income},
        // Eight lines: no handler runs.
        {309, cid(u"Ann Lee"_s, u"5551234"_s).mid(0, 8), u"-"_s, {}},
        {307, cid(u"Ann Lee"_s, u"5551234"_s).mid(0, 8), u"-"_s, {}},
        {310, {u"Tapi_Idle"_s, u"0"_s, u"0"_s}, u"Ready"_s, Phase::Nothing},
        // The modem's end of a call counts on 307 only.
        {310, {u"Comm_Idle"_s, u"0"_s, u"0"_s}, u"-"_s, {}},
        // Names are compared exactly; unknown ones do nothing anywhere.
        {307, {u"tapi_ring"_s, u"0"_s, u"1"_s}, u"-"_s, {}},
        {309, {u"Hello"_s, u"0"_s, u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"g"_s}, u"-"_s, {}},
        {310, {u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}, u"-"_s, {}},
        // A line that does not convert skips only its statement.
        {307, {u"Tapi_Ring"_s, u"0"_s, u"three"_s}, u"-"_s, {}},
        {307, {u"Tapi_Ring"_s}, u"-"_s, {}},
        {307, {u"LineStatus"_s, u"0"_s, u"0"_s}, u"-"_s, {}},
        {307, {u"MAIL"_s, u"0"_s}, u"-"_s, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.channel).arg(c.lines.join(u'|')).toStdString());
        window->SetPanelText(3, u"-"_s);
        // From a phase the case does not end in, so that its own is seen to
        // be set; a phase left alone would show a handler that ran (its
        // status text shows the others).
        const Phase before = !c.phase    ? Phase::Income
            : *c.phase == Phase::Nothing ? Phase::Answered
                                         : Phase::Nothing;
        call().setPhase(before);
        call().release(Once::IdleHandled);
        call().release(Once::EndActions);
        arrive(c.channel, c.lines);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(call().phase(), c.phase.value_or(before));
    }
    // The dialling call told the dialer, and every end of a call made it ready.
    EXPECT_EQ(dialer.log,
        QStringList({u"ended"_s, u"disable"_s, u"status Dialing 5559876"_s, u"ended"_s, u"ended"_s}));
    EXPECT_EQ(window->lblMainRingNum->text(), u"Ring : 3"_s);
}

TEST(LineEventsExit, UnLoadMeAloneEndsTheProgram)
{
    TestEnvironment env;
    RecordingTrays trays;
    RecordedFrames frames;
    DesktopState state;
    TestBackends backends{state};
    MainWindowHost windows{state, frames.factory()};
    windows.load(false);
    ServiceClient client;
    ServiceLink link(state, client, windows.loaded());
    emit client.udiIn.MessageArrived(u"UnLoad_Me"_s);
    EXPECT_EQ(frames.log, QStringList({u"load hidden"_s, u"exit"_s}));
    // On the other channels it means nothing.
    emit client.uDiCallerID.MessageArrived(u"UnLoad_Me"_s);
    emit client.udiIdle.MessageArrived(u"UnLoad_Me"_s);
    EXPECT_EQ(frames.log.count(u"exit"_s), 1);
}

TEST_F(LineEventsTest, LineStatusSetsTheStoreTheButtonTheStatusAndTheMarks)
{
    // The open properties window follows the client's line state itself.
    frmProperties properties(state, &window->client(), opener);
    state.sTimeOn = u"08:00:00"_s;
    state.sTimeOff = u"18:00:00"_s;
    struct Case {
        QStringList lines;
        bool autoMode; // state.bAutoMode afterwards
        const char* stored; // cmbLineStat afterwards
        QString caption;
        int image;
        bool lineOff;
        QString status;
        bool openMark;
        bool closeMark;
        QRadioButton* frmProperties::*selected;
    };
    const QString before = u"before"_s;
    const Case cases[] = {
        {{u"LineStatus"_s, u"0"_s, u"0"_s, u"True"_s}, true, "2", u"Auto Mode"_s, 0, false,
            u"Auto mode: the line is on until 18:00:00"_s, true, false, &frmProperties::ptnAuto},
        {{u"LineStatus"_s, u"0"_s, u"1"_s, u"True"_s}, true, "2", u"Auto Mode"_s, 1, true,
            u"Auto mode: the line is off until 08:00:00"_s, false, true, &frmProperties::ptnAuto},
        {{u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s}, false, "0", u"Line On"_s, 0, false,
            u"The line is on"_s, true, false, &frmProperties::ptnOn},
        // Closed: nothing is written.
        {{u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s}, false, "x", u"Line Off"_s, 1, true,
            u"The line is off"_s, false, true, &frmProperties::ptnOff},
        // A state of neither kind changes the look only as far as the mode.
        {{u"LineStatus"_s, u"0"_s, u"7"_s, u"True"_s}, true, "2", u"Auto Mode"_s, -1, true, before, true,
            true, &frmProperties::ptnAuto},
        {{u"LineStatus"_s, u"0"_s, u"7"_s, u"False"_s}, false, "x", before, -1, true, before, true, true,
            &frmProperties::ptnOff},
        // Two lines: nothing at all.
        {{u"LineStatus"_s, u"0"_s}, true, "x", before, -1, true, before, true, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        ASSERT_TRUE(
            RegistryRoutines::forProduct(u"Properties\\TabLineStat"_s).setString(u"cmbLineStat"_s, u"x"_s));
        window->SetLineButton(before);
        window->SetLineButtonImage(1);
        window->SetLineMarks(true, true);
        window->SetPanelText(3, before);
        state.bLineOff = true;
        state.bAutoMode = true;
        for (QRadioButton* button : {properties.ptnOn, properties.ptnOff, properties.ptnAuto}) {
            button->setAutoExclusive(false);
            button->setChecked(false);
            button->setAutoExclusive(true);
        }
        if (c.lines.size() < 4)
            properties.ptnOff->setChecked(true);

        arrive(307, c.lines);
        EXPECT_EQ(state.bAutoMode, c.autoMode);
        EXPECT_EQ(lineStat(), QString::fromLatin1(c.stored));
        EXPECT_EQ(window->toolbar1Buttons.first()->text(), c.caption);
        EXPECT_EQ(window->LineButtonImage(), c.image < 0 ? 1 : c.image);
        EXPECT_EQ(state.bLineOff, c.lineOff);
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(window->m_cMenu.Checked(window->m_cMenu.IndexForKey(u"stOpenLine"_s)), c.openMark);
        EXPECT_EQ(window->m_cMenu.Checked(window->m_cMenu.IndexForKey(u"stCloseLine"_s)), c.closeMark);
        if (c.selected) {
            EXPECT_TRUE((properties.*c.selected)->isChecked());
        }
    }
    // Selecting a button is the user's selection: the auto times follow it.
    arrive(307, {u"LineStatus"_s, u"0"_s, u"0"_s, u"True"_s});
    EXPECT_TRUE(properties.txtTimeOn->isEnabled());
    arrive(307, {u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s});
    EXPECT_FALSE(properties.txtTimeOn->isEnabled());
}

TEST_F(LineEventsTest, TheConnectedCallTellsTheDialerOfItsLastDial)
{
    struct Case {
        bool plain;
        bool recorded;
        QStringList log;
    };
    const Case cases[] = {
        {false, false, {}},
        {true, false, {u"ready"_s, u"status Connected"_s}},
        {false, true, {u"ready"_s, u"seconds"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plain << c.recorded);
        RecordedDialer dialer{state};
        state.bCallOutPending = c.plain;
        state.bCallOutRecPending = c.recorded;
        for (Once step : {Once::EndActions, Once::InCallActions, Once::IdleHandled})
            call().claim(step);
        arrive(307, {u"Tapi_Connected"_s, u"0"_s});
        EXPECT_EQ(dialer.log, c.log);
        for (Once step : {Once::EndActions, Once::InCallActions, Once::IdleHandled})
            EXPECT_FALSE(call().claimed(step));
        EXPECT_EQ(status(), u"Connected"_s);
    }
    // Without a dialer window only the status and the call state change.
    state.bCallOutPending = true;
    call().setPhase(Phase::Nothing);
    arrive(307, {u"Tapi_Connected"_s, u"0"_s});
    EXPECT_EQ(call().phase(), Phase::Answered);
}

} // namespace

// An exit while the load's link steps are still queued (an "-uia" during the
// start-up): the steps that come after it find the tray gone with the exit
// and link nothing, rather than reaching for it.
TEST(LineEventsExit, AnExitBeforeTheLinkIsUpEndsItQuietly)
{
    TestEnvironment env;
    env.installDefaults();
    TestClock clock;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    RecordingTrays trays;
    ShellRoot root;
    MainWindowFrame& window = root.windows.load(false);
    ServiceLink* link = window.link();
    ASSERT_NE(link, nullptr);
    ASSERT_FALSE(link->bLinked);
    window.ExitApp();
    EXPECT_TRUE(staysFalse([&] { return link->bLinked; }, 300));
    EXPECT_TRUE(root.state.bExiting);
    EXPECT_FALSE(root.state.bStartingUp);
    root.windows.unload();
}

namespace {

// Calls kept through a write outage reach their files long after they ended:
// the list reads them again when the service says they are stored, and at no
// other status text.
TEST_F(LineEventsTest, TheListReadsTheCallsAgainWhenTheWaitingOnesAreStored)
{
    vbalGrid& grid = *window->vbalGrid1;
    ASSERT_EQ(grid.Rows(), 0);
    writeDay(kDay, {storedCall(u"Ann Lee"_s, u"5551234"_s, u"09:00:00"_s)});
    writeLast({u"1:"_s + kDay});
    arrive(307, {u"MAIL"_s, u"0"_s, u"Sending mail... 50 %"_s});
    EXPECT_EQ(grid.Rows(), 0);

    const QString stored = QString::fromUtf16(ChannelMessages::kWaitingCallsStored);
    arrive(307, {u"MAIL"_s, u"0"_s, stored});
    EXPECT_EQ(status(), stored);
    ASSERT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.CellText(1, CallColumn::CallerName), u"Ann Lee");
}

// A call that waits to be stored holds the status bar, short, with the whole
// text in its tooltip and the tray's, whatever the line says meanwhile (the
// call's end, the greeting's answer, a new call), until the service says the
// calls are stored.
TEST_F(LineEventsTest, ACallThatWaitsToBeStoredHoldsTheStatusBarUntilItIsStored)
{
    const auto* panel = window->findChild<QLabel*>(u"panel3"_s);
    ASSERT_NE(panel, nullptr);
    const QString waits = u"A call cannot be stored (No space left on device); it is kept and stored as soon "
                          "as the disk allows."_s;
    const QString shortWaits = u"A call cannot be stored; it is kept."_s;
    const QString tipWaits = u"tip "_s + ProductTitle() + u" - "_s + waits;
    arrive(307, {u"MAIL"_s, u"0"_s, waits});
    EXPECT_EQ(status(), shortWaits);
    EXPECT_EQ(panel->toolTip(), waits);
    EXPECT_EQ(trays.all.filter(u"tip "_s).last(), tipWaits);
    for (const QStringList& lines : {QStringList{u"Tapi_Idle"_s, u"0"_s, u"0"_s},
             QStringList{u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s},
             QStringList{u"Tapi_Incomming"_s, u"0"_s, u"False"_s},
             QStringList{u"MAIL"_s, u"0"_s, u"Sending mail... 50 %"_s}}) {
        SCOPED_TRACE(lines.join(u'|').toStdString());
        arrive(307, lines);
        EXPECT_EQ(status(), shortWaits);
        EXPECT_EQ(panel->toolTip(), waits);
        EXPECT_EQ(trays.all.filter(u"tip "_s).last(), tipWaits);
    }

    const QString stored = QString::fromUtf16(ChannelMessages::kWaitingCallsStored);
    arrive(307, {u"MAIL"_s, u"0"_s, stored});
    EXPECT_EQ(status(), stored);
    EXPECT_EQ(panel->toolTip(), QString());
    EXPECT_EQ(trays.all.filter(u"tip "_s).last(), u"tip "_s + ProductTitle());
    arrive(307, {u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s});
    EXPECT_EQ(status(), stored);
    clock.advance(CallPresenter::kCallsStoredShownMs);
    EXPECT_EQ(status(), u"The line is on"_s);
}

// The news that the waiting calls are stored stays 5 s against the line
// state a greeting brings, which shows after it; a call's own texts, a new
// notice and a person's switch of the line replace it at once, and the line
// state that follows them shows as it comes.
TEST_F(LineEventsTest, TheCallsStoredNewsStaysFiveSecondsUnlessACallReplacesIt)
{
    clock.setAutoAdvance(false);
    const QString stored = QString::fromUtf16(ChannelMessages::kWaitingCallsStored);
    const QString lineOn = u"The line is on"_s;
    struct Case {
        const char* what;
        std::function<void()> meanwhile; // 1 s after the news
        QString at1s; // what the bar shows then, and until 5 s
        QString after5s;
    };
    const QStringList lineStatus{u"LineStatus"_s, u"0"_s, u"0"_s, u"False"_s};
    const Case cases[] = {
        {"nothing", [] {}, stored, stored},
        {"the greeting's answer", [&] { arrive(307, lineStatus); }, stored, lineOn},
        {"two answers, the latest shows",
            [&] {
                arrive(307, {u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s});
                arrive(307, lineStatus);
            },
            stored, lineOn},
        {"an incoming call",
            [&] {
                arrive(307, {u"Tapi_Incomming"_s, u"0"_s, u"False"_s});
            },
            u"Incoming Call"_s, u"Incoming Call"_s},
        {"a ring",
            [&] {
                arrive(307, {u"Tapi_Ring"_s, u"0"_s, u"1"_s, u"False"_s});
            },
            u"Ring 1"_s, u"Ring 1"_s},
        {"a caller ID", [&] { arrive(309, cid(u"Ann Lee"_s, u"5551234"_s)); }, u"Ann Lee 5551234"_s,
            u"Ann Lee 5551234"_s},
        {"the line switched by hand",
            [&] { windows.SetPanelText(frmMain::kLineStatusPanel, u"Changing line state..."_s); },
            u"Changing line state..."_s, u"Changing line state..."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        call().setPhase(Phase::Nothing);
        arrive(307, {u"MAIL"_s, u"0"_s, stored});
        ASSERT_EQ(status(), stored);
        clock.advance(1000);
        c.meanwhile();
        EXPECT_EQ(status(), c.at1s);
        clock.advance(3000);
        EXPECT_EQ(status(), c.at1s) << "4 s after the news";
        clock.advance(1000);
        EXPECT_EQ(status(), c.after5s);
        // Once it is over, the line state shows as it comes.
        arrive(307, lineStatus);
        EXPECT_EQ(status(), lineOn);
        // The calls of the caller-ID case end for the next one.
        arrive(310, {u"Tapi_Idle"_s, u"0"_s, u"0"_s});
    }

    // After a call's text the next answer shows at once, in the hold's time.
    arrive(307, {u"MAIL"_s, u"0"_s, stored});
    arrive(307, {u"Tapi_Incomming"_s, u"0"_s, u"False"_s});
    arrive(307, {u"LineStatus"_s, u"0"_s, u"1"_s, u"False"_s});
    EXPECT_EQ(status(), u"The line is off"_s);
    // So does a call that cannot be stored.
    arrive(307, {u"MAIL"_s, u"0"_s, stored});
    arrive(307, {u"MAIL"_s, u"0"_s, u"A call cannot be stored (No space left on device); it is kept."_s});
    EXPECT_EQ(status(), QString::fromUtf16(CallPresenter::kCallWaitsShort));
}

// Any status text too long for the status bar is cut to it, never past the
// window's edge, and shows whole in the panel's tooltip; one that fits has
// no tooltip.
TEST_F(LineEventsTest, AStatusTextTooLongForTheBarIsCutWithTheWholeInItsTooltip)
{
    window->ShowWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    const auto* panel = window->findChild<QLabel*>(u"panel3"_s);
    ASSERT_NE(panel, nullptr);
    const int width = window->width();
    const QString text = u"Sending mail to the forwarding address of the office in the north wing... 50 %"_s;
    arrive(307, {u"MAIL"_s, u"0"_s, text});
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(panel->text()), panel->contentsRect().width());
    EXPECT_TRUE(panel->text().endsWith(QChar(0x2026))) << panel->text().toStdString();
    EXPECT_TRUE(text.startsWith(panel->text().chopped(1))) << panel->text().toStdString();
    EXPECT_EQ(panel->toolTip(), text);
    EXPECT_EQ(window->width(), width);

    arrive(310, {u"Tapi_Idle"_s, u"0"_s, u"0"_s});
    EXPECT_EQ(status(), u"Ready"_s);
    EXPECT_EQ(panel->toolTip(), QString());
}

} // namespace
