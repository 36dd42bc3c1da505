#include "tests/desktop/settings/PropertiesFixture.h"
#include "tests/desktop/settings/SettingsGroups.h"

#include "desktop/foundation/cSlider.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kGeneral = u"Properties\\TabGeneral"_s;
const QString kDevices = u"Properties\\TabDevices"_s;
const QString kLog = u"Properties\\TabLog"_s;
const QString kTts = u"Properties\\TabTTS"_s;

class frmPropertiesSettingsTest : public PropertiesFixture {
protected:
    void SetUp() override
    {
        PropertiesFixture::SetUp();
        store(u"TTS51"_s, u"English"_s, QString());
        store(u"TTS51"_s, u"German"_s, QString());
    }
};

// What one stored text makes OK write back, value by value.
struct RoundTrip {
    QString subkey;
    QString name;
    std::optional<QString> storedText; // nullopt: the value is missing
    // What the control shows for it: a box's state ("0" clear, "1" ticked,
    // "2" grey), a slider's position; empty: not looked at.
    QString seen;
};

} // namespace

// An untouched OK writes nothing: every value comes back byte for byte, a
// missing one stays missing, whatever the controls could show of it. Boxes
// show what the programs read: a whole number other than 0 is on.
TEST_F(frmPropertiesSettingsTest, AnUntouchedOkKeepsEveryValueAsItWasStored)
{
    const QStringList checks{u"chkDelFromDiaryWhenDelLast"_s, u"chkModemSoundControl"_s, u"chkReloadDev"_s,
        u"chkDoEventsWhenGUI"_s, u"ChkRunAsProc"_s, u"chkRunOnStart"_s};
    const QStringList logChecks{u"chkLogSys"_s, u"chkLogCalls"_s, u"chkLogWWW"_s, u"chkWornBeforeDelete"_s};
    // Each kind of stored text is loaded into a window of its own.
    const struct {
        const char* kind;
        std::optional<QString> check;
        QString checkSeen;
        QList<RoundTrip> others;
    } kinds[] = {
        {"missing", std::nullopt, u"0"_s,
            {{kGeneral, u"txtlNumOfItemsInLast"_s, std::nullopt, {}},
                {kLog, u"cmbLogFor"_s, std::nullopt, {}}, {kTts, u"TTSVoices"_s, std::nullopt, {}},
                {kTts, u"sldrTTS"_s, std::nullopt, u"0"_s}, {kLineStat, u"txtTimeOn"_s, std::nullopt, {}},
                {kDevices, u"cmbModemDev"_s, std::nullopt, {}},
                {kDevices, u"cmbSoundDev"_s, std::nullopt, {}}}},
        {"empty", u""_s, u"0"_s,
            {{kGeneral, u"txtlNumOfItemsInLast"_s, u""_s, {}}, {kLog, u"cmbLogFor"_s, u""_s, {}},
                {kTts, u"TTSVoices"_s, u""_s, {}}, {kTts, u"sldrTTS"_s, u""_s, u"0"_s},
                {kLineStat, u"txtTimeOff"_s, u""_s, {}}}},
        {"not a number", u"yes"_s, u"0"_s,
            {{kGeneral, u"txtlNumOfItemsInLast"_s, u"abc"_s, {}}, {kLog, u"cmbLogFor"_s, u"x"_s, {}},
                {kTts, u"TTSVoices"_s, u"x"_s, {}}, {kTts, u"sldrTTS"_s, u"fast"_s, u"0"_s},
                {kLineStat, u"txtTimeOn"_s, u"4:00:00 PM"_s, {}},
                {kDevices, u"cmbModemDev"_s, u"Gone Line"_s, {}},
                {kDevices, u"cmbSoundDev"_s, u"Gone Card"_s, {}}}},
        {"stored", u"1"_s, u"1"_s,
            {{kGeneral, u"txtlNumOfItemsInLast"_s, u"0"_s, {}},
                // The position, not months: "Forever!" keeps everything.
                {kLog, u"cmbLogFor"_s, u"3"_s, {}}, {kTts, u"TTSVoices"_s, u"1"_s, {}},
                {kTts, u"sldrTTS"_s, u"-4"_s, u"-4"_s}, {kLineStat, u"txtTimeOn"_s, u"16:00:00"_s, {}},
                {kLineStat, u"txtTimeOff"_s, u"08:00:00"_s, {}},
                {kDevices, u"cmbModemDev"_s, u"Line B"_s, {}},
                {kDevices, u"cmbSoundDev"_s, u"Card 2"_s, {}}}},
        // Written otherwise than the controls write it: another reader may
        // take "01" for another thing than "1".
        {"written otherwise", u"01"_s, u"1"_s,
            {{kLog, u"cmbLogFor"_s, u"01"_s, {}}, {kTts, u"TTSVoices"_s, u"01"_s, {}},
                {kTts, u"sldrTTS"_s, u"+3"_s, u"3"_s}}},
        {"out of range", u"2"_s, u"2"_s,
            {{kLog, u"cmbLogFor"_s, u"4"_s, {}}, {kTts, u"TTSVoices"_s, u"-1"_s, {}},
                // The slider goes from -5 to 5, the speech engine further.
                {kTts, u"sldrTTS"_s, u"9"_s, u"5"_s}}},
    };
    const auto seenIn = [](const frmProperties& form, const QString& name) {
        const QWidget* control = form.findChild<QWidget*>(name);
        if (const auto* box = qobject_cast<const QCheckBox*>(control))
            return QString::number(box->checkState() == Qt::Checked ? 1
                    : box->checkState() == Qt::Unchecked            ? 0
                                                                    : 2);
        if (const auto* slider = dynamic_cast<const cSlider*>(control))
            return QString::number(slider->value());
        return u"?"_s;
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        QList<RoundTrip> rows = kind.others;
        for (const QString& name : checks)
            rows.append({kGeneral, name, kind.check, name == u"chkRunOnStart" ? QString() : kind.checkSeen});
        for (const QString& name : logChecks)
            rows.append({kLog, name, kind.check, kind.checkSeen});
        for (const RoundTrip& row : rows) {
            if (row.storedText)
                store(row.subkey, row.name, *row.storedText);
            else
                (void)settings(row.subkey).DeleteValue(row.name);
        }
        const QByteArray before = env.storeBytes();
        frmProperties& form = reload();
        for (const RoundTrip& row : rows) {
            if (!row.seen.isEmpty()) {
                EXPECT_EQ(seenIn(form, row.name), row.seen) << row.name.toStdString();
            }
        }
        pressOk(form);
        EXPECT_EQ(env.storeBytes(), before);
        for (const RoundTrip& row : rows) {
            EXPECT_EQ(settings(row.subkey).hasValue(row.name), row.storedText.has_value())
                << row.name.toStdString();
            EXPECT_EQ(stored(row.subkey, row.name), row.storedText.value_or(QString()))
                << row.name.toStdString();
        }
    }
}

// What the person changes is stored as the control shows it, beside values
// kept as they were.
TEST_F(frmPropertiesSettingsTest, AChangedControlStoresWhatItShows)
{
    store(kLog, u"cmbLogFor"_s, u"01"_s);
    store(kLog, u"chkLogSys"_s, u"yes"_s);
    (void)settings(kGeneral).DeleteValue(u"ChkRunAsProc"_s);
    store(kTts, u"sldrTTS"_s, u"9"_s);
    store(kLog, u"chkLogCalls"_s, u"on"_s);
    frmProperties& form = reload();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.chkLogSys->click();
    form.ChkRunAsProc->setCheckState(Qt::Checked);
    form.ChkRunAsProc->setCheckState(Qt::Unchecked); // and back: no change
    form.sldrTTS->setValue(-2);
    form.txtlNumOfItemsInLast->clear(); // an emptied count is 30
    pressOk(form);
    EXPECT_EQ(stored(kGeneral, u"txtlNumOfItemsInLast"_s), u"30");
    EXPECT_EQ(stored(kLog, u"chkLogSys"_s), u"1");
    EXPECT_FALSE(settings(kGeneral).hasValue(u"ChkRunAsProc"_s));
    EXPECT_EQ(stored(kTts, u"sldrTTS"_s), u"-2");
    EXPECT_EQ(stored(kLog, u"cmbLogFor"_s), u"01");
    EXPECT_EQ(stored(kLog, u"chkLogCalls"_s), u"on");
}

TEST_F(frmPropertiesSettingsTest, TheHourListsHoldTheTimesTheServiceParses)
{
    frmProperties& form = loaded();
    for (QComboBox* hours : {form.txtTimeOn, form.txtTimeOff}) {
        ASSERT_EQ(hours->count(), 24);
        EXPECT_EQ(hours->itemText(0), u"00:00:00");
        EXPECT_EQ(hours->itemText(9), u"09:00:00");
        EXPECT_EQ(hours->itemText(23), u"23:00:00");
    }
    const QStringList periods{u"#606"_s, u"#607"_s, u"#608"_s, u"#609"_s};
    QStringList shown;
    for (int i = 0; i < form.cmbLogFor->count(); ++i)
        shown << form.cmbLogFor->itemText(i);
    EXPECT_EQ(shown, periods);
    ASSERT_EQ(form.TTSVoices->count(), 2);
    EXPECT_EQ(form.TTSVoices->itemText(0), u"English");
    EXPECT_EQ(form.TTSVoices->itemText(1), u"German");
}

TEST_F(frmPropertiesSettingsTest, WithNoVoiceStoredTheSpeechEnginesDefaultStays)
{
    (void)settings(kTts).DeleteValue(u"TTSVoices"_s);
    frmProperties& form = reload();
    // Not the list's first voice: the page says the default is in use.
    EXPECT_EQ(form.TTSVoices->currentIndex(), -1);
    EXPECT_EQ(form.TTSVoices->currentText(), QString());
    EXPECT_EQ(form.TTSVoices->placeholderText(), u"#585");
    pressOk(form);
    EXPECT_FALSE(settings(kTts).hasValue(u"TTSVoices"_s)) << "OK without a choice stores no voice";

    // A voice chosen is stored by its position.
    frmProperties& again = reload();
    again.TTSVoices->setCurrentIndex(1);
    emit again.TTSVoices->activated(1); // as the person chooses
    pressOk(again);
    EXPECT_EQ(stored(kTts, u"TTSVoices"_s), u"1");
    EXPECT_EQ(reload().TTSVoices->currentText(), u"German");
}

TEST_F(frmPropertiesSettingsTest, CancelAndTheCloseBoxForgetEditsUntilTheProgramEnds)
{
    frmProperties& form = loaded();
    form.show();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        form.chkLogSys->setCheckState(Qt::Unchecked);
        form.txtlNumOfItemsInLast->setText(u"77"_s);
        form.ptnOff->setChecked(true);
        ASSERT_TRUE(form.bModemStateClicked);
        if (round == 0)
            form.cmdCancel_Click();
        else
            form.close();
        EXPECT_TRUE(form.isHidden());
        EXPECT_EQ(form.chkLogSys->checkState(), Qt::Checked);
        EXPECT_EQ(form.txtlNumOfItemsInLast->text(), u"30");
        EXPECT_TRUE(form.ptnOn->isChecked());
        EXPECT_FALSE(form.bModemStateClicked);
        form.show();
    }
    EXPECT_EQ(m_window.get(), &form) << "hidden, not closed";
    state.bExiting = true;
    form.close();
    EXPECT_TRUE(form.isHidden());
}

TEST_F(frmPropertiesSettingsTest, TheStoredLineShowsWhateverTheFilter)
{
    // Line A cannot deliver caller ID: the filter hides it.
    devices.lines.lines = {FakeLines::line(u"Line A"_s, false), FakeLines::line(u"Line B"_s, true),
        FakeLines::line(u"Line C"_s, true)};
    store(kDevices, u"chkDisplayRecomendedDevices"_s, u"1"_s);
    const struct {
        const char* line;
        int listed;
    } rows[] = {{"Line C", 2}, {"Line A", 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        store(kDevices, u"cmbModemDev"_s, QString::fromLatin1(row.line));
        frmProperties& form = reload();
        EXPECT_EQ(form.cmbModemDev->currentText(), QString::fromLatin1(row.line));
        EXPECT_EQ(form.cmbModemDev->count(), row.listed);
        EXPECT_EQ(form.chkDisplayRecomendedDevices->checkState(), Qt::Checked);
        pressOk(form);
        EXPECT_EQ(stored(kDevices, u"cmbModemDev"_s), QString::fromLatin1(row.line));
        EXPECT_EQ(form.sOriginalModemDeviceName, QString::fromLatin1(row.line));
    }
}

// What a person reads in a closed drop-down list: the item selected or,
// with none, the text that stands in its place.
QString seenIn(const QComboBox* list)
{
    return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
}

// A stored value no item of a list holds (a switch time off the hour, "0"
// for the first device, a device or a line that is not there, a position
// past the list's end) is shown as well as the list can, at every opening,
// and an untouched OK keeps it; an item the person chooses is stored.
TEST_F(frmPropertiesSettingsTest, AValueAListCannotShowIsKeptUntilThePersonChoosesAnItem)
{
    // The hour lists take keys only in auto mode.
    store(kLineStat, u"cmbLineStat"_s, u"2"_s);
    struct Row {
        const char* why;
        QString subkey;
        QString name;
        QComboBox* frmProperties::*list;
        QString listed; // a value the list shows, stored at the opening before
        QString stored; // one it cannot show
        QString seen;
        QList<Qt::Key> keys; // the person's choice
        QString chosen;
    };
    const Row rows[] = {
        {"a switch-on time off the hour", kLineStat, u"txtTimeOn"_s, &frmProperties::txtTimeOn, u"16:00:00"_s,
            u"17:30:00"_s, u"17:30:00"_s, {Qt::Key_2}, u"20:00:00"_s},
        {"a switch-off time off the hour", kLineStat, u"txtTimeOff"_s, &frmProperties::txtTimeOff,
            u"08:00:00"_s, u"06:45:00"_s, u"06:45:00"_s, {Qt::Key_1}, u"10:00:00"_s},
        {"the first device, by its code", kDevices, u"cmbSoundDev"_s, &frmProperties::cmbSoundDev,
            u"Card 2"_s, u"0"_s, u"Card 1"_s, {Qt::Key_Down}, u"Card 2"_s},
        {"a sound device not there", kDevices, u"cmbSoundDev"_s, &frmProperties::cmbSoundDev, u"Card 2"_s,
            u"USB Headset"_s, u"USB Headset"_s, {Qt::Key_Down}, u"Card 1"_s},
        {"a line not there", kDevices, u"cmbModemDev"_s, &frmProperties::cmbModemDev, u"Line B"_s,
            u"Line Gone"_s, u"Line Gone"_s, {Qt::Key_Down}, u"Line A"_s},
        // The journal viewer keeps every journal for it, as "Forever!" does.
        {"a journal period past the list", kLog, u"cmbLogFor"_s, &frmProperties::cmbLogFor, u"1"_s, u"7"_s,
            u"#609"_s, {Qt::Key_Up}, u"2"_s},
        // Shown as the engine's own voice, whose text the list has.
        {"a voice past the list", kTts, u"TTSVoices"_s, &frmProperties::TTSVoices, u"1"_s, u"5"_s, u"#585"_s,
            {Qt::Key_Down}, u"0"_s},
    };
    frmProperties& form = loaded();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        QComboBox* list = form.*row.list;
        form.OpenPage(row.subkey == kLineStat ? 2 : row.subkey == kDevices ? 1 : row.subkey == kTts ? 3 : 4);
        store(row.subkey, row.name, row.listed);
        form.LoadProperties();
        ASSERT_NE(list->currentIndex(), -1) << "the list shows " << row.listed.toStdString();

        // Another program stores what the list cannot show; the next
        // openings show it, and OK after a change elsewhere keeps it.
        for (int opening = 0; opening < 2; ++opening) {
            store(row.subkey, row.name, row.stored);
            form.LoadProperties();
            EXPECT_EQ(seenIn(list), row.seen);
            form.txtlNumOfItemsInLast->setText(QString::number(20 + opening));
            pressOk(form);
            EXPECT_EQ(stored(row.subkey, row.name), row.stored);
            EXPECT_EQ(stored(kGeneral, u"txtlNumOfItemsInLast"_s), QString::number(20 + opening));
            form.show();
        }

        list->setFocus();
        for (const Qt::Key key : row.keys)
            QTest::keyClick(list, key);
        pressOk(form);
        EXPECT_EQ(stored(row.subkey, row.name), row.chosen);
        form.show();
    }
    EXPECT_EQ(state.sTimeOn, u"20:00:00");
    EXPECT_EQ(state.sTimeOff, u"10:00:00");
}

// With no sound device to list, the "0" that names the first one and two
// switch times off the hour all survive an OK that changed the call count.
TEST_F(frmPropertiesSettingsTest, WithNoSoundDeviceOkKeepsTheFirstDeviceAndTheTimesOffTheHour)
{
    devices.wave.devices.clear();
    store(kDevices, u"cmbSoundDev"_s, u"0"_s);
    store(kLineStat, u"txtTimeOn"_s, u"17:30:00"_s);
    store(kLineStat, u"txtTimeOff"_s, u"06:45:00"_s);
    frmProperties& form = reload();
    EXPECT_EQ(seenIn(form.cmbSoundDev), QString());
    EXPECT_EQ(seenIn(form.txtTimeOn), u"17:30:00");
    EXPECT_EQ(seenIn(form.txtTimeOff), u"06:45:00");
    form.txtlNumOfItemsInLast->setText(u"25"_s);
    pressOk(form);
    EXPECT_EQ(stored(kDevices, u"cmbSoundDev"_s), u"0");
    EXPECT_EQ(stored(kLineStat, u"txtTimeOn"_s), u"17:30:00");
    EXPECT_EQ(stored(kLineStat, u"txtTimeOff"_s), u"06:45:00");
    EXPECT_EQ(stored(kGeneral, u"txtlNumOfItemsInLast"_s), u"25");
    EXPECT_EQ(state.sTimeOn, u"17:30:00");
    EXPECT_EQ(state.sTimeOff, u"06:45:00");
}

// A hand-edited value of any length and bytes: the list shows its start,
// plain, and the window keeps its size; OK keeps the value whole.
TEST_F(frmPropertiesSettingsTest, ALongHandEditedValueIsShownCutAndKeptWhole)
{
    const QString value = u"17:30\u0007"_s + QString(5000, u'9');
    store(kLineStat, u"txtTimeOn"_s, value);
    frmProperties& form = reload();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QString seen = seenIn(form.txtTimeOn);
    EXPECT_TRUE(seen.startsWith(u"17:30 999"_s)) << seen.left(80).toStdString();
    EXPECT_LE(seen.size(), 64);
    EXPECT_LE(form.txtTimeOn->width(), form.width());
    EXPECT_LE(form.width(), 1000);
    pressOk(form);
    EXPECT_EQ(stored(kLineStat, u"txtTimeOn"_s), value);
}

TEST_F(frmPropertiesSettingsTest, LineStateButtonsSelectedFromCodeTouchThePage)
{
    frmProperties& form = loaded();
    ASSERT_TRUE(form.ptnOn->isChecked());
    EXPECT_FALSE(form.bModemStateClicked);
    EXPECT_FALSE(form.txtTimeOn->isEnabled());
    form.ptnAuto->setChecked(true);
    EXPECT_TRUE(form.bModemStateClicked);
    const QList<QWidget*> times{form.lblAutoOn, form.lblAutoOff, form.txtTimeOn, form.txtTimeOff};
    for (QWidget* control : times)
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    pressOk(form);
    EXPECT_EQ(stored(kLineStat, u"cmbLineStat"_s), u"2");
    EXPECT_FALSE(form.bModemStateClicked);
    form.ptnOff->setChecked(true);
    EXPECT_TRUE(form.bModemStateClicked);
    EXPECT_FALSE(form.txtTimeOff->isEnabled());
}
