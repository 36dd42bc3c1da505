/*
 * Checks how the events window loads, shows and saves its settings from two store groups, the
 * incoming-call page and the advanced page. Tests put values in the store, call reload() to build
 * the window from them, change controls, then press OK, Cancel or Test. They compare the store,
 * the desktop state, the main window's recorded calls and the contact editor's defaults. Several
 * tests show that a stored value the window cannot display survives an untouched OK until its
 * control is changed. Others cover dependent controls, digit-only boxes, tabs, right-to-left
 * layout, a full disk and writing the store only once.
 */
#include "tests/desktop/settings/SettingsGroups.h"
#include "tests/desktop/settings/frmEventsFixture.h"

#include "desktop/contacts/frmContact.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/SoundFileBar.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/cSlider.h"
#include "tests/desktop/settings/CountingStore.h"
#include "tests/support/FullDisk.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/LayoutChecks.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using frmEventsSettingsTest = frmEventsFixture;

} // namespace

TEST_F(frmEventsSettingsTest, NothingStoredShowsThePopUpsOwnLookAndOkKeepsItMissing)
{
    // It is set before loading so the test can show the missing value turning it off.
    state.bOpenAppOnCall = true;
    frmEvents& f = reload();
    for (QCheckBox* box : {f.chkViewCD_IC, f.chkPlayIn_IC, f.chkSayInCall_IC, f.chkOpenAppOnCall,
             f.chkWhenCallerID, f.chkAnimate, f.chkClosePersonalAfrter})
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << box->objectName().toStdString();
    // With nothing stored, the style list shows its first item (translation entry 281) and the
    // sound list shows the first file.
    EXPECT_EQ(f.cmbCallDisplayStyleIncomming->currentText(), u"#281");
    EXPECT_EQ(f.CmbPlayWhen_IC->currentText(), u"a.wav");
    EXPECT_EQ(f.txtTTS_IC->toPlainText(), QString());
    EXPECT_EQ(f.sldAnimateVal->value(), 0);
    EXPECT_EQ(f.lblAnimateVal->text(), u"0");
    EXPECT_EQ(f.txtCLosePersonalAfter->text(), QString());
    EXPECT_EQ(f.txtCLoseBallonAfter->text(), QString());
    EXPECT_FALSE(state.bOpenAppOnCall);
    // The pop-up shows its default look without a Style: so does the window.
    EXPECT_TRUE(f.ptnDefault->isChecked());
    EXPECT_FALSE(f.picBG->isEnabled());
    EXPECT_EQ(f.BoxColour(f.picTitle), kPopUpTitleColour);
    EXPECT_EQ(f.BoxColour(f.picBG), kPopUpBackColour);
    EXPECT_EQ(f.BoxColour(f.picFont), kPopUpTextColour);

    // Missing, the pop-up shows its own look: an untouched OK keeps it so.
    const QByteArray before = env.storeBytes();
    // The store is identical byte for byte, so OK kept every missing value missing.
    f.cmdOK_Click();
    EXPECT_EQ(env.storeBytes(), before);
}

TEST_F(frmEventsSettingsTest, AllSeventeenValuesComeBackAsTheyWereStored)
{
    struct Row {
        QString group;
        QString name;
        QString value;
    };
    const Row rows[] = {
        {kIncoming, u"chkICViewCD"_s, u"1"_s},
        {kIncoming, u"cmbCallDisplayStyleIncomming"_s, u"1"_s},
        {kIncoming, u"chkPlayInCall"_s, u"1"_s},
        {kIncoming, u"CmbPlayWhenCall"_s, u"b.wav"_s},
        {kIncoming, u"chkSayInCommingCall"_s, u"2"_s},
        {kIncoming, u"IC_txtTTS"_s, u"Hello <CALLER_NAME>\r\nsecond line"_s},
        {kIncoming, u"chkOpenAppOnCall"_s, u"1"_s},
        {kIncoming, u"chkWhenCallerID"_s, u"0"_s},
        {kAdvanced, u"chkAnimate"_s, u"1"_s},
        {kAdvanced, u"sldAnimateVal"_s, u"42"_s},
        {kAdvanced, u"chkClosePersonalAfrter"_s, u"1"_s},
        {kAdvanced, u"txtCLosePersonalAfter"_s, u"7"_s},
        {kAdvanced, u"txtCLoseBallonAfter"_s, u"12"_s},
        {kAdvanced, u"Style"_s, u"Personal"_s},
        {kAdvanced, u"picTitle"_s, u"255"_s}, // red
        {kAdvanced, u"picBG"_s, u"16711680"_s}, // blue
        // A system colour: no colour the pop-up shows, but kept as stored.
        {kAdvanced, u"picFont"_s, u"-2147483633"_s},
    };
    for (const Row& row : rows)
        store(row.group, row.name, row.value);
    frmEvents& f = reload();
    EXPECT_EQ(f.BoxColour(f.picTitle), QColor(Qt::red));
    EXPECT_EQ(f.BoxColour(f.picBG), QColor(Qt::blue));
    // CR LF in the stored text appears as LF in the box.
    EXPECT_EQ(f.txtTTS_IC->toPlainText(), u"Hello <CALLER_NAME>\nsecond line");
    EXPECT_TRUE(f.ptnPersonal->isChecked());
    for (const Row& row : rows)
        store(row.group, row.name, u"changed"_s);
    f.cmdOK_Click();
    for (const Row& row : rows)
        EXPECT_EQ(stored(row.group, row.name), row.value) << row.name.toStdString();
}

// What the slider, the style buttons and the boxes cannot show as stored is
// shown as well as they can and kept by OK until the control is changed.
TEST_F(frmEventsSettingsTest, StoredValuesTheWindowCannotShowStayUntilTheirControlChanges)
{
    struct Row {
        QString group;
        QString name;
        QString value;
        std::function<void(frmEvents&)> change;
        QString afterChange;
    };
    const Row rows[] = {
        // The slider ends at 100.
        {kAdvanced, u"sldAnimateVal"_s, u"150"_s, [](frmEvents& f) { f.sldAnimateVal->setValue(40); },
            u"40"_s},
        // Only the exact text is Personal, as the pop-up reads it.
        {kAdvanced, u"Style"_s, u"personal"_s, [](frmEvents& f) { f.ptnPersonal->click(); }, u"Personal"_s},
        {kAdvanced, u"chkAnimate"_s, u"yes"_s, [](frmEvents& f) { f.chkAnimate->click(); }, u"1"_s},
        {kIncoming, u"chkWhenCallerID"_s, u"01"_s, [](frmEvents& f) { f.chkWhenCallerID->click(); }, u"0"_s},
    };
    for (const Row& row : rows)
        store(row.group, row.name, row.value);
    const QByteArray before = env.storeBytes();
    frmEvents& f = reload();
    // The stored 150 shows as 100, the slider's end, yet OK below leaves 150 in the store.
    EXPECT_EQ(f.lblAnimateVal->text(), u"100");
    EXPECT_TRUE(f.ptnDefault->isChecked());
    EXPECT_EQ(f.chkAnimate->checkState(), Qt::Unchecked);
    EXPECT_EQ(f.chkWhenCallerID->checkState(), Qt::Checked);
    // Byte-for-byte equality proves that none of the four unshowable values was rewritten.
    f.cmdOK_Click();
    EXPECT_EQ(env.storeBytes(), before);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        frmEvents& g = reload();
        row.change(g);
        g.cmdOK_Click();
        EXPECT_EQ(stored(row.group, row.name), row.afterChange);
        // The value is put back after each row, so the next window loads all four rows' values
        // again.
        store(row.group, row.name, row.value);
    }

    // Test stores the advanced page and the window stays open: a box set
    // back after it stores its state, not the value it was loaded with.
    frmEvents& g = reload();
    g.chkAnimate->click();
    // Test writes the advanced page straight away. Unticking the box again and pressing OK must
    // then store "0", not skip the box as unchanged.
    g.cndTest_Click();
    EXPECT_EQ(stored(kAdvanced, u"chkAnimate"_s), u"1");
    g.chkAnimate->click();
    g.cmdOK_Click();
    EXPECT_EQ(stored(kAdvanced, u"chkAnimate"_s), u"0");
}

// A display style or a sound file the lists cannot show is shown as well as
// they can and kept by OK, until the person chooses an item.
TEST_F(frmEventsSettingsTest, AValueAListCannotShowIsKeptUntilThePersonChoosesAnItem)
{
    // Both boxes are ticked so their lists are enabled and take key presses.
    store(kIncoming, u"chkICViewCD"_s, u"1"_s);
    store(kIncoming, u"chkPlayInCall"_s, u"1"_s);
    struct Row {
        const char* why;
        QString name;
        QComboBox* frmEvents::*list;
        QString stored;
        QString seen;
        Qt::Key key;
        QString chosen;
    };
    // "2" shows the second item and Up then picks the first, stored as "0". "pop" shows the first
    // item and Down picks the second, stored as "1". gone.wav appears only as placeholder text,
    // and B picks b.wav.
    const Row rows[] = {
        // The readers take any whole number but 0 for the balloon.
        {"a balloon by another number", u"cmbCallDisplayStyleIncomming"_s,
            &frmEvents::cmbCallDisplayStyleIncomming, u"2"_s, u"#282"_s, Qt::Key_Up, u"0"_s},
        {"a style that is no number", u"cmbCallDisplayStyleIncomming"_s,
            &frmEvents::cmbCallDisplayStyleIncomming, u"pop"_s, u"#281"_s, Qt::Key_Down, u"1"_s},
        // Deleted from Sound/ since, or not put back yet.
        {"a sound file not there", u"CmbPlayWhenCall"_s, &frmEvents::CmbPlayWhen_IC, u"gone.wav"_s,
            u"gone.wav"_s, Qt::Key_B, u"b.wav"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        store(kIncoming, row.name, row.stored);
        frmEvents& f = reload();
        QComboBox* list = f.*row.list;
        f.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
        // Two passes show the kept value surviving a reload and repeated OKs, while another value
        // on the page still saves each time.
        for (int opening = 0; opening < 2; ++opening) {
            f.ReloadStored();
            // An index below 0 means no item is selected; the list then shows its placeholder
            // text.
            EXPECT_EQ(list->currentIndex() >= 0 ? list->currentText() : list->placeholderText(), row.seen);
            f.txtCLoseBallonAfter->setText(QString::number(5 + opening));
            f.cmdOK_Click();
            EXPECT_EQ(stored(kIncoming, row.name), row.stored);
            EXPECT_EQ(stored(kAdvanced, u"txtCLoseBallonAfter"_s), QString::number(5 + opening));
            // OK hides the window, so it is shown again before the next pass.
            f.show();
        }
        QTest::keyClick(list, row.key);
        f.cmdOK_Click();
        EXPECT_EQ(stored(kIncoming, row.name), row.chosen);
    }

    // A sound added through the bar is chosen as well.
    store(kIncoming, u"CmbPlayWhenCall"_s, u"gone.wav"_s);
    frmEvents& f = reload();
    QTemporaryDir elsewhere;
    const QString added = elsewhere.filePath(u"c.wav"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Sound/Ring.wav"), added));
    dialogs.fileAnswers << ScriptedDialogs::choose(added);
    // Button 3, given the scripted file answer, copies c.wav in and selects it in the list.
    f.tlbrCmbPlayerINC->ButtonClick(3);
    ASSERT_EQ(f.CmbPlayWhen_IC->currentText(), u"c.wav");
    f.cmdOK_Click();
    EXPECT_EQ(stored(kIncoming, u"CmbPlayWhenCall"_s), u"c.wav");
}

TEST_F(frmEventsSettingsTest, OkSetsTheGlobalsThePaneAndTheEditorsDefaults)
{
    // The editor is told through the stores, not looked up.
    frmContact editor(state);
    frmEvents& f = reload();
    state.lClosePersonalAfter = 9;
    f.chkViewCD_IC->setCheckState(Qt::Checked);
    f.cmbCallDisplayStyleIncomming->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, and that signal is what Qt sends for a person's
    // choice.
    emit f.cmbCallDisplayStyleIncomming->activated(1); // as the person chooses
    f.chkOpenAppOnCall->setCheckState(Qt::Checked);
    f.chkWhenCallerID->setCheckState(Qt::Checked);
    f.chkAnimate->setCheckState(Qt::Checked);
    f.sldAnimateVal->setValue(33);
    f.chkClosePersonalAfrter->setCheckState(Qt::Checked);
    f.txtCLosePersonalAfter->setText(QString());
    f.ptnPersonal->setChecked(true);
    // The two answers are used in order: red for the background, then green for the text colour.
    dialogs.colorAnswers = {{true, QColor(Qt::red), {}}, {true, QColor(Qt::green), {}}};
    f.picBG_Click();
    f.picFont_Click();
    f.show();
    f.cmdOK_Click();

    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(state.bDisplayIC);
    EXPECT_EQ(state.sCallDisplay, 1);
    EXPECT_TRUE(state.bOpenAppOnCall);
    EXPECT_TRUE(state.bWhenCallerID);
    EXPECT_TRUE(state.bAnimate);
    EXPECT_EQ(state.lAnimateFaster, 33);
    EXPECT_TRUE(state.bClosePersonal);
    // An empty box is stored empty and leaves the seconds in force.
    EXPECT_EQ(stored(kAdvanced, u"txtCLosePersonalAfter"_s), QString());
    EXPECT_EQ(state.lClosePersonalAfter, 9);
    ASSERT_FALSE(mainWindow.calls().isEmpty());
    // The pane receives the chosen background and text colours, in that order, as one call.
    EXPECT_EQ(mainWindow.calls().last(),
        (RecordedMainWindow::Call{RecordedMainWindow::Call::PaneColours, 0, u"#ff0000 #00ff00"_s}));
    // Red is stored as 255, the form the stored colours use.
    EXPECT_EQ(stored(kAdvanced, u"picBG"_s), u"255");
    // The editor's next new contact starts from the new defaults.
    EXPECT_EQ(editor.chkViewCD->checkState(), Qt::Checked);
    EXPECT_EQ(editor.cmbCallDisplayStyle->currentIndex(), 1);

    f.txtCLosePersonalAfter->setText(u"12"_s);
    // A second OK with 12 in the box updates the seconds held in state.
    f.cmdOK_Click();
    EXPECT_EQ(state.lClosePersonalAfter, 12);
}

TEST_F(frmEventsSettingsTest, CancelAndTheCloseBoxGiveBackTheStoredValues)
{
    store(kAdvanced, u"txtCLoseBallonAfter"_s, u"5"_s);
    frmEvents& f = reload();
    // The same edits are undone by both ways of leaving, Cancel and the close box.
    for (const auto& leave :
        {std::function<void()>([&f] { f.cmdCancel_Click(); }), std::function<void()>([&f] { f.close(); })}) {
        f.show();
        f.chkSayInCall_IC->setCheckState(Qt::Checked);
        f.txtCLoseBallonAfter->setText(u"99"_s);
        f.ptnPersonal->setChecked(true);
        leave();
        EXPECT_FALSE(f.isVisible());
        // Leaving only hides the window; the fixture still holds the same object.
        EXPECT_EQ(m_window.get(), &f);
        EXPECT_EQ(f.chkSayInCall_IC->checkState(), Qt::Unchecked);
        EXPECT_EQ(f.txtCLoseBallonAfter->text(), u"5");
        EXPECT_TRUE(f.ptnDefault->isChecked());
    }
    // Leaving never writes, so the store keeps 5.
    EXPECT_EQ(stored(kAdvanced, u"txtCLoseBallonAfter"_s), u"5");
}

TEST_F(frmEventsSettingsTest, DependentControlsFollowTheirBoxes)
{
    frmEvents& f = reload();
    struct Row {
        QCheckBox* box;
        QList<QWidget*> enabled;
        QList<QWidget*> shown;
    };
    const Row rows[] = {
        {f.chkViewCD_IC, {f.cmbCallDisplayStyleIncomming, f.lblTry_IC}, {}},
        {f.chkPlayIn_IC, {f.CmbPlayWhen_IC}, {}},
        {f.chkSayInCall_IC, {f.txtTTS_IC, f.cmdSay_IC, f.cmdStopSay_IC}, {}},
        {f.chkAnimate, {}, {f.sldAnimateVal, f.lblAnimateVal}},
        {f.chkClosePersonalAfrter, {f.txtCLosePersonalAfter}, {}},
    };
    for (const Row& row : rows) {
        for (const Qt::CheckState state : {Qt::Checked, Qt::PartiallyChecked, Qt::Unchecked}) {
            row.box->setCheckState(state);
            const bool on = state == Qt::Checked; // only a tick counts
            for (QWidget* w : row.enabled)
                EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString() << state;
            for (QWidget* w : row.shown)
                EXPECT_EQ(!w->isHidden(), on) << w->objectName().toStdString() << state;
        }
    }
    f.chkPlayIn_IC->setCheckState(Qt::Checked);
    // Buttons 0, 1, 3 and 4 of the sound bar follow the Play box along with the list.
    for (int button : {0, 1, 3, 4})
        EXPECT_TRUE(f.tlbrCmbPlayerINC->button(button)->isEnabled()) << button;
    f.chkPlayIn_IC->setCheckState(Qt::Unchecked);
    for (int button : {0, 1, 3, 4})
        EXPECT_FALSE(f.tlbrCmbPlayerINC->button(button)->isEnabled()) << button;
    // The speech box looks off as well as being off.
    EXPECT_EQ(f.txtTTS_IC->palette().color(QPalette::Base), QPalette().color(QPalette::Button));
}

TEST_F(frmEventsSettingsTest, CloseAfterBoxesTakeDigitsOnly)
{
    frmEvents& f = reload();
    f.TabControl1->SelectTab(u"Advanced"_s);
    f.chkClosePersonalAfrter->setCheckState(Qt::Checked);
    f.show();
    for (QLineEdit* box : {f.txtCLosePersonalAfter, f.txtCLoseBallonAfter}) {
        box->setText(u"4"_s);
        box->setFocus();
        // The cursor goes to the end, so each key press types after the 4.
        box->end(false);
        // Each rejected character leaves the text as it was and opens a balloon with entries 15
        // and 16. The balloon is closed so the next key press starts from none.
        for (const char key : {'a', '-'}) {
            QTest::keyClick(box, key);
            EXPECT_EQ(box->text(), u"4");
            BalloonTip* balloon = BalloonTip::current();
            ASSERT_NE(balloon, nullptr);
            EXPECT_EQ(balloon->title(), u"#15");
            EXPECT_EQ(balloon->text(), u"#16");
            balloon->close();
        }
        QTest::keyClick(box, '2');
        EXPECT_EQ(box->text(), u"42");
        // Backspace is still accepted by the digits-only check.
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), u"4");
    }
}

TEST_F(frmEventsSettingsTest, TabsBringTheirPageForward)
{
    frmEvents& f = reload();
    ASSERT_EQ(f.TabControl1->count(), 2);
    // Tab captions come from entries 271 and 590. Only the selected tab's page is visible.
    EXPECT_EQ(f.TabControl1->tabBar()->tabText(0), u"#271");
    EXPECT_EQ(f.TabControl1->tabBar()->tabText(1), u"#590");
    EXPECT_FALSE(f.TabInCommingCall->isHidden());
    EXPECT_TRUE(f.TabAdvanced->isHidden());
    f.TabControl1->SelectTab(u"Advanced"_s);
    EXPECT_TRUE(f.TabInCommingCall->isHidden());
    EXPECT_FALSE(f.TabAdvanced->isHidden());
    f.TabControl1->SelectTab(u"IncommingCallEvents"_s);
    EXPECT_FALSE(f.TabInCommingCall->isHidden());
    EXPECT_TRUE(f.TabAdvanced->isHidden());

    // Shown, a page comes whole at its first click.
    frmEvents& g = reload();
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    // unshownPage returns the parts of the page that were not shown; an empty list means the page
    // appeared whole.
    EXPECT_EQ(LayoutChecks::unshownPage(g.TabControl1, g.TabInCommingCall), QStringList());
    QTabBar* bar = g.TabControl1->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(LayoutChecks::unshownPage(g.TabControl1, g.TabAdvanced), QStringList());
    EXPECT_FALSE(g.TabInCommingCall->isVisible());
}

TEST_F(frmEventsSettingsTest, RightToLeftMirrorsTheWindow)
{
    // Entry 10 becomes "RTL", and the window mirrors itself.
    loadTranslation(u"RTL"_s);
    frmEvents& f = reload();
    EXPECT_EQ(f.layoutDirection(), Qt::RightToLeft);
    for (QLabel* label : {f.lblInCom, f.lblFontColor, f.lblBG, f.lblTitle, f.lblCLoseBallonAfter}) {
        EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft) << label->objectName().toStdString();
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->objectName().toStdString();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{f.chkViewCD_IC, f.chkPlayIn_IC, f.chkSayInCall_IC,
             f.chkWhenCallerID, f.chkAnimate, f.chkClosePersonalAfrter, f.ptnDefault, f.ptnPersonal,
             f.cmbCallDisplayStyleIncomming, f.CmbPlayWhen_IC})
        EXPECT_EQ(w->layoutDirection(), Qt::RightToLeft) << w->objectName().toStdString();
    f.TabControl1->SelectTab(u"Advanced"_s);
    f.show();
    ASSERT_TRUE(waitUntil([&f] { return f.TabAdvanced->isVisible() && f.lblCLoseBallonAfter->width() > 0; }));
    // Both boxes sit at the label's left edge.
    const int labelLeft = f.lblCLoseBallonAfter->geometry().left();
    // In right-to-left layout the box lies left of its label, so its right edge falls before the
    // label's left edge.
    EXPECT_LT(f.txtCLoseBallonAfter->geometry().right(), labelLeft);
    EXPECT_EQ(f.txtCLosePersonalAfter->geometry().right(), f.txtCLoseBallonAfter->geometry().right());
}

namespace {

// OK with the settings store on a full disk: the window says why, and the
// store keeps every byte (a store cut to nothing would lose every setting).
TEST_F(frmEventsSettingsTest, OkOnAFullDiskKeepsTheStoreAndSaysWhy)
{
    const QString folder = env.registryFolder();
    // A snapshot of every store file, hidden ones included, taken before the small disk is set up.
    QMap<QString, QByteArray> store;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile in(file.filePath());
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        store.insert(file.fileName(), in.readAll());
    }
    // The disk is 256 KiB. REQUIRE_FULL_DISK stops the test when no such disk can be made.
    FullDisk disk(folder, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    const auto current = [&] {
        QMap<QString, QByteArray> now;
        for (auto it = store.cbegin(); it != store.cend(); ++it) {
            QFile in(folder + u'/' + it.key());
            now.insert(it.key(), in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("missing"));
        }
        return now;
    };
    // The snapshot is written back into the folder, so the window loads the same store the test
    // will later compare against.
    for (auto it = store.cbegin(); it != store.cend(); ++it) {
        QFile out(folder + u'/' + it.key());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(it.value()), it.value().size());
    }
    frmEvents& f = reload();
    f.show();
    // The box is flipped, so OK has a real change to write.
    const bool animate = !f.chkAnimate->isChecked();
    f.chkAnimate->setChecked(animate);
    const bool wasAnimating = state.bAnimate;
    // The disk is filled only after loading, so the write made by OK is the one that fails.
    ASSERT_TRUE(disk.fill());
    f.cmdOK_Click();
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_TRUE(dialogs.messageRequests.constFirst().text.contains(u"No space left on device"_s))
        << dialogs.messageRequests.constFirst().text.toStdString();
    // Every file must match the snapshot: nothing shortened, emptied or removed.
    EXPECT_TRUE(current() == store);
    // The window stays with what was chosen; nothing acts on it unstored.
    EXPECT_FALSE(f.isHidden());
    EXPECT_EQ(f.chkAnimate->isChecked(), animate);
    EXPECT_EQ(state.bAnimate, wasAnimating);
}

} // namespace

// Both pages' values in one replace of the store, not one per value.
TEST_F(frmEventsSettingsTest, OkStoresBothPagesInOneWrite)
{
    frmEvents& f = reload();
    f.chkAnimate->setChecked(!f.chkAnimate->isChecked());
    f.txtTTS_IC->setPlainText(u"Call from %Name%"_s);
    // CountingStore counts the writes made from its creation on, so only writes caused by OK are
    // counted.
    CountingStore counted;
    f.cmdOK_Click();
    EXPECT_EQ(counted.writes, 1);
    EXPECT_EQ(stored(kIncoming, u"IC_txtTTS"_s), u"Call from %Name%");
    // Both pages' values are in the store after that single write.
    EXPECT_EQ(stored(kAdvanced, u"chkAnimate"_s), f.chkAnimate->isChecked() ? u"1" : u"0");
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
}
