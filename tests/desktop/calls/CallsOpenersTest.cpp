/*
 * Tests that while a CallsWindowOpeners object exists, the contact list's and settings' opener
 * calls open the real call windows, and that once it is destroyed they fall back to recorded
 * openers. SetUp builds the fixture, makes a Data folder under the program folder and then creates
 * the openers from the fixture's state. TearDown drops the openers before the fixture's own
 * teardown, so the state they were built from is still there while they go.
 */
#include "desktop/calls/CallsOpeners.h"

#include "desktop/calls/frmDialer.h"
#include "desktop/calls/frmLog.h"
#include "desktop/calls/frmSearch.h"
#include "desktop/contacts/ContactListOpeners.h"
#include "desktop/settings/SettingsOpeners.h"
#include "tests/desktop/calls/CallWindowsFixture.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QDir>
#include <QLineEdit>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class CallsOpenersTest : public CallWindowsFixture {
protected:
    void SetUp() override
    {
        CallWindowsFixture::SetUp();
        QDir(env.programFolder()).mkpath(u"Data"_s);
        openers = std::make_unique<CallsWindowOpeners>(state);
    }
    void TearDown() override
    {
        // Reset first, while the state the openers were built from still exists.
        openers.reset();
        CallWindowsFixture::TearDown();
    }

    // Held here so a test can reset it early and see what the current openers fall back to.
    std::unique_ptr<CallsWindowOpeners> openers;
};

} // namespace

// The contact list's Dialer and Search and the properties window's journal
// button open the real windows, filled as the caller asks.
TEST_F(CallsOpenersTest, TheContactListAndThePropertiesWindowOpenTheCallWindows)
{
    QString seen;
    // The handler gets the next modal window, records what it shows and closes it, so the modal
    // loop ends and the Show call below returns.
    WidgetShots::onNextModal([&](QWidget* modal) {
        if (auto* dialer = qobject_cast<frmDialer*>(modal))
            seen = u"dialer "_s + dialer->NumberText();
        modal->close();
    });
    CurrentContactListOpeners().ShowDialer(nullptr, nullptr, u"5551234"_s);
    EXPECT_EQ(seen, u"dialer 5551234"_s);

    WidgetShots::onNextModal([&](QWidget* modal) {
        if (auto* search = qobject_cast<frmSearch*>(modal))
            seen = u"search "_s + search->txtCallerName->text() + u'|' + search->txtCallerNumber->text()
                + u'|' + search->PanelText();
        modal->close();
    });
    CurrentContactListOpeners().ShowSearch(nullptr, u"Ann Lee"_s, u"5551234"_s);
    EXPECT_EQ(seen, u"search Ann Lee|5551234|#161 0"_s);

    WidgetShots::onNextModal([&](QWidget* modal) {
        if (qobject_cast<frmLog*>(modal))
            seen = u"journals"_s;
        modal->close();
    });
    CurrentSettingsOpeners().ShowJournal(nullptr);
    EXPECT_EQ(seen, u"journals"_s);
}

// Gone, they leave the stand-ins, which keep what was asked and open nothing.
TEST_F(CallsOpenersTest, TheirEndGivesTheStandInsBack)
{
    openers.reset();
    CurrentContactListOpeners().ShowDialer(nullptr, nullptr, u"5551234"_s);
    CurrentSettingsOpeners().ShowCallerIdSetup(nullptr, nullptr);
    // dynamic_cast gives null unless the current openers are the recorded kinds; the ASSERTs stop
    // the test before those members are read.
    auto* contactList = dynamic_cast<RecordedContactListOpeners*>(&CurrentContactListOpeners());
    auto* settings = dynamic_cast<RecordedOpeners*>(&CurrentSettingsOpeners());
    ASSERT_NE(contactList, nullptr);
    ASSERT_NE(settings, nullptr);
    // value() at size minus one reads the latest request; on an empty list the index is -1,
    // value() returns an empty string and the check fails.
    EXPECT_EQ(contactList->opened.value(contactList->opened.size() - 1), u"Dialer|5551234"_s);
    EXPECT_GE(settings->callerIdSetupShown, 1);
}
