/*
 * Tests the forwarding settings window by driving a fresh frmForward and checking where its values
 * and actions end up. Each window is built over the fixture's services and stores, its mail queue
 * and a TestSmtpMail control. Checks look at the settings store, the recorded message-box
 * requests, the queue and the control's sent list. Values must be stored before open(), because
 * the window reads them when it is built. open() replaces any earlier window, so a second open()
 * in one test sees what the first one's OK stored. Recipient and transport refusals are checked
 * through both OK and the test-mail button, which refuse alike but differ in what they save.
 */
#include "desktop/settings/frmForward.h"
#include "common/ProductTitle.h"
#include "tests/desktop/settings/SettingsGroups.h"

#include "common/RegistryRoutines.h"
#include "desktop/contacts/frmContact.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/settings/frmSmtp.h"
#include "tests/desktop/settings/ForwardFixture.h"
#include "tests/support/RecordedLaunch.h"
#include "tests/support/TestMailAndLauncher.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/LayoutChecks.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Groups holding the mail page's and the application page's values. store(), stored(), isStored()
// and RegistryRoutines::forProduct all take these to reach the values the window reads and writes.
const QString kMail = u"Forward\\Mail"_s;
const QString kApp = u"Forward\\App"_s;

// Holds the window under test and the mail control last handed to it, on top of the fixture's
// state, queue and recorded dialogs.
class frmForwardTest : public ForwardFixture {
protected:
    void TearDown() override
    {
        // The window was built with the fixture's state and &queue, so it is destroyed before the
        // fixture tears those down.
        window.reset();
        ForwardFixture::TearDown();
    }

    // With the test mail control, whose events the test plays.
    frmForward& open()
    {
        // Destroys any earlier window first, so only one frmForward is alive at a time and the new
        // one reads the store afresh.
        window.reset();
        // A new control for each window; the raw pointer is kept so tests can read sent() and emit
        // Progress, Done and Failed on it.
        mail = new TestSmtpMail;
        window = std::make_unique<frmForward>(state.services, state.stores, &queue, nullptr, mail);
        return *window;
    }

    // Ticks mail and types the recipient, on the application page, so a
    // refusal must bring the mail page back.
    frmForward& openWithRecipient(const QString& to)
    {
        // Mail is ticked before the recipient is typed, so the recipient box is already enabled
        // when it is filled.
        frmForward& f = open();
        f.chkSendToMail->setChecked(true);
        f.txtMailTo->setText(to);
        f.TabControl1->SelectTab(u"AppNotic"_s);
        return f;
    }

    // Keeps only the texts of the recorded message boxes, in request order, so a check can compare
    // against a plain list such as {"#380"}.
    QStringList messages() const
    {
        QStringList texts;
        for (const MessageBoxRequest& request : dialogs.messageRequests)
            texts << request.text;
        return texts;
    }

    // Replaced by each open(), so sent() only ever holds mails sent from the current window.
    TestSmtpMail* mail = nullptr;
    std::unique_ptr<frmForward> window;
};

// True when the box's active base colour equals the application's button colour. The tests treat
// that as the look of a disabled text box: it is true exactly where the box's check box is clear
// or grey.
bool hasButtonFace(const QWidget* box)
{
    return box->palette().color(QPalette::Active, QPalette::Base)
        == QApplication::palette().color(QPalette::Active, QPalette::Button);
}

// With nothing stored, every box is clear, so every control that depends on a box is disabled.
// Only the boxes themselves, the labels and the dialog buttons stay enabled.
TEST_F(frmForwardTest, FirstOpeningShowsAllClearWithTheMailPageInFront)
{
    frmForward& f = open();
    EXPECT_EQ(f.windowTitle(), u"#105");
    ASSERT_EQ(f.TabControl1->count(), 2);
    EXPECT_EQ(f.TabControl1->tabBar()->tabText(0), u"#301");
    EXPECT_EQ(f.TabControl1->tabBar()->tabText(1), u"#309");
    EXPECT_EQ(f.TabControl1->SelectedKey(), u"MailNotic");
    EXPECT_TRUE(f.TabMail->isVisibleTo(&f));
    EXPECT_FALSE(f.TabApp->isVisibleTo(&f));
    // Compared with Qt::Unchecked rather than !isChecked(), so a grey partial state would fail
    // here too.
    for (QCheckBox* box : {f.chkSendToMail, f.chkApp, f.chkBGAPP})
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << box->objectName().toStdString();
    EXPECT_TRUE(f.txtMailTo->text().isEmpty());
    EXPECT_TRUE(f.txtAppTo->toPlainText().isEmpty());
    for (QWidget* control :
        std::initializer_list<QWidget*>{f.lblMailTo, f.txtMailTo, f.cmdSmtp, f.cmdMailDetails, f.cmdTestMail,
            f.lblAppPath, f.txtAppTo, f.lblAppParm, f.chkBGAPP, f.cmdTestApp})
        EXPECT_FALSE(enabled(control)) << control->objectName().toStdString();
    for (QWidget* control : std::initializer_list<QWidget*>{f.chkSendToMail, f.chkApp, f.lblMail, f.lblApp,
             f.lblMailTester, f.lblAppResults, f.cmdOK, f.cmdCancel, f.cmdHelp})
        EXPECT_TRUE(enabled(control)) << control->objectName().toStdString();
    EXPECT_TRUE(hasButtonFace(f.txtMailTo));
    EXPECT_TRUE(hasButtonFace(f.txtAppTo));
    EXPECT_EQ(f.chkSendToMail->text(), u"#303");
    EXPECT_EQ(f.lblAppParm->text(), u"#318");
    EXPECT_EQ(f.cmdHelp->text(), u"Help");
    EXPECT_TRUE(f.lblMailTester->text().isEmpty());
}

// Ticked boxes enable all of their page's dependent controls. The stored CR LF in the command line
// shows as a single LF in the plain-text box.
TEST_F(frmForwardTest, StoredValuesLoadAndTheBoxesEnableTheirControls)
{
    store(kMail, u"chkSendToMail"_s, u"1"_s);
    store(kMail, u"txtMailTo"_s, u"ann@example.com"_s);
    store(kApp, u"chkApp"_s, u"1"_s);
    store(kApp, u"txtAppTo"_s, u"/bin/tool \"<CALLER_NAME>\"\r\n--late"_s);
    store(kApp, u"chkBGAPP"_s, u"1"_s);
    frmForward& f = open();
    EXPECT_EQ(f.txtMailTo->text(), u"ann@example.com");
    EXPECT_EQ(f.txtAppTo->toPlainText(), u"/bin/tool \"<CALLER_NAME>\"\n--late");
    EXPECT_TRUE(f.chkBGAPP->isChecked());
    for (QWidget* control :
        std::initializer_list<QWidget*>{f.lblMailTo, f.txtMailTo, f.cmdSmtp, f.cmdMailDetails, f.cmdTestMail,
            f.lblAppPath, f.txtAppTo, f.lblAppParm, f.chkBGAPP, f.cmdTestApp})
        EXPECT_TRUE(enabled(control)) << control->objectName().toStdString();
    EXPECT_FALSE(hasButtonFace(f.txtMailTo));

    // Clearing a box, and the grey state, disable again.
    f.chkApp->setChecked(false);
    EXPECT_FALSE(enabled(f.cmdTestApp));
    EXPECT_TRUE(hasButtonFace(f.txtAppTo));
    f.chkSendToMail->setCheckState(Qt::PartiallyChecked);
    EXPECT_FALSE(enabled(f.cmdTestMail));
    EXPECT_TRUE(hasButtonFace(f.txtMailTo));

    // A stored grey box loads grey, counts as clear, and is stored as it
    // was; so is a value that is no number, shown clear.
    store(kMail, u"chkSendToMail"_s, u"2"_s);
    store(kApp, u"chkApp"_s, u"yes"_s); // no number: clear
    frmForward& g = open();
    // A stored 2 loads as the partial state, yet the recipient box stays disabled as it does for a
    // clear box.
    EXPECT_EQ(g.chkSendToMail->checkState(), Qt::PartiallyChecked);
    EXPECT_FALSE(enabled(g.txtMailTo));
    EXPECT_EQ(g.chkApp->checkState(), Qt::Unchecked);
    // Nothing was touched in this window, so OK writes back neither the grey box as another number
    // nor the non-number as 0.
    g.cmdOK->click();
    EXPECT_EQ(stored(kMail, u"chkSendToMail"_s), u"2");
    EXPECT_EQ(stored(kApp, u"chkApp"_s), u"yes");
}

TEST_F(frmForwardTest, TabClicksShowOnlyTheirPageAtItsSize)
{
    frmForward& f = open();
    f.show();
    // Clicks go through the real tab bar at each tab's centre, so the window must be shown and
    // exposed before the first click.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    QTest::mouseClick(
        f.TabControl1->tabBar(), Qt::LeftButton, {}, f.TabControl1->tabBar()->tabRect(1).center());
    EXPECT_FALSE(f.TabMail->isVisible());
    // An empty list from LayoutChecks::unshownPage is the pass result for the page just clicked.
    EXPECT_EQ(LayoutChecks::unshownPage(f.TabControl1, f.TabApp), QStringList());
    QTest::mouseClick(
        f.TabControl1->tabBar(), Qt::LeftButton, {}, f.TabControl1->tabBar()->tabRect(0).center());
    EXPECT_EQ(LayoutChecks::unshownPage(f.TabControl1, f.TabMail), QStringList());
    EXPECT_FALSE(f.TabApp->isVisible());
}

TEST_F(frmForwardTest, RecipientsTheCheckRefusesStopOkAndTest)
{
    // MAPI 1 gives a transport, so only the recipient decides whether a row passes. Each row runs
    // once through Test and once through OK.
    store(kSmtp, u"MAPI"_s, u"1"_s);
    struct Row {
        QString to;
        bool valid;
    };
    const Row rows[] = {
        {u"a@b.c"_s, false}, // five characters
        {u"ab@c.d"_s, true}, // six
        {u""_s, false},
        {u"a b@cd.ef"_s, false},
        {u"ab@c@d.ef"_s, false},
        {u"a\"b@cd.ef"_s, false},
        {u"ab@cd..ef"_s, false},
    };
    for (const Row& row : rows) {
        const std::string at = row.to.toStdString();
        (void)RegistryRoutines::forProduct(kMail).DeleteValue(u"txtMailTo"_s);
        dialogs.messageRequests.clear();
        queue.mails.clear();

        // Test
        frmForward& t = openWithRecipient(row.to);
        t.cmdTestMail->click();
        if (row.valid) {
            EXPECT_TRUE(messages().isEmpty()) << at;
            // A valid recipient with MAPI on puts exactly one mail in the queue.
            EXPECT_EQ(queue.mails.size(), 1) << at;
        } else {
            EXPECT_EQ(messages(), QStringList{u"#380"_s}) << at;
            EXPECT_TRUE(queue.mails.isEmpty()) << at;
            EXPECT_EQ(t.TabControl1->SelectedKey(), u"MailNotic") << at;
            EXPECT_TRUE(t.TabMail->isVisibleTo(&t)) << at;
            // On a refusal the window brings the mail page back and puts the focus in the
            // recipient box, even though it was opened on the application page.
            EXPECT_EQ(t.focusWidget(), t.txtMailTo) << at;
        }
        EXPECT_FALSE(isStored(kMail, u"txtMailTo"_s)) << at; // the test saves nothing

        // OK
        dialogs.messageRequests.clear();
        frmForward& f = openWithRecipient(row.to);
        f.cmdOK->click();
        if (row.valid) {
            EXPECT_TRUE(messages().isEmpty()) << at;
            EXPECT_EQ(f.result(), QDialog::Accepted) << at;
            EXPECT_EQ(stored(kMail, u"txtMailTo"_s), row.to) << at;
        } else {
            EXPECT_EQ(messages(), QStringList{u"#380"_s}) << at;
            EXPECT_EQ(f.TabControl1->SelectedKey(), u"MailNotic") << at;
            EXPECT_TRUE(f.TabMail->isVisibleTo(&f)) << at;
            EXPECT_EQ(f.focusWidget(), f.txtMailTo) << at;
            // The dialog is not accepted, so it stays open for the user to correct the address.
            EXPECT_NE(f.result(), QDialog::Accepted) << at;
            EXPECT_FALSE(isStored(kMail, u"txtMailTo"_s)) << at;
        }
    }
}

// A row passes only when MAPI reads exactly "1" or txtSMTP is not empty. So "True", " 1", "0" and
// a missing value all fail without a server, while a server of two blanks passes.
TEST_F(frmForwardTest, WithoutATransportOkAndTestOpenTheSmtpWindowAndSaveNothing)
{
    struct Row {
        std::optional<QString> mapi;
        QString server;
        bool passes;
    };
    const Row rows[] = {
        {u"1"_s, QString(), true}, {u"0"_s, QString(), false}, {std::nullopt, QString(), false},
        {u"True"_s, QString(), false}, {u" 1"_s, QString(), false}, {u"0"_s, u"smtp.example.com"_s, true},
        {u"0"_s, u"  "_s, true}, // blanks are a server, as the service reads them
    };
    for (const Row& row : rows) {
        const std::string at
            = row.mapi.value_or(u"(missing)"_s).toStdString() + "/" + row.server.toStdString();
        const RegistryRoutines smtp = RegistryRoutines::forProduct(kSmtp);
        if (row.mapi)
            store(kSmtp, u"MAPI"_s, *row.mapi);
        else
            (void)smtp.DeleteValue(u"MAPI"_s);
        store(kSmtp, u"txtSMTP"_s, row.server);
        (void)RegistryRoutines::forProduct(kMail).DeleteValue(u"chkSendToMail"_s);

        for (const bool viaTest : {false, true}) {
            dialogs.messageRequests.clear();
            queue.mails.clear();
            frmForward& f = openWithRecipient(u"ann@example.com"_s);
            QString opened;
            // Only failing rows expect the SMTP window to open modally. The handler records its
            // object name and rejects it so that click() can return.
            if (!row.passes)
                WidgetShots::onNextModal([&opened](QWidget* modal) {
                    opened = modal->objectName();
                    static_cast<QDialog*>(modal)->reject();
                });
            (viaTest ? f.cmdTestMail : f.cmdOK)->click();
            const std::string how = at + (viaTest ? " Test" : " OK");
            if (row.passes) {
                EXPECT_TRUE(messages().isEmpty()) << how;
                if (viaTest)
                    EXPECT_EQ(queue.mails.size() + mail->sent().size(), 1) << how;
                else
                    EXPECT_EQ(stored(kMail, u"chkSendToMail"_s), u"1") << how;
            } else {
                EXPECT_EQ(messages(), QStringList{u"#381"_s}) << how;
                EXPECT_EQ(opened, u"frmSmtp") << how;
                // Neither the ticked box nor anything else of the page reaches the store when the
                // transport is missing.
                EXPECT_FALSE(isStored(kMail, u"chkSendToMail"_s)) << how;
                EXPECT_TRUE(queue.mails.isEmpty()) << how;
                EXPECT_TRUE(mail->sent().isEmpty()) << how;
                EXPECT_NE(f.result(), QDialog::Accepted) << how;
            }
        }
    }
}

TEST_F(frmForwardTest, OkAfterTheSmtpWindowStoredAServerSaves)
{
    // The store holds no transport here, so the first OK opens the SMTP window.
    frmForward& f = openWithRecipient(u"ann@example.com"_s);
    // The modal handler stands in for the user: it types a server into the SMTP window and presses
    // its OK.
    WidgetShots::onNextModal([](QWidget* modal) {
        auto* smtp = static_cast<frmSmtp*>(modal);
        smtp->txtSMTP->setText(u"smtp.example.com"_s);
        smtp->cmdOK->click();
    });
    f.cmdOK->click();
    // The command ended with the SMTP window: nothing saved yet.
    EXPECT_EQ(stored(kSmtp, u"txtSMTP"_s), u"smtp.example.com");
    EXPECT_FALSE(isStored(kMail, u"txtMailTo"_s));
    // Only this second OK, now with a stored server, passes the transport check and saves the
    // page.
    f.cmdOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(stored(kMail, u"txtMailTo"_s), u"ann@example.com");
    // The single #381 comes from the first OK; the second raises no message.
    EXPECT_EQ(messages(), QStringList{u"#381"_s});
}

// The two action choices are written as 0 on every OK, replacing the stored 2 and 1. Values that
// were typed or ticked are written as they stand.
TEST_F(frmForwardTest, OkStoresEveryValueWithBothActionsEveryCall)
{
    store(kMail, u"cmbActMail"_s, u"2"_s);
    store(kApp, u"cmbActApp"_s, u"1"_s);
    frmForward& f = open();
    // Mail clear: the recipient is not checked.
    f.txtMailTo->setText(u"not an address"_s);
    f.chkApp->setChecked(true);
    f.txtAppTo->setPlainText(u"/usr/bin/logger -t ring\n\"<CALLER_NAME>\""_s);
    f.chkBGAPP->setChecked(true);
    f.cmdOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_FALSE(isStored(kMail, u"chkSendToMail"_s)) << "untouched and missing";
    // Mail's action choice is written as 0 even though the mail box itself stays untouched and
    // unstored.
    EXPECT_EQ(stored(kMail, u"cmbActMail"_s), u"0");
    EXPECT_EQ(stored(kMail, u"txtMailTo"_s), u"not an address");
    EXPECT_EQ(stored(kApp, u"chkApp"_s), u"1");
    EXPECT_EQ(stored(kApp, u"cmbActApp"_s), u"0");
    // Lines typed with LF are stored joined by CR LF.
    EXPECT_EQ(stored(kApp, u"txtAppTo"_s), u"/usr/bin/logger -t ring\r\n\"<CALLER_NAME>\"");
    EXPECT_EQ(stored(kApp, u"chkBGAPP"_s), u"1");
}

// Boxes show what the service reads (a whole number other than 0 is on) and
// an untouched OK writes nothing back: not a value they cannot show, not
// "every call" for a choice nothing stored makes already.
TEST_F(frmForwardTest, AnUntouchedOkKeepsTheStoreAsItIs)
{
    // One row per value the window reads; a missing value stays missing and an odd one stays odd.
    const struct {
        QString group;
        QString name;
        std::optional<QString> stored; // nullopt: missing
    } rows[] = {
        {kMail, u"chkSendToMail"_s, u"yes"_s},
        {kMail, u"cmbActMail"_s, std::nullopt},
        {kApp, u"chkApp"_s, u""_s},
        {kApp, u"cmbActApp"_s, std::nullopt},
        {kApp, u"chkBGAPP"_s, std::nullopt},
        {kApp, u"txtAppTo"_s, std::nullopt},
        {kMail, u"txtMailTo"_s, std::nullopt},
    };
    for (const auto& row : rows) {
        if (row.stored)
            store(row.group, row.name, *row.stored);
        else
            (void)RegistryRoutines::forProduct(row.group).DeleteValue(row.name);
    }
    // A byte snapshot of the whole store, so any rewrite, even of an equal value written another
    // way, makes the comparison fail.
    const QByteArray before = env.storeBytes();
    frmForward& f = open();
    // A stored "yes" and a stored empty string both load as clear.
    for (const QCheckBox* box : {f.chkSendToMail, f.chkApp, f.chkBGAPP})
        EXPECT_EQ(box->checkState(), Qt::Unchecked) << box->objectName().toStdString();
    f.cmdOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(env.storeBytes(), before);
}

// Stored line breaks come back unchanged through load and OK as long as the text is not edited: CR
// LF, a lone LF or a lone CR.
TEST_F(frmForwardTest, TheCommandLineRoundTripsByteForByte)
{
    const QString values[] = {
        u"/bin/a \"b c\"\r\n-d\r\n"_s,
        u"/bin/a\nb"_s, // a lone LF, as a hand-edited store may hold
        u"/bin/a\rb"_s,
    };
    for (const QString& value : values) {
        store(kApp, u"txtAppTo"_s, value);
        // Each pass opens a new window on the value just stored and presses OK without editing.
        open().cmdOK->click();
        EXPECT_EQ(stored(kApp, u"txtAppTo"_s), value) << value.toStdString();
    }
    // Typed lines are stored with CR LF.
    frmForward& f = open();
    f.txtAppTo->setPlainText(u"one\ntwo"_s);
    f.cmdOK->click();
    EXPECT_EQ(stored(kApp, u"txtAppTo"_s), u"one\r\ntwo");
}

TEST_F(frmForwardTest, CancelAndTheCloseBoxStoreNothing)
{
    // Runs once with the close box and once with Cancel, each on a fresh shown window, so close()
    // acts as the close box does.
    for (const bool closeBox : {false, true}) {
        frmForward& f = open();
        f.show();
        f.chkSendToMail->setChecked(true);
        f.txtMailTo->setText(u"ann@example.com"_s);
        f.chkApp->setChecked(true);
        if (closeBox)
            f.close();
        else
            f.cmdCancel->click();
        EXPECT_FALSE(f.isVisible());
        // Neither group gains any value, though both boxes were ticked and a recipient typed.
        for (const char* name : {"chkSendToMail", "cmbActMail", "txtMailTo"})
            EXPECT_FALSE(isStored(kMail, QString::fromLatin1(name))) << name;
        for (const char* name : {"chkApp", "cmbActApp", "txtAppTo", "chkBGAPP"})
            EXPECT_FALSE(isStored(kApp, QString::fromLatin1(name))) << name;
    }
}

TEST_F(frmForwardTest, OkGivesTheContactEditorTheNewDefaults)
{
    // The editor is told through the stores, not looked up.
    frmContact editor(state);
    EXPECT_FALSE(editor.chkSendToMail->isChecked());
    // MAPI 1 lets the OK pass the transport check, so the page is saved.
    store(kSmtp, u"MAPI"_s, u"1"_s);
    frmForward& f = openWithRecipient(u"ann@example.com"_s);
    f.chkApp->setChecked(true);
    f.txtAppTo->setPlainText(u"/bin/true"_s);
    f.cmdOK->click();
    EXPECT_TRUE(editor.chkSendToMail->isChecked());
    EXPECT_EQ(editor.txtMailTo->text(), u"ann@example.com");
    EXPECT_TRUE(editor.chkApp->isChecked());
    // The editor's command-line box is single-line and shows the typed command as it is.
    EXPECT_EQ(editor.txtAppTo->text(), u"/bin/true");
}

TEST_F(frmForwardTest, SmtpTestMailCarriesTheElevenArgumentsAndShowsItsEnd)
{
    // MAPI 0 with a stored server sends the Test mail through the SMTP control rather than the
    // queue.
    store(kSmtp, u"MAPI"_s, u"0"_s);
    store(kSmtp, u"txtSMTP"_s, u"smtp.example.com:587"_s);
    store(kSmtp, u"txtSMTPUserName"_s, u"ann"_s);
    store(kSmtp, u"txtSMTPPass"_s, u"se cret"_s);
    store(kMailDetails, u"txtFromMail"_s, u"desk@example.com"_s);
    store(kMailDetails, u"txtSubject"_s, u"Call: <CALL_TYPE>"_s);
    frmForward& f = openWithRecipient(u"bob@example.org"_s);
    f.cmdTestMail->click();
    ASSERT_EQ(mail->sent().size(), 1);
    // The stored sender and subject, filled as a forwarded call's are.
    EXPECT_EQ(mail->sent().first().arguments,
        QStringList({u"smtp.example.com:587"_s, u"desk@example.com"_s, ProductTitle(), u"bob@example.org"_s,
            u"Call: In Coming Call"_s, u"Test Mail From Ringvale 1.1"_s, QString(), u"ann"_s, u"se cret"_s,
            ProductTitle(), u"bob@example.org"_s}));
    EXPECT_TRUE(queue.mails.isEmpty());
    // A Test mail stores nothing, not even the recipient it used.
    EXPECT_FALSE(isStored(kMail, u"txtMailTo"_s));

    const SmtpMailControl::MailId id = mail->sent().first().id;
    // Progress changes the status label, and Done then replaces that text.
    emit mail->Progress(id, 200, 100);
    EXPECT_EQ(f.lblMailTester->text(), u"#750 %");
    emit mail->Done(id);
    EXPECT_EQ(f.lblMailTester->text(), u"Done");

    // A refused mail says why; it never reads as sent.
    f.cmdTestMail->click();
    // Failed shows its message followed by the code in brackets, here "Login denied (67)".
    emit mail->Failed(mail->sent().last().id, 67, u"Login denied"_s);
    EXPECT_EQ(f.lblMailTester->text(), u"Login denied (67)");
}

TEST_F(frmForwardTest, MapiTestMailGoesToTheMailQueue)
{
    // With MAPI on, the test mail is queued as four values: recipient, filled subject, body and an
    // empty fourth.
    store(kSmtp, u"MAPI"_s, u"1"_s);
    store(kMailDetails, u"txtSubject"_s, u"A <MESSAGEORCALL>"_s);
    frmForward& f = openWithRecipient(u"bob@example.org"_s);
    f.lblMailTester->setText(u"earlier"_s);
    f.cmdTestMail->click();
    ASSERT_EQ(queue.mails.size(), 1);
    EXPECT_EQ(queue.mails.first(),
        QStringList({u"bob@example.org"_s, u"A call"_s, u"Test Mail From Ringvale 1.1"_s, QString()}));
    EXPECT_TRUE(mail->sent().isEmpty());
    // The MAPI path leaves the status label alone, so the earlier text stays.
    EXPECT_EQ(f.lblMailTester->text(), u"earlier");
}

TEST_F(frmForwardTest, ProgramTestStartsTheLineAsTypedAndShowsAFailure)
{
    QTemporaryDir out;
    const QString record = out.filePath(u"launch"_s);
    // Tells the recorder program where to write the arguments it was started with. It is cleared
    // at the end so later tests do not inherit it.
    qputenv("ARGS_RECORDER_OUT", QFile::encodeName(record));
    frmForward& f = open();
    f.chkApp->setChecked(true);

    f.txtAppTo->setPlainText(out.filePath(u"missing-program"_s) + u" x"_s);
    f.cmdTestApp->click();
    const QString failure = f.lblAppResults->text();
    // A program that cannot start leaves an error text followed by " (2)". The size check makes
    // sure some text comes before that code.
    EXPECT_TRUE(failure.endsWith(u" (2)"_s)) << failure.toStdString();
    EXPECT_GT(failure.size(), 4);

    // Placeholders stay unfilled; an argument in quotes arrives whole; an
    // earlier failure stays.
    f.txtAppTo->setPlainText(argsRecorderPath() + u" \"Ann Lee\" <CALLER_NAME>"_s);
    f.cmdTestApp->click();
    std::optional<RecordedLaunch> launch;
    // The program runs apart from the window, so the test polls the record file for up to ten
    // seconds.
    ASSERT_TRUE(waitUntil([&] { return (launch = readRecordedLaunch(record)).has_value(); }, 10000));
    EXPECT_EQ(launch->arguments, QStringList({u"Ann Lee"_s, u"<CALLER_NAME>"_s}));
    EXPECT_EQ(f.lblAppResults->text(), failure);
    qunsetenv("ARGS_RECORDER_OUT");
    // Testing the program line stores nothing.
    EXPECT_FALSE(isStored(kApp, u"txtAppTo"_s));
}

TEST_F(frmForwardTest, HelpOpensTheForwardingAndParameterPages)
{
    frmForward& f = open();
    // Ticking the box enables the parameters label, so it takes the click.
    f.chkApp->setChecked(true);
    f.cmdHelp->click();
    f.lblAppParm->click();
    // Each click opens one page, in click order.
    ASSERT_EQ(addresses.opened.size(), 2);
    EXPECT_TRUE(addresses.opened[0].endsWith(u"/Help/HelpEng/Pages/SendCallToEmail.htm"));
    EXPECT_TRUE(addresses.opened[1].endsWith(u"/Help/HelpEng/Pages/Parameters.htm"));
}

// Reads the shipped help page from the source tree and checks that each placeholder the templates
// fill appears as escaped HTML, as &lt;NAME&gt;.
TEST(ParametersHelpPage, NamesEveryPlaceholderTheTemplatesFill)
{
    QFile page(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Help/HelpEng/Pages/Parameters.htm"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (const char* name : {"CALLER_NUMBER", "CALLER_NAME", "MESSAGE_PATH", "DATE", "TIME", "CONTACT",
             "CALL_TYPE", "LENGTH", "READ", "MESSAGEORCALL"})
        EXPECT_TRUE(text.contains(u"&lt;"_s + QLatin1String(name) + u"&gt;"_s)) << name;
}

TEST_F(frmForwardTest, RightToLeftMirrorsLabelsAndBoxesButNotTheTextBoxes)
{
    // Clears any earlier language before loading the right-to-left one, so the window is built in
    // that direction.
    ResetTranslation();
    ASSERT_NO_FATAL_FAILURE(loadTranslation(u"RTL"_s));
    frmForward& f = open();
    EXPECT_EQ(f.layoutDirection(), Qt::RightToLeft);
    for (QLabel* label : {f.lblMail, f.lblMailTo, f.lblApp, f.lblAppPath}) {
        EXPECT_EQ(label->layoutDirection(), Qt::RightToLeft) << label->objectName().toStdString();
        EXPECT_TRUE(label->alignment() & Qt::AlignRight) << label->objectName().toStdString();
    }
    for (QCheckBox* box : {f.chkSendToMail, f.chkApp, f.chkBGAPP})
        EXPECT_EQ(box->layoutDirection(), Qt::RightToLeft) << box->objectName().toStdString();
    // The two text boxes stay left to right while the labels and check boxes mirror.
    EXPECT_EQ(f.txtMailTo->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(f.txtAppTo->layoutDirection(), Qt::LeftToRight);
    // The tabs mirror with the window, so the pages read as their tabs do.
    EXPECT_EQ(f.TabControl1->layoutDirection(), Qt::RightToLeft);
}

// Stores values so both pages show ticked boxes and text, loads English, and saves one image of
// each page.
TEST_F(frmForwardTest, ScreenshotsOfBothPages)
{
    store(kMail, u"chkSendToMail"_s, u"1"_s);
    store(kMail, u"txtMailTo"_s, u"ann@example.com"_s);
    store(kApp, u"chkApp"_s, u"1"_s);
    store(kApp, u"txtAppTo"_s, u"/usr/local/bin/notify \"<CALLER_NAME>\" <CALLER_NUMBER>"_s);
    ASSERT_NO_FATAL_FAILURE(loadEnglish());
    frmForward& f = open();
    f.show();
    // Set by hand so the mail page's image shows a finished test.
    f.lblMailTester->setText(u"Done"_s);
    EXPECT_TRUE(WidgetShots::save(&f, u"frmForward-mail.png"_s));
    f.TabControl1->SelectTab(u"AppNotic"_s);
    EXPECT_TRUE(WidgetShots::save(&f, u"frmForward-application.png"_s));
}

} // namespace
