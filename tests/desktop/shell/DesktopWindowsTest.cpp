/*
 * Tests the desktop window registry without a main window: what each name opens, how it opens and
 * what it is filled with. The fixture installs a default environment, loads the English text table
 * from the source tree and points the pop-up service at its own messenger. Teardown unloads every
 * registry window before clearing that pointer and the texts. openAndLook sets a one-time hook on
 * the next modal window, calls open, and returns the window the hook saw and closed. The tests
 * cover kept single windows and one-opening modal ones, page choice, unknown names, request fields
 * and the list of names.
 */
#include "desktop/shell/DesktopWindows.h"

#include "common/ContactRecord.h"
#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/settings/frmAbout.h"
#include "desktop/settings/frmEvents.h"
#include "desktop/shell/frmMessenger.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The program's own registry, without a main window: what each name opens.
class DesktopWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Data"_s));
        // A nonzero result from LoadTranslation fails setup before any window is made.
        ASSERT_EQ(LoadTranslation(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Trans/English.txt")), 0);
        state.services.popUp = &popUp;
    }
    void TearDown() override
    {
        // Empties the registry, so each test starts with nothing loaded, as the first check of the
        // single-instance test needs.
        windows.unloadAll();
        state.services.popUp = nullptr;
        ResetTranslation();
    }

    // Opens name with request and hands the modal window it runs to look
    // at, which then closes; null when none ran.
    QPointer<QWidget> openAndLook(
        const QString& name, const WindowRequest& request, const std::function<void(QWidget*)>& look = {})
    {
        QPointer<QWidget> seen;
        WidgetShots::onNextModal(
            [&](QWidget* modal) {
                seen = modal;
                if (look)
                    look(modal);
                // Closing the modal window ends its run, so open can return and the test goes on.
                modal->close();
            },
            5000);
        windows.open(name, request);
        return seen;
    }

    TestEnvironment env;
    TestDesktop desktop;
    // These references bind into desktop, which is declared first and so is built before them.
    DesktopState& state = desktop.state;
    ScriptedDialogs& dialogs = desktop.services.dialogs;
    frmMessenger popUp;
    // Declared last, so the registry is built after the state and messenger it is given and
    // destroyed before them.
    DesktopWindows windows{state, &popUp};
};

TEST_F(DesktopWindowsTest, ASingleInstanceEntryOpensItsOneWindowEachTime)
{
    EXPECT_EQ(windows.loaded(u"frmEvents"_s), nullptr);
    // load makes the window but leaves it hidden; the later opens show that same window.
    windows.load(u"frmEvents"_s);
    const QPointer<QWidget> loaded = windows.loaded(u"frmEvents"_s);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->isVisible()) << "loaded hidden";
    // Both opens hand back the loaded pointer, so the registry reuses one window and does not
    // build another.
    EXPECT_EQ(openAndLook(u"frmEvents"_s, {}), loaded);
    EXPECT_EQ(openAndLook(u"frmEvents"_s, {}), loaded);
    // Closing hides it: it stays loaded until the registry unloads it.
    EXPECT_EQ(windows.loaded(u"frmEvents"_s), loaded);
    windows.unloadAll();
    EXPECT_EQ(windows.loaded(u"frmEvents"_s), nullptr);
    // QPointer turns null only when the widget is deleted, so unloadAll destroyed the window and
    // did not just drop it.
    EXPECT_TRUE(loaded.isNull());
}

TEST_F(DesktopWindowsTest, AModalEntryRunsModallyOverItsOwnerAndGoesWhenItCloses)
{
    QWidget owner;
    WindowRequest request;
    request.owner = &owner;
    bool modal = false;
    QWidget* parent = nullptr;
    const QPointer<QWidget> about = openAndLook(u"frmAbout"_s, request, [&](QWidget* window) {
        // Checked while the box runs: the window must be modal and also Qt's active modal widget.
        modal = window->isModal() && QApplication::activeModalWidget() == window;
        parent = window->parentWidget();
    });
    EXPECT_TRUE(modal);
    EXPECT_EQ(parent, &owner);
    // Null once open returns: the About box is deleted after it closes, and the registry keeps no
    // entry for it.
    EXPECT_TRUE(about.isNull()) << "made for one opening";
    EXPECT_EQ(windows.loaded(u"frmAbout"_s), nullptr);
}

TEST_F(DesktopWindowsTest, TheAskedPageOrTheEntrysFirstPageIsShown)
{
    // A named page selects that tab; an empty page falls back to the entry's first page, keyed
    // IncommingCallEvents as spelled there.
    const struct {
        QString page;
        QString shown;
    } rows[] = {
        {u"Advanced"_s, u"Advanced"_s},
        {QString(), u"IncommingCallEvents"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.page.toStdString());
        WindowRequest request;
        request.page = row.page;
        QString shown;
        openAndLook(u"frmEvents"_s, request,
            [&](QWidget* window) { shown = static_cast<frmEvents*>(window)->TabControl1->SelectedKey(); });
        EXPECT_EQ(shown, row.shown);
    }
}

TEST_F(DesktopWindowsTest, AnUnknownNameIsSaidAndOpensNothing)
{
    // Comparing the top-level widget count before and after shows that neither open nor load made
    // a window.
    const qsizetype before = QApplication::topLevelWidgets().size();
    ::testing::internal::CaptureStderr();
    windows.open(u"frmNoSuch"_s);
    windows.load(u"frmNoSuch"_s);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The message goes to stderr; the check finds the text anywhere in what was captured.
    EXPECT_NE(said.find("there is no window named frmNoSuch"), std::string::npos) << said;
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before);
    EXPECT_EQ(windows.loaded(u"frmNoSuch"_s), nullptr);
    EXPECT_EQ(windows.loadAlone(u"frmNoSuch"_s, QString()), nullptr);
}

// The contact list's Dialer and Search and the properties window's journal
// button open the real windows, filled as the caller asks.
TEST_F(DesktopWindowsTest, TheCallWindowsOpenFilledAsAsked)
{
    WindowRequest dial;
    dial.callerNumber = u"5551234"_s;
    QString seen;
    // The dialer's number field comes from the request's callerNumber.
    openAndLook(u"frmDialer"_s, dial,
        [&](QWidget* window) { seen = qobject_cast<frmDialer*>(window)->NumberText(); });
    EXPECT_EQ(seen, u"5551234"_s);

    WindowRequest search;
    search.callerName = u"Ann Lee"_s;
    search.callerNumber = u"5551234"_s;
    openAndLook(u"frmSearch"_s, search, [&](QWidget* window) {
        auto* form = qobject_cast<frmSearch*>(window);
        seen = form->txtCallerName->text() + u'|' + form->txtCallerNumber->text();
    });
    EXPECT_EQ(seen, u"Ann Lee|5551234"_s);

    bool journals = false;
    openAndLook(
        u"frmLog"_s, {}, [&](QWidget* window) { journals = qobject_cast<frmLog*>(window) != nullptr; });
    EXPECT_TRUE(journals);
}

TEST_F(DesktopWindowsTest, TheContactEditorOpensOnTheStoredContactOrANewOne)
{
    ContactRecord ann;
    ann.ContactName = u"Ann Lee"_s;
    ann.CallerName = u"ANN"_s;
    ann.CallerNumber = u"555-1"_s;
    // The new record gets number 1, which edit.contactRecord names below.
    ASSERT_EQ(AddContactRecord(ann), 1);
    // Returns a checker bound to seen by reference, joining mode, original contact, name and
    // number with '|', for example EDIT|Ann Lee|ANN|555-1.
    const auto look = [](QString& seen) {
        return [&seen](QWidget* window) {
            auto* editor = qobject_cast<frmContact*>(window);
            seen = editor->NewOrEdit + u'|' + editor->OriginalContact + u'|' + editor->txtCallerName->text()
                + u'|' + editor->txtCallerNumber->text();
        };
    };
    QString seen;
    WindowRequest edit;
    edit.contactName = u"Ann Lee"_s;
    edit.contactRecord = 1;
    openAndLook(u"frmContact"_s, edit, look(seen));
    EXPECT_EQ(seen, u"EDIT|Ann Lee|ANN|555-1"_s);

    WindowRequest added;
    added.callerName = u"Bob"_s;
    added.callerNumber = u"555-2"_s;
    openAndLook(u"frmContact"_s, added, look(seen));
    // Without a contact name the editor opens as NEW, with an empty original contact, filled from
    // the caller fields.
    EXPECT_EQ(seen, u"NEW||Bob|555-2"_s);

    // A name no record bears is said, and no editor shows.
    edit.contactName = u"Gone"_s;
    // The timer's slot belongs to scope, so it is dropped with scope if it has not fired by the
    // end of the test.
    QObject scope; // the check goes with the test
    bool shown = false;
    // A zero-delay timer fires once the event loop runs; had open shown a modal editor, it would
    // close it and set shown.
    QTimer::singleShot(0, &scope, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            shown = true;
            modal->close();
        }
    });
    windows.open(u"frmContact"_s, edit);
    EXPECT_FALSE(shown);
    // The unknown name goes to the dialog service as exactly one message request.
    EXPECT_EQ(dialogs.messageRequests.size(), 1);
}

TEST_F(DesktopWindowsTest, WindowAndHelpListTheSameNames)
{
    // names() must give exactly these eighteen entries, in this order.
    EXPECT_EQ(windows.names(),
        (QStringList{u"ControlGallery"_s, u"frmAbout"_s, u"frmAccess"_s, u"frmCallDetails"_s,
            u"frmCallerID"_s, u"frmContact"_s, u"frmContactList"_s, u"frmDialer"_s, u"frmEvents"_s,
            u"frmForward"_s, u"frmInfo"_s, u"frmLog"_s, u"frmMailDetails"_s, u"frmMessenger"_s,
            u"frmProperties"_s, u"frmSearch"_s, u"frmSmtp"_s, u"frmTranser"_s}));
}

} // namespace
