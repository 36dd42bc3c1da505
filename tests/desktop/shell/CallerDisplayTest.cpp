#include "common/SharedUtilities.h"
#include "desktop/calls/CallsList.h"
#include "desktop/shell/frmMessenger.h"
#include "platform/grid/vbalGrid.h"
#include "tests/desktop/shell/LineEventsFixture.h"
#include "tests/support/CallDays.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/SeenText.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QStringList kIncoming{u"Tapi_Incomming"_s, u"0"_s, u"False"_s};
const QStringList kIdle{u"Tapi_Idle"_s, u"0"_s, u"0"_s};

QStringList ring(int count)
{
    return {u"Tapi_Ring"_s, u"0"_s, QString::number(count), u"False"_s};
}

// A picture in Pics/ under name; the path it has.
QString putPicture(const QString& folder, const QString& name, const QColor& colour)
{
    QDir().mkpath(folder);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + u'/' + name;
    image.save(path, "PNG");
    return path;
}

TEST_F(LineEventsTest, BalloonsWithoutWaitingAnnounceTheCallThenTheCaller)
{
    arrive(307, kIncoming);
    arrive(307, ring(1));
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s));
    EXPECT_EQ(
        balloons(), QStringList({balloon(u"UNKNOWN  UNKNOWN"_s), balloon(u"Ann Lee  5551234 - Ann"_s)}));
    EXPECT_EQ(window->lblMainDate->text(), u"12/10/2026"_s);
    EXPECT_EQ(window->lblMainTime->text(), u"09:30:00"_s);
    EXPECT_EQ(window->lblMainCallerName->text(), u"Ann Lee"_s);
    EXPECT_EQ(window->lblMainContactName->text(), u"Ann"_s);
    EXPECT_EQ(status(), u"Ann Lee 5551234"_s);
    EXPECT_EQ(call().phase(), Phase::Income);

    // The next caller without a contact: no " - ".
    arrive(310, kIdle);
    arrive(307, kIncoming);
    arrive(309, cid(u"Bo"_s, u"5550000"_s));
    EXPECT_EQ(balloons().last(), balloon(u"Bo  5550000"_s));
}

// Qt's own balloon shows plain text: a caller's name reaches it as it came.
// Only a notification server that reads markup is sent it escaped.
TEST_F(LineEventsTest, BalloonsShowACallersTextsAsTheyCame)
{
    const struct {
        bool markup;
        QString name;
        QString number;
        QString sent;
    } cases[] = {
        {false, u"Tom & Jerry"_s, u"5550669"_s, u"Tom & Jerry  5550669"_s},
        {false, u"<b>x</b>"_s, u"<i>1</i>"_s, u"<b>x</b>  <i>1</i>"_s},
        {true, u"Tom & Jerry"_s, u"5550669"_s, u"Tom &amp; Jerry  5550669"_s},
        {true, u"<b>x</b>"_s, u"1"_s, u"&lt;b&gt;x&lt;/b&gt;  1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent.toStdString());
        trays.markup = c.markup;
        arrive(307, kIncoming);
        arrive(309, cid(c.name, c.number));
        EXPECT_EQ(window->lblMainCallerName->text(), c.name);
        EXPECT_EQ(window->lblMainCallerName->textFormat(), Qt::PlainText);
        EXPECT_EQ(balloons().last(), balloon(c.sent));
        arrive(310, kIdle);
    }
}

// A caller's texts reach the status bar, the pane and the pop-up from the
// telephone network: shown as they came, tooltips too, never as markup (an
// <img> would be loaded from the path it names, a heading drawn large).
TEST_F(LineEventsTest, MarkupInACallersTextsIsShownAsItCame)
{
    frmMessenger messenger;
    state.services.popUp = &messenger;
    state.sCallDisplay = 0;
    const struct {
        QString name;
        QString number;
    } cases[] = {
        {u"<h1>BIG</h1>"_s, u"5551234"_s},
        {u"<img src=/dev/zero>"_s, u"<b>1</b>"_s},
        // Too long for the labels: the whole text is in their tooltips.
        {u"<p><b>Bold</b> "_s + QString(16, u'W'), u"<i>"_s + QString(20, u'9')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        arrive(307, kIncoming);
        arrive(309, cid(c.name, c.number, c.name, {}, u"True"_s, u"0"_s));
        const auto* panel = window->findChild<QLabel*>(u"panel3"_s);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(SeenText(panel), c.name + u' ' + c.number);
        for (const QLabel* label : {window->lblMainCallerName, window->lblMainContactName,
                 messenger.lblCallerName, messenger.lblContact})
            EXPECT_EQ(SeenWholeText(label), c.name) << label->objectName().toStdString();
        for (const QLabel* label : {window->lblMainCallerNumber, messenger.lblCallerNumber})
            EXPECT_EQ(SeenWholeText(label), c.number) << label->objectName().toStdString();
        arrive(310, kIdle);
    }
    state.services.popUp = &popUp;
}

TEST_F(LineEventsTest, AClosedPopUpIsNotMadeAgainButTheLabelsAreFilled)
{
    frmMessenger messenger;
    state.services.popUp = &messenger;
    state.sCallDisplay = 0;
    arrive(307, kIncoming);
    ASSERT_TRUE(messenger.IsLoaded());
    EXPECT_EQ(messenger.lblTitle->text(), u"Incoming Call"_s);
    EXPECT_EQ(messenger.lblCallerName->text(), u"UNKNOWN"_s);
    EXPECT_EQ(messenger.lblCallerNumber->text(), u"UNKNOWN"_s);

    messenger.UnDisplay(); // the user's click; no animation
    ASSERT_FALSE(messenger.IsLoaded());
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, {}, u"True"_s, u"0"_s));
    EXPECT_FALSE(messenger.IsLoaded());
    EXPECT_EQ(messenger.window(), nullptr);
    EXPECT_EQ(window->lblMainCallerName->text(), u"Ann Lee"_s);
    EXPECT_EQ(window->lblMainCallerNumber->text(), u"5551234"_s);
    EXPECT_EQ(window->lblMainContactName->text(), u"Ann"_s);
    state.services.popUp = &popUp;
}

TEST_F(LineEventsTest, AnOpenPopUpTakesTheCallerAndThePictureFromPics)
{
    frmMessenger messenger;
    state.services.popUp = &messenger;
    state.sCallDisplay = 0;
    putPicture(env.programFolder() + u"/Pics"_s, u"ann.png"_s, Qt::red);
    arrive(307, kIncoming);
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"ann.png"_s, u"True"_s, u"0"_s));
    ASSERT_TRUE(messenger.IsLoaded());
    EXPECT_EQ(messenger.lblCallerName->text(), u"Ann Lee"_s);
    EXPECT_EQ(messenger.lblContact->text(), u"Ann"_s);
    EXPECT_EQ(messenger.lblCallerName->textFormat(), Qt::PlainText);
    EXPECT_FALSE(messenger.imgContact->pixmap().isNull());
    EXPECT_FALSE(window->imgMainCallerPic->pixmap().isNull());
    state.services.popUp = &popUp;
}

// Where the picture is drawn inside its label: the rectangle of its red.
QRect redArea(QLabel* label)
{
    const QImage shown = label->grab().toImage();
    QRect area;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); c.red() > 200 && c.green() < 60 && c.blue() < 60)
                area |= QRect(x, y, 1, 1);
    return area;
}

// A contact's picture keeps its proportions in the pane and the pop-up: as
// large as its place allows, never stretched to the place's shape.
TEST_F(LineEventsTest, AContactsPictureKeepsItsProportions)
{
    frmMessenger messenger;
    state.services.popUp = &messenger;
    state.sCallDisplay = 0;
    QDir().mkpath(env.programFolder() + u"/Pics"_s);
    for (const QSize size : {QSize(160, 40), QSize(40, 160)}) {
        SCOPED_TRACE(size.width() > size.height() ? "wide" : "tall");
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(env.programFolder() + u"/Pics/face.png"_s));
        arrive(307, kIncoming);
        arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"face.png"_s, u"True"_s, u"0"_s));
        ASSERT_TRUE(messenger.IsLoaded());
        for (QLabel* label : {window->imgMainCallerPic, messenger.imgContact}) {
            const QRect drawn = redArea(label);
            ASSERT_FALSE(drawn.isEmpty()) << label->objectName().toStdString();
            // One side fills its place, the other follows the picture's ratio.
            EXPECT_TRUE(drawn.width() == label->width() || drawn.height() == label->height())
                << label->objectName().toStdString();
            const double ratio = double(size.width()) / size.height();
            EXPECT_NEAR(double(drawn.width()) / drawn.height(), ratio, ratio * 0.1)
                << label->objectName().toStdString() << " drew " << drawn.width() << "x" << drawn.height();
        }
        arrive(310, kIdle);
    }
    state.services.popUp = &popUp;
}

// A picture name is a plain file name inside Pics/; anything else is none,
// even where a file of that path exists.
TEST_F(LineEventsTest, APictureNameOutsidePicsShowsNoPicture)
{
    putPicture(env.programFolder() + u"/Pics"_s, u"ann.png"_s, Qt::red);
    putPicture(env.programFolder(), u"secret.png"_s, Qt::blue);
    const QStringList names{u"../secret.png"_s, env.programFolder() + u"/secret.png"_s, u"..\\secret.png"_s};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        arrive(307, kIncoming);
        arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"ann.png"_s));
        ASSERT_FALSE(window->imgMainCallerPic->pixmap().isNull());
        arrive(310, kIdle);
        arrive(307, kIncoming);
        arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, name));
        EXPECT_TRUE(window->imgMainCallerPic->pixmap().isNull());
        arrive(310, kIdle);
    }
}

TEST_F(LineEventsTest, ACallerWithoutAContactEmptiesTheLabelAndRemovesThePicture)
{
    putPicture(env.programFolder() + u"/Pics"_s, u"ann.png"_s, Qt::red);
    arrive(307, kIncoming);
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"ann.png"_s));
    ASSERT_EQ(window->lblMainContactName->text(), u"Ann"_s);
    ASSERT_FALSE(window->imgMainCallerPic->pixmap().isNull());
    arrive(310, kIdle);

    arrive(307, kIncoming);
    arrive(309, cid(u"Bo"_s, u"5550000"_s));
    EXPECT_EQ(window->lblMainContactName->text(), QString());
    EXPECT_TRUE(window->imgMainCallerPic->pixmap().isNull());
}

// Whether the details pane, as drawn, holds a patch of colour.
bool paneShows(frmMain* window, const QColor& colour)
{
    const QImage shown = window->PicCallDetails->grab().toImage();
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (const QColor c = shown.pixelColor(x, y); qAbs(c.red() - colour.red()) < 40
                && qAbs(c.green() - colour.green()) < 40 && qAbs(c.blue() - colour.blue()) < 40)
                return true;
    return false;
}

// A new call shows no contact until its own caller ID names one: beside
// "UNKNOWN", the last call's contact name and picture would read as this
// caller's. Whether the display waits for the caller ID or not, and however
// the new call goes on.
TEST_F(LineEventsTest, ANewCallShowsNoContactOfTheCallBefore)
{
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    putPicture(env.programFolder() + u"/Pics"_s, u"ann.png"_s, red);
    putPicture(env.programFolder() + u"/Pics"_s, u"bo.png"_s, blue);
    enum Next { EndsBeforeCallerId, CallerIdWithoutContact, CallerIdOfAnotherContact };
    const struct {
        Next next;
        QString contact; // what the pane shows at the end
        bool blue; // Bo's picture shown at the end
    } rows[] = {
        {EndsBeforeCallerId, QString(), false},
        {CallerIdWithoutContact, QString(), false},
        {CallerIdOfAnotherContact, u"Bo"_s, true},
    };
    for (bool waiting : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << (waiting ? "waiting " : "at once ") << int(row.next));
            state.bWhenCallerID = waiting;
            arrive(307, kIncoming);
            arrive(307, ring(1));
            arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"ann.png"_s));
            arrive(310, kIdle);
            ASSERT_EQ(SeenText(window->lblMainContactName), u"Ann"_s);
            ASSERT_TRUE(paneShows(window, red));

            arrive(307, kIncoming);
            arrive(307, ring(1));
            EXPECT_EQ(SeenText(window->lblMainContactName), QString());
            EXPECT_FALSE(paneShows(window, red));
            if (row.next == CallerIdWithoutContact)
                arrive(309, cid(u"Cy"_s, u"5550001"_s));
            if (row.next == CallerIdOfAnotherContact)
                arrive(309, cid(u"Bo Chen"_s, u"5550002"_s, u"Bo"_s, u"bo.png"_s));
            arrive(310, kIdle);
            EXPECT_EQ(SeenText(window->lblMainContactName), row.contact);
            EXPECT_FALSE(paneShows(window, red));
            EXPECT_EQ(paneShows(window, blue), row.blue);
        }
    }
}

// The call's report (307) and its caller ID (309) come on two channels, so
// either may be handled first. In both orders, whether the display waits for
// the caller ID or not, in a balloon or the pop-up, the pane ends with this
// caller's name, number, contact and picture, and the announcement names
// them last: the report handled second takes nothing of its call's caller.
TEST_F(LineEventsTest, ACallerIdHandledBeforeItsCallsReportStaysShown)
{
    const QColor red(Qt::red);
    const QColor blue(Qt::blue);
    putPicture(env.programFolder() + u"/Pics"_s, u"ann.png"_s, red);
    const QString boPicture = putPicture(env.programFolder() + u"/Pics"_s, u"bo.png"_s, blue);
    const QStringList bo = cid(u"Bo Chen"_s, u"5550002"_s, u"Bo"_s, u"bo.png"_s, u"True"_s, {});
    // The pop-up's last request that begins with what.
    const auto lastInPopUp = [&](const QString& what) {
        for (qsizetype i = popUp.log.size() - 1; i >= 0; --i)
            if (popUp.log.at(i).startsWith(what))
                return popUp.log.at(i);
        return QString();
    };
    for (const int style : {1, 0}) {
        for (bool waiting : {false, true}) {
            for (bool callerIdFirst : {false, true}) {
                SCOPED_TRACE(testing::Message()
                    << (style ? "balloon, " : "pop-up, ") << (waiting ? "waiting, " : "at once, ")
                    << (callerIdFirst ? "caller ID first" : "report first"));
                state.sCallDisplay = style;
                state.bWhenCallerID = waiting;
                arrive(307, kIncoming);
                arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, u"ann.png"_s, u"True"_s, {}));
                arrive(310, kIdle);
                ASSERT_EQ(SeenText(window->lblMainContactName), u"Ann"_s);

                trays.all.clear();
                popUp.Unload();
                popUp.log.clear();
                if (callerIdFirst) {
                    arrive(309, bo);
                    arrive(307, kIncoming);
                } else {
                    arrive(307, kIncoming);
                    arrive(309, bo);
                }
                arrive(307, ring(1));
                EXPECT_EQ(SeenText(window->lblMainCallerName), u"Bo Chen"_s);
                EXPECT_EQ(SeenText(window->lblMainCallerNumber), u"5550002"_s);
                EXPECT_EQ(SeenText(window->lblMainContactName), u"Bo"_s);
                EXPECT_TRUE(paneShows(window, blue));
                EXPECT_FALSE(paneShows(window, red));
                if (style != 0) {
                    ASSERT_FALSE(balloons().isEmpty());
                    EXPECT_EQ(balloons().last(), balloon(u"Bo Chen  5550002 - Bo"_s));
                } else {
                    EXPECT_TRUE(popUp.loaded);
                    EXPECT_EQ(lastInPopUp(u"name "_s), u"name Bo Chen"_s)
                        << popUp.log.join(u'|').toStdString();
                    EXPECT_EQ(lastInPopUp(u"number "_s), u"number 5550002"_s);
                    EXPECT_EQ(lastInPopUp(u"contact "_s), u"contact Bo"_s);
                    EXPECT_EQ(lastInPopUp(u"picture "_s), u"picture "_s + boPicture);
                }
                arrive(310, kIdle);
            }
        }
    }
    // The next call's report, after the line was idle, is a call of its own.
    state.bWhenCallerID = false;
    arrive(307, kIncoming);
    EXPECT_EQ(SeenText(window->lblMainContactName), QString());
    EXPECT_FALSE(paneShows(window, blue));
    EXPECT_EQ(SeenText(window->lblMainCallerName), u"UNKNOWN"_s);
}

// A contact's "no display" holds for its own call; the next caller is shown
// as the settings say, whether the display waits for the caller ID or not.
TEST_F(LineEventsTest, AContactsDisplaySettingsHoldForItsCallOnly)
{
    for (bool waiting : {true, false}) {
        SCOPED_TRACE(waiting ? "waiting for the caller ID" : "at the first ring");
        state.bWhenCallerID = waiting;
        trays.all.clear();
        arrive(307, kIncoming);
        arrive(307, ring(1));
        arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, {}, u"False"_s));
        arrive(310, kIdle);
        EXPECT_EQ(balloons().size(), waiting ? 0 : 1);
        EXPECT_EQ(state.bDisplayIC, true); // the stored setting stays

        trays.all.clear();
        arrive(307, kIncoming);
        arrive(307, ring(1));
        arrive(309, cid(u"Bo"_s, u"5550000"_s, {}, {}, {}, {}));
        arrive(310, kIdle);
        EXPECT_EQ(balloons(), QStringList({balloon(u"UNKNOWN  UNKNOWN"_s), balloon(u"Bo  5550000"_s)}));
    }
}

TEST_F(LineEventsTest, WaitingForTheCallerIdTheRingsOnlyCountAndTheCallerIdAnnounces)
{
    state.bWhenCallerID = true;
    arrive(307, kIncoming);
    arrive(307, ring(1));
    arrive(307, ring(2));
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_EQ(window->lblMainRingNum->text(), u"Ring : 2"_s);
    EXPECT_EQ(call().phase(), Phase::Income);
    // The contact's own style applies to this call's announcement.
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann"_s, {}, u"True"_s, u"0"_s));
    EXPECT_TRUE(balloons().isEmpty());
    EXPECT_TRUE(popUp.log.contains(u"name UNKNOWN"_s));
    EXPECT_TRUE(popUp.log.contains(u"name Ann Lee"_s));
}

TEST_F(LineEventsTest, TheFirstRingRunsTheIncomingActionsTheSecondDoesNot)
{
    arrive(307, ring(1));
    arrive(307, ring(2));
    EXPECT_EQ(balloons(), QStringList({balloon(u"UNKNOWN  UNKNOWN"_s)}));
    // A call whose first report is its second ring announces nothing.
    arrive(310, kIdle);
    trays.all.clear();
    arrive(307, ring(2));
    EXPECT_TRUE(balloons().isEmpty());
}

TEST_F(LineEventsTest, TheMainWindowComesUpOnACallWhenAsked)
{
    for (bool open : {false, true}) {
        state.bOpenAppOnCall = open;
        arrive(307, kIncoming);
        EXPECT_EQ(window->isVisible(), open);
        arrive(310, kIdle);
    }
}

TEST_F(LineEventsTest, TheTrayBlinksAfterACallOnlyWhenTheWindowIsMinimisedOrHidden)
{
    enum Look { Shown, Minimised, Hidden };
    for (Look look : {Shown, Minimised, Hidden}) {
        SCOPED_TRACE(int(look));
        window->tmrBlink.stop();
        window->ShowWindow();
        if (look == Minimised)
            window->showMinimized();
        if (look == Hidden)
            window->close(); // to the tray
        ASSERT_TRUE(waitUntil([&] { return window->isMinimized() == (look == Minimised); }));
        arrive(307, kIncoming);
        arrive(310, kIdle);
        EXPECT_EQ(window->tmrBlink.isActive(), look != Shown);
    }
}

TEST_F(LineEventsTest, ADialledCallRunsTheEndActions)
{
    // Left set by the last call's end.
    call().claim(Once::EndActions);
    call().claim(Once::IdleHandled);
    window->close();
    arrive(307, {u"Tapi_Dialing"_s, u"0"_s});
    EXPECT_EQ(call().phase(), Phase::Nothing);
    arrive(307, {u"Tapi_Connected"_s, u"0"_s});
    EXPECT_EQ(call().phase(), Phase::Answered);
    arrive(310, kIdle);
    EXPECT_EQ(call().phase(), Phase::Nothing);
    EXPECT_EQ(status(), u"Ready"_s);
    EXPECT_TRUE(window->tmrBlink.isActive());
    EXPECT_TRUE(balloons().isEmpty());
}

// The end of a call is reported on 310 and again on 307: the list is shown
// afresh once, and the service is greeted twice, 4 and 5 s after the end.
TEST_F(LineEventsTest, TwoIdlesReloadOnceAndGreetTwiceAfterThreeSeconds)
{
    ChannelListener service(env, {u"308"_s});
    ASSERT_TRUE(service.waitUntilListening());
    const QString day = u"\\Data\\Log\\2026\\12\\10\\"_s;
    writeDay(day,
        {storedCall(u"Ann Lee"_s, u"5551234"_s, u"09:12:00"_s),
            storedCall(u"Bo"_s, u"5550000"_s, u"09:20:00"_s)});
    writeLast({u"1:"_s + day});
    clock.setAutoAdvance(false);

    arrive(310, kIdle);
    EXPECT_EQ(window->vbalGrid1->Rows(), 1);
    writeLast({u"2:"_s + day, u"1:"_s + day});
    arrive(307, kIdle);
    EXPECT_EQ(window->vbalGrid1->Rows(), 1); // not shown afresh

    clock.advance(2999);
    QCoreApplication::processEvents();
    EXPECT_FALSE(link().tmrHello.isActive());
    clock.advance(1);
    ASSERT_TRUE(waitUntil([&] { return link().tmrHello.isActive(); }));
    EXPECT_EQ(service.waitForLines(2, testTimeout(5000)), QList<QByteArray>({"308 HELLO", "308 HELLO"}));
    ASSERT_TRUE(waitUntil([&] { return !link().tmrHello.isActive(); }));
    EXPECT_TRUE(staysFalse([&] { return service.waitForLines(3, 0).size() > 2; }, 300));
}

TEST_F(LineEventsTest, ANewCallWithinTheThreeSecondsIsHandledAndTheGreetingStillComes)
{
    clock.setAutoAdvance(false);
    arrive(310, kIdle);
    arrive(307, kIncoming);
    EXPECT_EQ(balloons(), QStringList({balloon(u"UNKNOWN  UNKNOWN"_s)}));
    EXPECT_EQ(call().phase(), Phase::Income);
    clock.advance(3000);
    EXPECT_TRUE(waitUntil([&] { return link().tmrHello.isActive(); }));
    // The new call's end is its own.
    arrive(310, kIdle);
    EXPECT_EQ(call().phase(), Phase::Nothing);
}

} // namespace

namespace {

// For review, and the README's picture: the main window with two earlier
// calls listed and the pop-up, as a contact's call leaves them.
TEST_F(LineEventsTest, ScreenshotOfTheMainWindowWithACaller)
{
    frmMessenger messenger;
    state.services.popUp = &messenger;
    state.sCallDisplay = 0;
    QDir().mkpath(env.programFolder() + u"/Pics"_s);
    QImage face(60, 60, QImage::Format_RGB32);
    face.fill(QColor(0xd9, 0x8c, 0x3f));
    ASSERT_TRUE(face.save(env.programFolder() + u"/Pics/ann.png"_s, "PNG"));
    writeDay(kDay,
        {storedCall(u"Bo Chen"_s, u"5550100"_s, u"08:41:00"_s),
            storedCall(u"Cara Diaz"_s, u"5550199"_s, u"09:05:00"_s)});
    writeLast({u"2:"_s + kDay, u"1:"_s + kDay});
    window->ShowWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    // The end of an earlier call lists the recent calls.
    arrive(310, kIdle);
    ASSERT_EQ(window->vbalGrid1->Rows(), 2);
    arrive(307, kIncoming);
    arrive(307, ring(1));
    arrive(307, ring(2));
    arrive(309, cid(u"Ann Lee"_s, u"5551234"_s, u"Ann Lee (work)"_s, u"ann.png"_s, u"True"_s, u"0"_s));
    ASSERT_TRUE(messenger.IsLoaded());
    // Beside the pop-up, which stands at the screen's top left corner.
    window->move(messenger.window()->geometry().right() + 12, 24);
    QCoreApplication::processEvents();
    EXPECT_TRUE(WidgetShots::save(
        WidgetShots::grabWithOverlays(window, {messenger.window()}), u"main-window-caller.png"_s));
    state.services.popUp = &popUp;
}

} // namespace
