/*
 * Tests the journal viewer. It lists the files in the Journal folder that belong to the chosen
 * kind, newest first, and shows the lines of the selected file. It can delete a file, asking first
 * when set to, copy one with Save As, and purge old files on opening according to a retention
 * setting. The tests also cover its scroll extent, layout and right-to-left display. Settings are
 * written through RegistryRoutines under Properties\TabLog before a window is built. Dialog
 * answers and requests go through ScriptedDialogs. The clock is fixed so that file ages stay the
 * same between runs.
 */
#include "desktop/calls/frmLog.h"

#include "common/RegistryRoutines.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestClock.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Journals of a few days in the installation's Journal folder.
class frmLogTest : public CallWindowsFixture {
protected:
    // installDefaults runs before the Journal folder is made. If mkpath fails, the ASSERT stops
    // SetUp.
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        env.installDefaults();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Journal"_s));
    }

    QString path(const QString& name) const { return env.programFolder() + u"/Journal/"_s + name; }

    // Flushes before setFileTime so that no buffered write afterwards changes the modification
    // time again. An invalid default time leaves the time the write gave the file.
    void write(const QString& name, const QByteArray& data, const QDateTime& changed = {}) const
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        ASSERT_TRUE(file.flush());
        if (changed.isValid()) {
            ASSERT_TRUE(file.setFileTime(changed, QFileDevice::FileModificationTime));
        }
    }

    // Three days, one journal each for the Sys, calls and WWW kinds. The calls file ends in
    // upper-case .TXT so tests can check that kinds match regardless of case.
    void writeThreeDays() const
    {
        write(u"12-08-2026_Sys.txt"_s, "09:00:00 : started\r\n");
        write(u"12-09-2026_calls.TXT"_s, "10:00:00 : call from Ann\r\n10:05:00 : call from Bob\r\n");
        write(u"12-10-2026_WWW.txt"_s, "11:00:00 : GET /calls\r\n");
    }

    static void setLog(const QString& name, const QString& value)
    {
        ASSERT_TRUE(RegistryRoutines::forProduct(u"Properties\\TabLog"_s).setString(name, value));
    }

    static QStringList items(const QListWidget& list)
    {
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts.append(list.item(i)->text());
        return texts;
    }

    // Sets the index and then calls the handler explicitly, so the lists refresh without depending
    // on a signal.
    static void choose(frmLog& window, int kind)
    {
        window.cmbWhatToShow->setCurrentIndex(kind);
        window.cmbWhatToShow_Click();
    }

    // A fixed time so journal ages in the retention test, measured against file modification
    // times, come out the same each run.
    TestClock clock{QDateTime(QDate(2026, 12, 10), QTime(12, 0))};
    // Members initialise in declaration order: state before services, and services before dialogs
    // binds to services.dialogs.
    DesktopState state;
    TestServices services{state};
    ScriptedDialogs& dialogs = services.dialogs;
};

} // namespace

// Kind 0 lists all three files; the newest file's row is selected and its lines are shown without
// their CR LF.
TEST_F(frmLogTest, EachKindListsItsJournalsNewestFirstAndShowsTheNewest)
{
    writeThreeDays();
    frmLog window(state.services);
    EXPECT_EQ(window.windowTitle(), entry(631));
    ASSERT_EQ(window.cmbWhatToShow->count(), 4);
    EXPECT_EQ(window.cmbWhatToShow->itemText(0), entry(632));
    EXPECT_EQ(window.cmbWhatToShow->itemText(3), entry(635));
    EXPECT_EQ(items(*window.List1),
        (QStringList{u"12-10-2026_WWW.txt"_s, u"12-09-2026_calls.TXT"_s, u"12-08-2026_Sys.txt"_s}));
    EXPECT_EQ(window.List1->currentRow(), 0);
    EXPECT_EQ(items(*window.List2), QStringList{u"11:00:00 : GET /calls"_s});

    // Kind 2 picks the file whose name holds "calls" even with the .TXT extension; kind 1 picks
    // Sys.
    choose(window, 2); // the calls journals, whatever the letter case
    EXPECT_EQ(items(*window.List1), QStringList{u"12-09-2026_calls.TXT"_s});
    EXPECT_EQ(
        items(*window.List2), (QStringList{u"10:00:00 : call from Ann"_s, u"10:05:00 : call from Bob"_s}));
    choose(window, 1);
    EXPECT_EQ(items(*window.List1), QStringList{u"12-08-2026_Sys.txt"_s});
}

// With no file selected, Delete shows no question even when warning is on, and Save As opens no
// file dialog.
TEST_F(frmLogTest, AnEmptyFolderListsNothingAndItsButtonsDoNothing)
{
    frmLog window(state.services);
    EXPECT_EQ(window.List1->count(), 0);
    EXPECT_EQ(window.List2->count(), 0);
    setLog(u"chkWornBeforeDelete"_s, u"1"_s);
    QTest::mouseClick(window.cmdDelete, Qt::LeftButton);
    QTest::mouseClick(window.cmdSaveAs, Qt::LeftButton);
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
}

// The answers 7 and 6 stand for No and Yes, as the case labels show. Setting "0" deletes without
// asking. Every case rewrites the three files because a Yes removes one.
TEST_F(frmLogTest, DeleteAsksOnlyWhenToldAndANoKeepsTheJournal)
{
    struct Case {
        const char* why;
        QString setting; // empty: no value
        QList<qint16> answers;
        bool deleted;
        bool asked;
    };
    const Case cases[] = {
        {"asked, No", u"1"_s, {7}, false, true},
        {"asked, Yes", u"1"_s, {6}, true, true},
        {"not asked", u"0"_s, {}, true, false},
    };
    for (const Case& c : cases) {
        writeThreeDays();
        setLog(u"chkWornBeforeDelete"_s, c.setting);
        dialogs.messageRequests.clear();
        dialogs.messageAnswers = c.answers;
        frmLog window(state.services);
        window.cmdDelete_Click();
        EXPECT_EQ(QFile::exists(path(u"12-10-2026_WWW.txt"_s)), !c.deleted) << c.why;
        ASSERT_EQ(dialogs.messageRequests.size(), c.asked ? 1 : 0) << c.why;
        if (c.asked) {
            EXPECT_EQ(dialogs.messageRequests[0].text, u"Delete 12-10-2026_WWW.txt ?"_s) << c.why;
            EXPECT_TRUE(dialogs.messageRequests[0].yesNo) << c.why;
        }
        // Once the file is deleted, List1 drops it and List2 empties: no other file is selected
        // automatically.
        if (c.deleted) {
            EXPECT_EQ(items(*window.List1), (QStringList{u"12-09-2026_calls.TXT"_s, u"12-08-2026_Sys.txt"_s}))
                << c.why;
            EXPECT_EQ(window.List2->count(), 0) << c.why;
        } else {
            EXPECT_EQ(window.List1->count(), 3) << c.why;
            EXPECT_EQ(window.List2->count(), 1) << c.why;
        }
    }
}

// Save As copies the bytes as they are, CR LF included, and keeps the source file.
TEST_F(frmLogTest, SaveAsCopiesTheChosenJournal)
{
    writeThreeDays();
    frmLog window(state.services);
    choose(window, 2);
    const QString target = m_texts.filePath(u"copy.txt"_s);
    dialogs.fileAnswers << ScriptedDialogs::choose(target);
    window.cmdSaveAs_Click();
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    QFile copy(target);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("10:00:00 : call from Ann\r\n10:05:00 : call from Bob\r\n"));
    EXPECT_TRUE(QFile::exists(path(u"12-09-2026_calls.TXT"_s)));
    // Cancelled: nothing is written.
    window.cmdSaveAs_Click();
    EXPECT_EQ(dialogs.fileRequests.size(), 2);
}

// The old file's time is two months and a day before the fixed clock. Settings "3", "Forever!" and
// no value all keep both files.
TEST_F(frmLogTest, OpeningPurgesWhatTheRetentionDoesNotKeep)
{
    const QDateTime twoMonthsAndADay(QDate(2026, 10, 9), QTime(12, 0));
    for (const QString& kept : {u"3"_s, u"Forever!"_s, QString()}) {
        write(u"10-09-2026_Sys.txt"_s, "old\r\n", twoMonthsAndADay);
        write(u"12-09-2026_Sys.txt"_s, "new\r\n", QDateTime(QDate(2026, 12, 9), QTime(12, 0)));
        setLog(u"cmbLogFor"_s, kept);
        frmLog window(state.services);
        EXPECT_EQ(window.List1->count(), 2) << kept.toStdString();
    }
    // With "1" the opening purge deletes the older file from disk, not just from the list.
    setLog(u"cmbLogFor"_s, u"1"_s); // two months
    frmLog window(state.services);
    EXPECT_EQ(items(*window.List1), QStringList{u"12-09-2026_Sys.txt"_s});
    EXPECT_FALSE(QFile::exists(path(u"10-09-2026_Sys.txt"_s)));
}

// The extent is the width of 400 'w' characters in the window font plus 50. When shown, the scroll
// range plus one page covers at least that width.
TEST_F(frmLogTest, TheContentsScrollToTheWidestLinePlusFifty)
{
    const QByteArray wide(400, 'w');
    write(u"12-10-2026_Sys.txt"_s, "short\r\n" + wide + "\r\n");
    frmLog window(state.services);
    const int widest = QFontMetrics(window.font()).horizontalAdvance(QString::fromLatin1(wide));
    EXPECT_EQ(window.HorizontalExtent(), widest + 50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QScrollBar* bar = window.List2->horizontalScrollBar();
    EXPECT_GE(bar->maximum() + bar->pageStep(), widest + 50);
}

// Pixel gaps come from integer division: 100/15 = 6, 200/15 = 13, 500/15 = 33. So the lines list
// starts 6 pixels right of the files list, ends 7 pixels before the 900 edge, and both lists end
// 33 pixels above the 600 bottom.
TEST_F(frmLogTest, TheListsFillTheWindowAsItIsResized)
{
    frmLog window(state.services);
    window.resize(900, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect files = window.List1->geometry();
    const QRect lines = window.List2->geometry();
    EXPECT_EQ(lines.top(), files.top());
    EXPECT_EQ(lines.left(), files.left() + files.width() + 100 / 15);
    EXPECT_EQ(lines.width(), 900 - (files.left() + files.width() + 200 / 15));
    EXPECT_EQ(files.height(), 600 - (files.top() + 500 / 15));
    EXPECT_EQ(lines.height(), files.height());
}

// The numbered translation is loaded with right-to-left set, so the window mirrors. Both lists
// must stay left to right so that file names and times still read correctly.
TEST_F(frmLogTest, FileNamesAndLinesKeepTheirDirectionInARightToLeftWindow)
{
    loadNumberedTranslation(true);
    writeThreeDays();
    write(u"12-10-2026_Calls.txt"_s, "09:12:40 : Incoming call from ANN LEE - 5551234\r\n");
    frmLog window(state.services);
    choose(window, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.layoutDirection(), Qt::RightToLeft);
    // The window reads right to left, its left-to-right texts do not.
    EXPECT_EQ(window.List1->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(window.List2->layoutDirection(), Qt::LeftToRight);
    EXPECT_TRUE(WidgetShots::save(&window, u"journal-viewer-rtl.png"_s));
}

// The calls file for the screenshot's newest day is written after the three test days, so kind 0
// shows it first.
TEST_F(frmLogTest, Screenshot)
{
    ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
    writeThreeDays();
    write(u"12-10-2026_Calls.txt"_s,
        "09:12:40 : Incoming call from ANN LEE - 5551234\r\n09:13:02 : Call ended\r\n"
        "10:44:10 : Outgoing call to 5559876\r\n");
    frmLog window(state.services);
    choose(window, 0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(WidgetShots::save(&window, u"journal-viewer.png"_s));
}
