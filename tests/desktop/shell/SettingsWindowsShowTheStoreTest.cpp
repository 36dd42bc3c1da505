#include "common/RegistryRoutines.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/settings/frmProperties.h"
#include "desktop/shell/DesktopWindows.h"
#include "tests/desktop/shell/ShellRoot.h"
#include "tests/doubles/ScriptedServiceManager.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The windows the program keeps, loaded at its start and opened through its
// registry as the menus open them, while another program changes the store
// with the settings tool.
class SettingsWindowsShowTheStore : public ::testing::Test {
protected:
    ShellRoot root;
    DesktopState& state = root.state;

    void SetUp() override
    {
        env.installDefaults();
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        ASSERT_NO_FATAL_FAILURE(store(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"30"_s));
        ASSERT_NO_FATAL_FAILURE(store(u"Events\\TabInCommingCall"_s, u"IC_txtTTS"_s, u"A call"_s));
        ASSERT_NO_FATAL_FAILURE(store(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"0"_s));
        state.bExiting = false;
        windows = &root.useProgramWindows();
        for (const QString& name : {u"frmEvents"_s, u"frmContact"_s, u"frmProperties"_s})
            windows->load(name);
    }
    void TearDown() override
    {
        windows->unloadAll();
        state.bExiting = false;
        ResetTranslation();
    }

    static void store(const QString& subkey, const QString& name, const QString& value)
    {
        ASSERT_TRUE(RegistryRoutines::forProduct(subkey).setString(name, value)) << name.toStdString();
    }
    static QString stored(const QString& subkey, const QString& name)
    {
        return RegistryRoutines::forProduct(subkey).getString(name);
    }
    // As a person types it in a shell beside the running desktop.
    void setWithTool(const QString& subkey, const QString& name, const QString& value) const
    {
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-reg"_s),
            {u"set"_s, u"HKLM\\"_s + RegistryRoutines::productKey() + u'\\' + subkey, name, value});
        ASSERT_TRUE(tool.waitForFinished(testTimeout(10000)));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    }
    // Opens name through the registry; look gets the window once it is on
    // the screen and answers it (OK or Cancel) as a person would.
    bool openAndAnswer(
        const QString& name, const WindowRequest& request, const std::function<void(QWidget&)>& look)
    {
        bool looked = false;
        WidgetShots::onNextModal(
            [&](QWidget* modal) {
                EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
                look(*modal);
                looked = true;
                // Whatever look left undone, the window goes.
                if (modal->isVisible())
                    QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
            },
            testTimeout(5000));
        windows->open(name, request);
        return looked;
    }
    static void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    TestEnvironment env;
    ScriptedServiceManager manager;
    ServiceManagerOverride managerInstalled{manager};
    DesktopWindows* windows = nullptr;
};

} // namespace

// The first opening after the start and every later one show what the store
// holds then, and OK keeps a value another program set while the window hid.
TEST_F(SettingsWindowsShowTheStore, AValueSetWhileHiddenIsShownAndKeptByOk)
{
    struct Row {
        QString window, subkey, name, first, second;
        std::function<QString(QWidget&)> shown;
        std::function<QPushButton*(QWidget&)> ok, cancel;
    };
    const Row rows[] = {
        {u"frmProperties"_s, u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s, u"45"_s, u"17"_s,
            [](QWidget& w) { return static_cast<frmProperties&>(w).txtlNumOfItemsInLast->text(); },
            [](QWidget& w) { return static_cast<frmProperties&>(w).cmdOK; },
            [](QWidget& w) { return static_cast<frmProperties&>(w).cmdCancel; }},
        {u"frmEvents"_s, u"Events\\TabInCommingCall"_s, u"IC_txtTTS"_s, u"Call from <CALLER_NAME>"_s,
            u"Ring from <CALLER_NUMBER>"_s,
            [](QWidget& w) { return static_cast<frmEvents&>(w).txtTTS_IC->toPlainText(); },
            [](QWidget& w) { return static_cast<frmEvents&>(w).cmdOK; },
            [](QWidget& w) { return static_cast<frmEvents&>(w).cmdCancel; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window.toStdString());
        const QString& first = row.first;
        const QString& second = row.second;

        // Changed before the first opening.
        ASSERT_NO_FATAL_FAILURE(setWithTool(row.subkey, row.name, first));
        QString shown;
        ASSERT_TRUE(openAndAnswer(row.window, {}, [&](QWidget& w) {
            shown = row.shown(w);
            click(row.ok(w));
        }));
        EXPECT_EQ(shown, first);
        EXPECT_TRUE(waitUntil([&] { return windows->loaded(row.window)->isHidden(); }));
        EXPECT_EQ(stored(row.subkey, row.name), first) << "OK wrote the old value back";

        // Cancelled, changed while hidden, opened again.
        ASSERT_TRUE(openAndAnswer(row.window, {}, [&](QWidget& w) { click(row.cancel(w)); }));
        ASSERT_NO_FATAL_FAILURE(setWithTool(row.subkey, row.name, second));
        ASSERT_TRUE(openAndAnswer(row.window, {}, [&](QWidget& w) {
            shown = row.shown(w);
            click(row.ok(w));
        }));
        EXPECT_EQ(shown, second);
        EXPECT_TRUE(waitUntil([&] { return windows->loaded(row.window)->isHidden(); }));
        EXPECT_EQ(stored(row.subkey, row.name), second) << "OK wrote the old value back";
    }
}

// Switch times off the hour and "0" for the first sound device, set with the
// settings tool while the window hides: each opening shows them as well as
// the lists can, and an OK that changed only the call count keeps their
// bytes. An hour chosen in the opened list is what OK then stores.
TEST_F(SettingsWindowsShowTheStore, ValuesItsListsCannotShowAreKeptUntilAnHourIsChosen)
{
    const QString lineStat = u"Properties\\TabLineStat"_s;
    const QString devices = u"Properties\\TabDevices"_s;
    ASSERT_NO_FATAL_FAILURE(setWithTool(lineStat, u"cmbLineStat"_s, u"2"_s));
    ASSERT_NO_FATAL_FAILURE(setWithTool(lineStat, u"txtTimeOn"_s, u"17:30:00"_s));
    ASSERT_NO_FATAL_FAILURE(setWithTool(lineStat, u"txtTimeOff"_s, u"06:45:00"_s));
    ASSERT_NO_FATAL_FAILURE(setWithTool(devices, u"cmbSoundDev"_s, u"0"_s));
    // What a person reads in the closed list.
    const auto seen = [](const QComboBox* list) {
        return list->currentIndex() >= 0 ? list->currentText() : list->placeholderText();
    };
    for (const QString& count : {u"25"_s, u"26"_s}) {
        SCOPED_TRACE(count.toStdString());
        QString on, off, sound, firstDevice;
        ASSERT_TRUE(openAndAnswer(u"frmProperties"_s, {}, [&](QWidget& w) {
            auto& properties = static_cast<frmProperties&>(w);
            on = seen(properties.txtTimeOn);
            off = seen(properties.txtTimeOff);
            sound = seen(properties.cmbSoundDev);
            firstDevice = properties.cmbSoundDev->itemText(0);
            properties.txtlNumOfItemsInLast->selectAll();
            QTest::keyClicks(properties.txtlNumOfItemsInLast, count);
            click(properties.cmdOK);
        }));
        EXPECT_EQ(on, u"17:30:00"_s);
        EXPECT_EQ(off, u"06:45:00"_s);
        // "0" is the first device the list has, if any.
        EXPECT_EQ(sound, firstDevice);
        EXPECT_TRUE(waitUntil([&] { return windows->loaded(u"frmProperties"_s)->isHidden(); }));
        EXPECT_EQ(stored(u"Properties\\TabGeneral"_s, u"txtlNumOfItemsInLast"_s), count);
        EXPECT_EQ(stored(lineStat, u"txtTimeOn"_s), u"17:30:00"_s);
        EXPECT_EQ(stored(lineStat, u"txtTimeOff"_s), u"06:45:00"_s);
        EXPECT_EQ(stored(devices, u"cmbSoundDev"_s), u"0"_s);
    }

    // The list opened with a click; "2" and Enter choose 20:00:00 in it.
    WindowRequest lineState;
    lineState.page = u"3"_s;
    QString chosen;
    ASSERT_TRUE(openAndAnswer(u"frmProperties"_s, lineState, [&](QWidget& w) {
        auto& properties = static_cast<frmProperties&>(w);
        QComboBox* hours = properties.txtTimeOn;
        click(hours);
        QAbstractItemView* shown = hours->view();
        ASSERT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        QTest::keyClick(shown, Qt::Key_2);
        QTest::keyClick(shown, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !shown->isVisible(); }));
        chosen = hours->currentText();
        click(properties.cmdOK);
    }));
    EXPECT_EQ(chosen, u"20:00:00"_s);
    EXPECT_TRUE(waitUntil([&] { return windows->loaded(u"frmProperties"_s)->isHidden(); }));
    EXPECT_EQ(stored(lineStat, u"txtTimeOn"_s), u"20:00:00"_s);
    EXPECT_EQ(stored(lineStat, u"txtTimeOff"_s), u"06:45:00"_s);
    EXPECT_EQ(stored(devices, u"cmbSoundDev"_s), u"0"_s);
}

// A new contact starts from the event defaults the store holds when it opens.
TEST_F(SettingsWindowsShowTheStore, ANewContactStartsFromTheDefaultsStoredNow)
{
    ASSERT_NO_FATAL_FAILURE(setWithTool(u"Events\\TabInCommingCall"_s, u"chkICViewCD"_s, u"1"_s));
    ASSERT_NO_FATAL_FAILURE(setWithTool(u"Events\\TabInCommingCall"_s, u"IC_txtTTS"_s, u"Hello <CONTACT>"_s));
    bool display = false;
    QString speech;
    ASSERT_TRUE(openAndAnswer(u"frmContact"_s, {}, [&](QWidget& w) {
        auto& editor = static_cast<frmContact&>(w);
        display = editor.chkViewCD->isChecked();
        speech = editor.txtTTS->toPlainText();
        click(editor.cmdCancel);
    }));
    EXPECT_TRUE(display);
    EXPECT_EQ(speech, u"Hello <CONTACT>"_s);
}

// The reload comes before the page is opened: the line-state page opened
// from the line button still counts as chosen, so OK applies it.
TEST_F(SettingsWindowsShowTheStore, TheLineStatePageOpenedAfterTheReloadCountsAsTouched)
{
    WindowRequest request;
    request.page = u"3"_s;
    bool touched = false;
    bool onPage = false;
    ASSERT_TRUE(openAndAnswer(u"frmProperties"_s, request, [&](QWidget& w) {
        auto& properties = static_cast<frmProperties&>(w);
        touched = properties.bModemStateClicked;
        onPage = properties.TabAuto->isVisible();
        click(properties.cmdCancel);
    }));
    EXPECT_TRUE(onPage);
    EXPECT_TRUE(touched);
}
