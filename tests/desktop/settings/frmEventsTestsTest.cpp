/*
 * Tests for the events settings window's preview and speech buttons, its colour boxes and the wave
 * control each window owns. Each test reloads the window through the fixture, which records stored
 * settings, pop-up calls, main-window calls and scripted dialog answers. Test stores the advanced
 * look and previews it through the pop-up, and Try previews the chosen display kind without
 * storing anything. Say fills the sample call into the text and sends it on the speech channel,
 * but only while the service listens. Each window makes its own wave control and takes it away
 * when it is destroyed.
 */
#include "common/ProductTitle.h"
#include "tests/desktop/settings/SettingsGroups.h"
#include "tests/desktop/settings/frmEventsFixture.h"

#include "desktop/foundation/cSlider.h"
#include "platform/WaveControl.h"
#include "tests/support/ChannelListener.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace {

using frmEventsTestsTest = frmEventsFixture;

// The platform's wave controls, each one kept in sight as it is made.
struct WatchedWaves final : BackendFactory {
    // Makes the control through the base factory and keeps a pointer to it, so the test can see
    // which window owns it and when it is deleted.
    WaveControl* NewWaveControl(QObject* parent) override
    {
        WaveControl* wave = BackendFactory::NewWaveControl(parent);
        made << wave;
        return wave;
    }
    // A QPointer turns null once its control is destroyed, so a null entry shows that the control
    // went with its window.
    QList<QPointer<WaveControl>> made;
};

} // namespace

// Test stores only the advanced look, leaves the incoming view option unstored, and replays the
// pop-up once in test mode.
TEST_F(frmEventsTestsTest, TestStoresTheLookAloneAndShowsOnePreview)
{
    frmEvents& f = reload();
    f.chkViewCD_IC->setCheckState(Qt::Checked); // not stored by Test
    f.chkAnimate->setCheckState(Qt::Checked);
    f.sldAnimateVal->setValue(20);
    f.chkClosePersonalAfrter->setCheckState(Qt::Checked);
    f.txtCLosePersonalAfter->setText(u"3"_s);
    f.txtCLoseBallonAfter->setText(u"8"_s);
    f.ptnPersonal->setChecked(true);
    // One accepted red answer is queued, and picBG_Click uses it up.
    dialogs.colorAnswers = {{true, QColor(Qt::red), {}}};
    f.picBG_Click();
    f.cndTest_Click();

    // Check boxes are stored as "1", the slider and text boxes as typed, the style by its name,
    // and the picked red as "255".
    const std::pair<QString, QString> advanced[] = {{u"chkAnimate"_s, u"1"_s}, {u"sldAnimateVal"_s, u"20"_s},
        {u"chkClosePersonalAfrter"_s, u"1"_s}, {u"txtCLosePersonalAfter"_s, u"3"_s},
        {u"txtCLoseBallonAfter"_s, u"8"_s}, {u"Style"_s, u"Personal"_s}, {u"picBG"_s, u"255"_s}};
    for (const auto& [name, value] : advanced)
        EXPECT_EQ(stored(kAdvanced, name), value) << name.toStdString();
    // Colours nobody picked, missing, stay missing: the pop-up's own.
    for (const QString& name : {u"picTitle"_s, u"picFont"_s})
        EXPECT_FALSE(RegistryRoutines::forProduct(kAdvanced).hasValue(name)) << name.toStdString();
    EXPECT_EQ(stored(kIncoming, u"chkICViewCD"_s), QString());
    // The display reads the form: the slider's 20 as faster, both checks as 1, and the personal
    // close field's 3 rather than the balloon field's 8.
    EXPECT_EQ(popUp.log,
        QStringList({u"unload"_s, u"load"_s, u"display faster=20 animate=1 close=1 after=3 test=1"_s}));
    EXPECT_FALSE(popUp.bTest); // the next real call shows its caller
    EXPECT_TRUE(mainWindow.calls().isEmpty());

    // Cancel reloads what Test stored.
    f.cmdCancel_Click();
    EXPECT_EQ(stored(kAdvanced, u"Style"_s), u"Personal");
    EXPECT_TRUE(f.ptnPersonal->isChecked());
    EXPECT_EQ(f.BoxColour(f.picBG), QColor(Qt::red));
}

// Each combo index sends the preview to a different place: index 1 to the main window, index 0 to
// the pop-up. Neither stores a setting.
TEST_F(frmEventsTestsTest, TestCurrentDisplayShowsTheChosenKindAndStoresNothing)
{
    frmEvents& f = reload();
    // The pop-up starts at 6 seconds, so "after=6" shows that unparsable text leaves its seconds
    // alone.
    popUp.lCloseAfter = 6;
    f.chkViewCD_IC->setCheckState(Qt::Checked);
    f.txtCLosePersonalAfter->setText(u"soon"_s); // no number: the pop-up keeps its seconds
    f.ptnPersonal->setChecked(true);
    f.sldAnimateVal->setValue(70);
    const QStringList before = everything();

    f.cmbCallDisplayStyleIncomming->setCurrentIndex(1);
    f.lblTry_IC_Click();
    ASSERT_EQ(mainWindow.calls().size(), 1);
    EXPECT_EQ(mainWindow.calls().first().text, ProductTitle() + u"\n#802"_s);
    EXPECT_TRUE(popUp.log.isEmpty());

    f.cmbCallDisplayStyleIncomming->setCurrentIndex(0);
    f.lblTry_IC_Click();
    // The animate and close boxes stay unchecked after the reload, so they show as 0, while the
    // slider's 70 becomes faster.
    EXPECT_EQ(popUp.log,
        QStringList({u"load"_s, u"title #802"_s, u"display faster=70 animate=0 close=0 after=6 test=1"_s}));
    EXPECT_FALSE(popUp.bTest);
    EXPECT_EQ(everything(), before);
}

TEST_F(frmEventsTestsTest, ColourBoxesTakeOnlyAChosenColourAndOnlyInPersonalStyle)
{
    // The stored title colour loads as green; in Default style a click opens no dialog and keeps
    // it.
    store(kAdvanced, u"picTitle"_s, u"65280"_s);
    store(kAdvanced, u"Style"_s, u"Default"_s);
    frmEvents& f = reload();
    dialogs.colorAnswers = {{true, QColor(Qt::red), {}}};
    f.picTitle->click();
    EXPECT_TRUE(dialogs.colorRequests.isEmpty());
    EXPECT_EQ(f.BoxColour(f.picTitle), QColor(Qt::green));

    f.ptnPersonal->setChecked(true);
    f.picTitle->click();
    EXPECT_EQ(f.BoxColour(f.picTitle), QColor(Qt::red));
    // No answer is left in the queue, so this request counts as cancelled and the box keeps red.
    f.picTitle->click(); // cancelled
    EXPECT_EQ(dialogs.colorRequests.size(), 2);
    EXPECT_EQ(f.BoxColour(f.picTitle), QColor(Qt::red));
}

// "Say" and "StopSay" as a real listener on 305 and 306 prints them.
TEST_F(frmEventsTestsTest, SaySendsTheTextFilledFromTheSampleCall)
{
    // The listener must be ready before the window loads, so the window finds the service present.
    ChannelListener listener(env, {u"305"_s, u"306"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmEvents& f = reload();
    f.chkSayInCall_IC->setCheckState(Qt::Checked);
    struct Row {
        QString text;
        QByteArray sent;
    };
    // Placeholders take the sample call's values, and empty text still sends a bare Say. The line
    // break arrives as spaces, so the text goes as one line.
    const Row rows[] = {
        {u"Call from <CALLER_NAME> now"_s, "306 Say\\r\\nCall from Sample Caller Name now"},
        {QString(), "306 Say\\r\\n"},
        {u"no placeholder here"_s, "306 Say\\r\\nno placeholder here"},
        // Spoken whole, as at a real call: the lines travel as one.
        {u"first line\nsecond <CONTACT>"_s, "306 Say\\r\\nfirst line  second Contact"},
    };
    for (const Row& row : rows) {
        f.txtTTS_IC->setPlainText(row.text);
        f.cmdSay_IC_Click();
    }
    f.cmdStopSay_IC_Click();
    // There is one line per row, plus one for StopSay.
    const QList<QByteArray> lines = listener.waitForLines(std::size(rows) + 1);
    ASSERT_EQ(lines.size(), qsizetype(std::size(rows) + 1));
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(lines.at(qsizetype(i)), rows[i].sent) << i;
    EXPECT_EQ(lines.last(), "306 StopSay");
}

TEST_F(frmEventsTestsTest, SayAndStopSendNothingWithoutTheService)
{
    // Only the speech channel listens: the service is taken as gone.
    ChannelListener listener(env, {u"306"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmEvents& f = reload();
    f.txtTTS_IC->setPlainText(u"hello"_s);
    f.cmdSay_IC_Click();
    f.cmdStopSay_IC_Click();
    // A marker sent straight on the channel comes first and alone, which proves that Say and
    // StopSay sent nothing before it.
    client.uDiTTS.Channel(306);
    client.uDiTTS.Send(u"MARK"_s);
    const QList<QByteArray> lines = listener.waitForLines(1);
    EXPECT_EQ(lines, QList<QByteArray>({"306 MARK"}));
}

// Each window plays its own sounds and closes its own device: a wave control
// shared between two windows would be stopped or closed under the other.
TEST_F(frmEventsTestsTest, EachWindowMakesItsOwnWaveControlAndTakesItAlong)
{
    // Installing the watching factory records each window's wave control as the window builds it.
    WatchedWaves waves;
    state.services.backends = &waves;
    auto first = std::make_unique<frmEvents>(state, &client);
    auto second = std::make_unique<frmEvents>(state, &client);
    ASSERT_EQ(waves.made.size(), 2);
    ASSERT_TRUE(waves.made[0] && waves.made[1]);
    EXPECT_NE(waves.made[0].data(), waves.made[1].data());
    // Each control is parented to its own window, so Qt deletes it along with that window.
    EXPECT_EQ(waves.made[0]->parent(), first.get());
    EXPECT_EQ(waves.made[1]->parent(), second.get());

    state.bExiting = true;
    first.reset();
    state.bExiting = false;
    // Only the destroyed window's control is gone; the other still belongs to the second window.
    EXPECT_TRUE(waves.made[0].isNull());
    ASSERT_FALSE(waves.made[1].isNull());
    EXPECT_EQ(waves.made[1]->parent(), second.get());
    state.bExiting = true;
    second.reset();
    state.bExiting = false;
    // Puts the fixture's own backends back, because the watching factory dies at the end of this
    // scope.
    state.services.backends = &services.backends;
}
