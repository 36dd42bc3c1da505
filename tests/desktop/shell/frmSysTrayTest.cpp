/*
 * Tests for frmSysTray, the tray icon wrapper, run against RecordingTrays. RecordingTrays records
 * each request an icon receives as a text line such as "icon", "tip ...", "balloon <style> <ms>
 * <title>|<text>", "show" or "hide". A test that builds a frmSysTray first creates the
 * RecordingTrays, so the icon made in the constructor lands in trays.last. Switches on the fake
 * (markup, takenAtOnce, onRequest) change how it behaves. Its take() plays the tray accepting the
 * icon, which releases held balloons and WhenIconTaken callbacks.
 */
#include "desktop/shell/frmSysTray.h"
#include "tests/desktop/shell/RecordingTray.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestClock.h"
#include "tests/support/WaitUntil.h"

#include <QSignalSpy>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(frmSysTray, ANewIconShowsTheProgramsPictureAndDescription)
{
    // Created before the tray so the icon built by frmSysTray's constructor is recorded.
    RecordingTrays trays;
    frmSysTray tray;
    ASSERT_NE(trays.last, nullptr);
    EXPECT_EQ(
        trays.last->requests, (QStringList{u"icon"_s, u"tip "_s + frmSysTray::FileDescription(), u"show"_s}));
}

TEST(frmSysTray, TextsAreCutToWhatTheTrayHolds)
{
    RecordingTrays trays;
    frmSysTray tray;
    // Drops the construction requests so only the calls below are compared.
    trays.last->requests.clear();
    tray.ToolTip(QString(300, u't'));
    tray.ShowBalloonTip(QString(300, u'm'), QString(70, u'T'), 2, 30000);
    tray.ToolTip(QString());
    // Cuts traced: the 300-unit tip becomes 255, the 70-unit title 63 and the 300-unit message
    // 255; an empty tip is still sent as a bare "tip ".
    EXPECT_EQ(trays.last->requests,
        (QStringList{u"tip "_s + QString(255, u't'),
            u"balloon 2 30000 "_s + QString(63, u'T') + u'|' + QString(255, u'm'), u"tip "_s}));
}

// A tip that looks like markup reads as it came, and one that does not is
// left alone.
TEST(frmSysTray, ATipIsShownAsPlainText)
{
    RecordingTrays trays;
    frmSysTray tray;
    for (const QString& tip : {u"A call cannot be stored: /data/<b>x</b>"_s, u"Ringvale - Tom & Jerry"_s}) {
        trays.last->requests.clear();
        tray.ToolTip(tip);
        ASSERT_EQ(trays.last->requests.size(), 1);
        // mid(4) strips the "tip " prefix, leaving the text the tray would display.
        const QString shown = trays.last->requests.first().mid(4);
        QTextDocument document;
        // Reads the tip as a markup-aware display would, as HTML when Qt guesses markup and plain
        // otherwise; either way the visible text must equal the original, so the "<b>" in the
        // first tip has to arrive escaped.
        if (Qt::mightBeRichText(shown))
            document.setHtml(shown);
        else
            document.setPlainText(shown);
        EXPECT_EQ(document.toPlainText(), tip);
    }
}

TEST(frmSysTray, ACutNeverSplitsACharacter)
{
    // A character outside the basic plane takes two units; the cut lands on its second.
    const QString text = QString(126, u'a') + QString::fromUcs4(U"\U0001F4DE") + u"b"_s;
    // 126 'a' plus the two-unit character is 128 units, so a cut at 127 would keep only its first
    // half; the whole pair is dropped, along with the 'b' after it, leaving 126 units.
    EXPECT_EQ(CutTrayText(text, 127), QString(126, u'a'));
    EXPECT_EQ(CutTrayText(u"short"_s, 127), u"short"_s);
}

// Where the balloon reads markup its text is cut first and escaped after, so
// an escape is never cut in half; plain balloons are only cut.
TEST(frmSysTray, ABalloonsTextIsCutThenEscapedWhereItReadsMarkup)
{
    // 254 'a' followed by "&<b>" is 258 units, so a cut at 255 ends straight after the '&'.
    const QString amps = QString(254, u'a') + u"&<b>"_s;
    // Each case gives the input, whether the fake tray reads markup, and the text expected in the
    // balloon; in the last case the cut removes "<b>", and the lone '&' it keeps becomes "&amp;".
    const struct {
        QString text;
        bool markup;
        QString sent;
    } cases[] = {
        {u"Tom & Jerry"_s, false, u"Tom & Jerry"_s},
        {u"Tom & Jerry"_s, true, u"Tom &amp; Jerry"_s},
        {u"<b>x</b> \"O'Neil\""_s, true, u"&lt;b&gt;x&lt;/b&gt; &quot;O'Neil&quot;"_s},
        {amps, false, amps.left(255)},
        {amps, true, QString(254, u'a') + u"&amp;"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Checked both through BalloonText and through ShowBalloonTip with the fake's markup
        // switch matching; the title "A & B" is expected unescaped in every case.
        EXPECT_EQ(BalloonText(c.text, c.markup), c.sent);
        RecordingTrays trays;
        trays.markup = c.markup;
        frmSysTray tray;
        tray.ShowBalloonTip(c.text, u"A & B"_s, 1, 30000);
        EXPECT_EQ(trays.balloons(), QStringList{u"balloon 1 30000 A & B|"_s + c.sent});
    }
}

TEST(frmSysTray, APictureIsSentOnlyWhenItChanges)
{
    RecordingTrays trays;
    frmSysTray tray;
    trays.last->requests.clear();
    // Setting the icon the constructor already sent produces no request.
    tray.IconHandle(frmSysTray::DefaultIcon());
    EXPECT_TRUE(trays.last->requests.isEmpty());
    QPixmap other(16, 16);
    other.fill(Qt::red);
    const QIcon red(other);
    // The first change to red sends one "icon"; the identical second call sends nothing.
    tray.IconHandle(red);
    tray.IconHandle(red);
    EXPECT_EQ(trays.last->requests, QStringList{u"icon"_s});
}

TEST(frmSysTray, ClosingABalloonPutsTheIconBackAsNew)
{
    RecordingTrays trays;
    frmSysTray tray;
    tray.ToolTip(u"Ringvale 1.1"_s);
    tray.ShowBalloonTip(u"A call"_s, u"Ringvale 1.1"_s, 1, 30000);
    trays.last->requests.clear();
    // Closing hides the icon and sends picture, default tip and show again, so the earlier
    // "Ringvale 1.1" tip gives way to FileDescription.
    tray.CloseBalloone();
    EXPECT_EQ(trays.last->requests,
        (QStringList{u"hide"_s, u"icon"_s, u"tip "_s + frmSysTray::FileDescription(), u"show"_s}));
    // balloonOf names the icon that owns the program's single balloon; after the close no icon
    // does.
    EXPECT_EQ(trays.balloonOf, nullptr);
}

// The program has one balloon for all its icons: the main icon's close at
// the service's link must not take the start-up icon's greeting away.
TEST(frmSysTray, ClosingLeavesAnotherIconsBalloonUp)
{
    RecordingTrays trays;
    frmSysTray main;
    // Kept because trays.last moves to the start-up icon once the second frmSysTray exists.
    RecordingTrays::Icon* mainIcon = trays.last;
    main.ShowBalloonTip(u"A call"_s, u"Ringvale 1.1"_s, 1, 30000);
    frmSysTray startup;
    startup.ShowBalloonTip(u"Welcome"_s, u"Ringvale 1.1"_s, 1, 30000);
    main.ToolTip(u"Ringvale is starting"_s);
    mainIcon->requests.clear();
    main.CloseBalloone();
    // No "hide" or "show": the start-up icon's balloon replaced main's, so main's close only
    // restores its picture and default tip.
    EXPECT_EQ(mainIcon->requests, (QStringList{u"icon"_s, u"tip "_s + frmSysTray::FileDescription()}));
    EXPECT_EQ(trays.balloonOf, trays.last);
}

// Shown before an X11 tray has taken the icon, a balloon stands in a corner
// of the screen and points at nothing: it waits, and the newest one shows.
TEST(frmSysTray, ABalloonWaitsForTheTrayToTakeTheIcon)
{
    RecordingTrays trays;
    // The fake holds the icon as not taken until take() is called.
    trays.takenAtOnce = false;
    frmSysTray tray;
    EXPECT_FALSE(tray.isIconTaken());
    QStringList steps;
    tray.WhenIconTaken([&] { steps << u"step"_s; });
    tray.ShowBalloonTip(u"first"_s, u"T"_s, 1, 30000);
    tray.ShowBalloonTip(u"second"_s, u"T"_s, 2, 30000);
    // Pending events run here, showing that the event loop alone releases nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(trays.balloons().isEmpty());
    EXPECT_TRUE(steps.isEmpty());
    trays.last->take();
    // Only the newer balloon shows once the icon is taken; the first was replaced while it waited.
    EXPECT_EQ(trays.balloons(), QStringList{u"balloon 2 30000 T|second"_s});
    EXPECT_EQ(steps, QStringList{u"step"_s});
    // Taken: at once.
    tray.WhenIconTaken([&] { steps << u"now"_s; });
    // With the icon already taken, the callback runs at once and the balloon goes straight out.
    tray.ShowBalloonTip(u"third"_s, u"T"_s, 1, 30000);
    EXPECT_EQ(steps, (QStringList{u"step"_s, u"now"_s}));
    EXPECT_EQ(trays.balloons().size(), 2);
}

TEST(frmSysTray, AClosedBalloonThatWaitedNeverShows)
{
    RecordingTrays trays;
    trays.takenAtOnce = false;
    frmSysTray tray;
    tray.ShowBalloonTip(u"waiting"_s, u"T"_s, 1, 30000);
    // Closing before the take drops the held balloon, so the take has nothing to release.
    tray.CloseBalloone();
    trays.last->take();
    EXPECT_TRUE(trays.balloons().isEmpty());
}

// A tray that never takes the icon in does not keep the balloon from the
// person for ever.
TEST(frmSysTray, ABalloonShowsAfterTheWaitWhenTheTrayNeverTakesTheIcon)
{
    TestClock clock;
    RecordingTrays trays;
    trays.takenAtOnce = false;
    frmSysTray tray;
    tray.ShowBalloonTip(u"late"_s, u"T"_s, 1, 30000);
    qint64 shownAt = -1;
    // shownAt comes from the TestClock so it can be compared exactly with kIconTakenWaitMs.
    trays.onRequest = [&](const QString& request) {
        if (request.startsWith(u"balloon "_s))
            shownAt = clock.elapsedMs();
    };
    ASSERT_TRUE(waitUntil([&] { return shownAt >= 0; }));
    EXPECT_EQ(shownAt, frmSysTray::kIconTakenWaitMs);
    EXPECT_EQ(trays.balloons(), QStringList{u"balloon 1 30000 T|late"_s});
}

TEST(frmSysTray, ClicksBecomeTheTraysEvents)
{
    RecordingTrays trays;
    frmSysTray tray;
    QStringList events;
    QObject::connect(&tray, &frmSysTray::SysTrayMouseDown, [&](qint32 b) { events << u"down %1"_s.arg(b); });
    QObject::connect(&tray, &frmSysTray::SysTrayMouseUp, [&](qint32 b) { events << u"up %1"_s.arg(b); });
    QObject::connect(
        &tray, &frmSysTray::SysTrayDoubleClick, [&](qint32 b) { events << u"double %1"_s.arg(b); });
    QObject::connect(&tray, &frmSysTray::BalloonClicked, [&] { events << u"balloon"_s; });

    // Mapping traced by the expectation: Trigger gives down 1, DoubleClick double 1, Context both
    // down 2 and up 2, Other nothing, and a message click BalloonClicked.
    emit trays.last->activated(TrayIcon::Activation::Trigger);
    emit trays.last->activated(TrayIcon::Activation::DoubleClick);
    emit trays.last->activated(TrayIcon::Activation::Context);
    emit trays.last->activated(TrayIcon::Activation::Other);
    emit trays.last->messageClicked();
    EXPECT_EQ(events, (QStringList{u"down 1"_s, u"double 1"_s, u"down 2"_s, u"up 2"_s, u"balloon"_s}));
}

TEST(frmSysTray, DestroyingTheObjectRemovesItsIcon)
{
    RecordingTrays trays;
    auto tray = std::make_unique<frmSysTray>();
    // Forgets the construction requests so the last one recorded comes from destruction.
    trays.all.clear();
    tray.reset();
    EXPECT_EQ(trays.all.last(), u"hide"_s);
}
