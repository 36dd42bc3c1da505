/*
 * Tests the remote access window against the settings store, the service's channel 305 and the
 * address opener. Before each test the fixture deletes the whole group, so each test stores just
 * the values it needs with store() and reads the results with stored(). open() builds a fresh
 * window each time, and a ChannelListener stands in for the service and records the lines the
 * window sends. The tests cover what the check boxes show for stored text and which controls the
 * switches enable. They also cover the port and password rules that keep the window open with a
 * message, and the layout under a right-to-left translation.
 */
#include "desktop/settings/frmAccess.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/ServiceClient.h"
#include "platform/widgets/BalloonTip.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/ChannelListener.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"
#include "tests/support/widgets/WidgetState.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kGroup = u"RemoteAccess\\TabInternetAccess"_s;

// Reads from the same group the window writes, so tests see what OK or Test stored.
QString stored(const QString& name)
{
    return RegistryRoutines::forProduct(kGroup).getString(name);
}

class frmAccessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.installDefaults();
        loadTranslation(u"LTR"_s);
        // The shipped values go: each test starts from nothing stored.
        (void)RegistryRoutines::forProduct(QString()).DeleteKey(kGroup);
        ASSERT_FALSE(RegistryRoutines::forProduct(kGroup).hasValue(u"txtWWWPort"_s));
    }
    void TearDown() override
    {
        // The window is destroyed first, then any balloon tip it left is closed, so the next test
        // starts with BalloonTip::current() empty.
        window.reset();
        if (BalloonTip* balloon = BalloonTip::current())
            balloon->close();
        ResetTranslation();
    }

    // A translation whose line n reads "#n".
    void loadTranslation(const QString& direction)
    {
        QDir().mkpath(env.programFolder() + u"/Trans"_s);
        QFile file(env.programFolder() + u"/Trans/Test.txt"_s);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int n = 1; n <= 1000; ++n)
            file.write((n == 10 ? direction : u"#%1"_s.arg(n)).toUtf8() + "\r\n");
        file.close();
        ASSERT_EQ(LoadTranslation(file.fileName()), 0);
    }

    static void store(const QString& name, const QString& value)
    {
        const RegistryRoutines group = RegistryRoutines::forProduct(kGroup);
        ASSERT_FALSE(group.CreateKey().isEmpty());
        // A failed ASSERT here ends only this helper, not the test that called it.
        ASSERT_TRUE(group.setString(name, value)) << name.toStdString();
    }

    frmAccess& open()
    {
        // Replaces and destroys the earlier window, so a reference from an earlier open() must not
        // be used after this.
        window = std::make_unique<frmAccess>(desktop.state.services, &client);
        return *window;
    }

    // Declared first, so it is built before the client and desktop and destroyed after them.
    TestEnvironment env;
    ServiceClient client;
    TestDesktop desktop;
    RecordedAddresses& addresses = desktop.services.addresses;
    std::unique_ptr<frmAccess> window;
};

TEST_F(frmAccessTest, NothingStoredShowsProtectionOnAndAllElseClearAndDisabled)
{
    frmAccess& f = open();
    EXPECT_FALSE(f.chkAllowWWWRemoteAccess->isChecked());
    // The service asks for the password unless "0" is stored.
    EXPECT_TRUE(f.chkWWWProtect->isChecked());
    for (QLineEdit* box : {f.txtWWWPort, f.txtWWWUserName, f.txtWWWPass})
        EXPECT_TRUE(box->text().isEmpty());
    // Every control except the access check box stays disabled until access is ticked.
    for (QWidget* control : std::initializer_list<QWidget*>{f.lblOpenPort, f.txtWWWPort, f.chkWWWProtect,
             f.cmdTest, f.lblUserName, f.txtWWWUserName, f.lblPass, f.txtWWWPass})
        EXPECT_FALSE(enabled(control)) << control->objectName().toStdString();
    EXPECT_TRUE(enabled(f.chkAllowWWWRemoteAccess));
    EXPECT_EQ(f.windowTitle(), u"#106");
    ASSERT_EQ(f.TabControl1->count(), 1);
    EXPECT_EQ(f.TabControl1->SelectedKey(), u"TabInternetAccess");
    EXPECT_EQ(f.txtWWWPass->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(f.lblTip->text().isEmpty());
}

// The boxes show what the service reads: the page is open to all only for a
// stored "0", remote access is on for a whole number other than 0. An
// untouched OK writes nothing back: a missing switch stays missing. A box
// set otherwise stores what it then shows.
TEST_F(frmAccessTest, AnUntouchedOkKeepsTheSwitchesAsStored)
{
    // allowSeen and protectSeen are what the boxes must show for the stored text. For example,
    // with "01" and "00", allow is a whole number other than 0, so it shows ticked, and protect is
    // not exactly "0", so protection shows on too. With "yes" and "no", access shows off and
    // protection on.
    const struct {
        const char* why;
        std::optional<QString> allow; // nullopt: missing
        std::optional<QString> protect;
        bool allowSeen;
        bool protectSeen;
    } rows[] = {
        {"both missing", std::nullopt, std::nullopt, false, true},
        {"both empty", u""_s, u""_s, false, true},
        {"words", u"yes"_s, u"no"_s, false, true},
        {"written otherwise", u"01"_s, u"00"_s, true, true},
        {"another number", u"2"_s, u"2"_s, true, true},
        {"as the box writes them", u"1"_s, u"0"_s, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        const RegistryRoutines group = RegistryRoutines::forProduct(kGroup);
        ASSERT_FALSE(group.CreateKey().isEmpty());
        store(u"txtWWWPort"_s, u"8090"_s);
        for (const auto& [name, value] : {std::pair{u"chkAllowWWWRemoteAccess"_s, row.allow},
                 std::pair{u"chkWWWProtect"_s, row.protect}}) {
            if (value)
                store(name, *value);
            else
                (void)group.DeleteValue(name);
        }
        // The store's bytes before OK; the untouched OK must leave them identical.
        const QByteArray before = env.storeBytes();
        frmAccess& f = open();
        EXPECT_EQ(f.chkAllowWWWRemoteAccess->isChecked(), row.allowSeen);
        EXPECT_EQ(f.chkWWWProtect->isChecked(), row.protectSeen);
        f.cmdOK->click();
        EXPECT_EQ(f.result(), QDialog::Accepted);
        EXPECT_EQ(env.storeBytes(), before);

        frmAccess& g = open();
        // Flipping both boxes from what was shown makes each one differ, so OK writes it: a box
        // shown ticked then stores "0", and one shown clear stores "1".
        g.chkWWWProtect->setChecked(!row.protectSeen);
        g.chkAllowWWWRemoteAccess->setChecked(!row.allowSeen);
        g.cmdOK->click();
        EXPECT_EQ(stored(u"chkWWWProtect"_s), row.protectSeen ? u"0" : u"1");
        EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), row.allowSeen ? u"0" : u"1");
    }
}

TEST_F(frmAccessTest, StoredValuesShowAndTheTableEnables)
{
    struct Row {
        QString allow, protect;
        bool portOn, credentialsOn;
    };
    // Access and protection both on enable both rows; protection off leaves the credentials
    // disabled; access off, or a value that is not a number, disables everything.
    const Row rows[] = {
        {u"1"_s, u"1"_s, true, true}, {u"1"_s, u"0"_s, true, false}, {u"0"_s, u"1"_s, false, false},
        {u"yes"_s, u"1"_s, false, false}, // not a number: clear
    };
    // Each row overwrites the same five values, so nothing left by an earlier row can affect it.
    for (const Row& row : rows) {
        store(u"chkAllowWWWRemoteAccess"_s, row.allow);
        store(u"chkWWWProtect"_s, row.protect);
        store(u"txtWWWPort"_s, u"8090"_s);
        store(u"txtWWWUserName"_s, u"ann"_s);
        store(u"txtWWWPass"_s, u"se cret"_s);
        frmAccess& f = open();
        const std::string at = row.allow.toStdString() + "/" + row.protect.toStdString();
        EXPECT_EQ(f.txtWWWPort->text(), u"8090") << at;
        EXPECT_EQ(f.txtWWWUserName->text(), u"ann") << at;
        EXPECT_EQ(f.txtWWWPass->text(), u"se cret") << at;
        for (QWidget* control :
            std::initializer_list<QWidget*>{f.lblOpenPort, f.txtWWWPort, f.chkWWWProtect, f.cmdTest})
            EXPECT_EQ(enabled(control), row.portOn) << at << control->objectName().toStdString();
        for (QWidget* control :
            std::initializer_list<QWidget*>{f.lblUserName, f.txtWWWUserName, f.lblPass, f.txtWWWPass})
            EXPECT_EQ(enabled(control), row.credentialsOn) << at << control->objectName().toStdString();
    }

    // Ticking access again enables the credentials only with protection on.
    frmAccess& f = open();
    // Unticking and reticking access must work out the credentials' state again from the
    // protection box, which is now clear.
    f.chkAllowWWWRemoteAccess->setChecked(true);
    f.chkWWWProtect->setChecked(false);
    f.chkAllowWWWRemoteAccess->setChecked(false);
    f.chkAllowWWWRemoteAccess->setChecked(true);
    EXPECT_TRUE(enabled(f.cmdTest));
    EXPECT_FALSE(enabled(f.txtWWWPass));
    f.chkWWWProtect->setChecked(true);
    EXPECT_TRUE(enabled(f.txtWWWPass));
    f.chkAllowWWWRemoteAccess->setChecked(false);
    EXPECT_FALSE(enabled(f.txtWWWPass));
    EXPECT_FALSE(enabled(f.cmdTest));
    EXPECT_EQ(f.txtWWWPort->text(), u"8090"); // disabled boxes keep their text
}

TEST_F(frmAccessTest, OkStoresEightyForAnEmptyPortAndTellsTheService)
{
    // Listens on channel 305 in the service's place, so the lines the window sends can be read
    // back.
    ChannelListener listener(env, {u"305"_s});
    ASSERT_TRUE(listener.waitUntilListening());

    frmAccess& f = open();
    f.chkAllowWWWRemoteAccess->setChecked(true);
    f.chkWWWProtect->setChecked(false);
    f.txtWWWUserName->setText(u"ann"_s);
    f.txtWWWPass->setText(u"pw"_s);
    f.cmdOK->click();
    // The empty box is filled in with 80, as well as 80 being stored.
    EXPECT_EQ(f.txtWWWPort->text(), u"80");
    EXPECT_EQ(f.result(), QDialog::Accepted);
    const std::pair<QString, QString> values[]
        = {{u"chkAllowWWWRemoteAccess"_s, u"1"_s}, {u"txtWWWPort"_s, u"80"_s}, {u"chkWWWProtect"_s, u"0"_s},
            {u"txtWWWUserName"_s, u"ann"_s}, {u"txtWWWPass"_s, u"pw"_s}};
    for (const auto& [name, value] : values)
        EXPECT_EQ(stored(name), value) << name.toStdString();

    // Nothing changed: the service is told all the same.
    open().cmdOK->click();
    // The untouched OK just before still sends OPEN_WEB; unticking access then sends CLOSE_WEB and
    // keeps the stored port.
    frmAccess& off = open();
    off.chkAllowWWWRemoteAccess->setChecked(false);
    off.cmdOK->click();
    EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), u"0");
    EXPECT_EQ(stored(u"txtWWWPort"_s), u"80");

    // Three lines in order: the two OKs with access on, then the one with access off.
    const QList<QByteArray> lines = listener.waitForLines(3);
    EXPECT_EQ(lines, QList<QByteArray>({"305 OPEN_WEB", "305 OPEN_WEB", "305 CLOSE_WEB"}));
    // OK never opens an address; only Test does, as the next test shows.
    EXPECT_TRUE(addresses.opened.isEmpty());
}

TEST_F(frmAccessTest, TestStoresEightyAndOpensThatPortAndStaysOpen)
{
    ChannelListener listener(env, {u"305"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    store(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    frmAccess& f = open();
    // Test with an empty port stores 80 and opens the local address at that port, but the window
    // stays open with result 0.
    f.cmdTest->click();
    EXPECT_EQ(stored(u"txtWWWPort"_s), u"80");
    EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), u"1");
    EXPECT_EQ(f.txtWWWPort->text(), u"80");
    EXPECT_EQ(addresses.opened, QStringList({u"http://127.0.0.1:80"_s}));
    EXPECT_EQ(f.result(), 0);

    f.txtWWWPort->setText(u"8090"_s);
    f.cmdTest->click();
    // A typed port is stored before it is opened, and each Test sends OPEN_WEB.
    EXPECT_EQ(addresses.opened.last(), u"http://127.0.0.1:8090");
    EXPECT_EQ(stored(u"txtWWWPort"_s), u"8090");
    EXPECT_EQ(listener.waitForLines(2), QList<QByteArray>({"305 OPEN_WEB", "305 OPEN_WEB"}));
}

TEST_F(frmAccessTest, WithoutTheServiceValuesAreStoredAndNothingOpens)
{
    // Only another channel listens: 305 has no peer.
    ChannelListener listener(env, {u"306"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmAccess& f = open();
    f.chkAllowWWWRemoteAccess->setChecked(true);
    f.txtWWWPort->setText(u"8091"_s);
    // With no peer on 305, 8091 is still stored, but no address is recorded.
    f.cmdTest->click();
    EXPECT_EQ(stored(u"txtWWWPort"_s), u"8091");
    EXPECT_TRUE(addresses.opened.isEmpty());
    f.txtWWWPort->clear();
    f.cmdOK->click();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    EXPECT_EQ(stored(u"txtWWWPort"_s), u"80");
    EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), u"1");
    // MARK must be the first line heard on 306, which shows the window sent nothing on that
    // channel.
    client.udiProc.Channel(306);
    client.udiProc.Send(u"MARK"_s);
    EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>({"306 MARK"}));
}

TEST_F(frmAccessTest, APortOutsideOneTo65535IsRefusedAndTheWindowKeepsIt)
{
    const QString refusal = u"The port must be a number from 1 to 65535."_s;
    struct Row {
        QString typed;
        bool accepted;
    };
    // 0, 65536 and 99999 are refused; 1 and 65535 are the ends of the range; "00080" is accepted
    // and stored exactly as typed.
    const Row rows[] = {{u"0"_s, false}, {u"1"_s, true}, {u"65535"_s, true}, {u"65536"_s, false},
        {u"99999"_s, false}, {u"00080"_s, true}};
    ScriptedDialogs& dialogs = desktop.services.dialogs;
    for (const Row& row : rows) {
        // Both buttons run the same check, so each port is tried once with OK and once with Test.
        for (const bool test : {false, true}) {
            const std::string at = row.typed.toStdString() + (test ? " Test" : " OK");
            // Stored again each round, so every pass starts from access off and port 8090,
            // whatever the previous pass stored.
            store(u"chkAllowWWWRemoteAccess"_s, u"0"_s);
            store(u"txtWWWPort"_s, u"8090"_s);
            dialogs.messageRequests.clear();
            frmAccess& f = open();
            f.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
            // A real mouse click at (5, 5) inside the box ticks it, as a person would.
            QTest::mouseClick(f.chkAllowWWWRemoteAccess, Qt::LeftButton, {}, QPoint(5, 5));
            ASSERT_TRUE(f.chkAllowWWWRemoteAccess->isChecked()) << at;
            f.txtWWWPort->setFocus();
            // Selecting all first makes the typed text replace the stored 8090.
            f.txtWWWPort->selectAll();
            QTest::keyClicks(f.txtWWWPort, row.typed);
            ASSERT_EQ(f.txtWWWPort->text(), row.typed) << at;
            QTest::mouseClick(test ? f.cmdTest : f.cmdOK, Qt::LeftButton);

            EXPECT_EQ(f.txtWWWPort->text(), row.typed) << at;
            if (row.accepted) {
                EXPECT_TRUE(dialogs.messageRequests.isEmpty()) << at;
                EXPECT_EQ(stored(u"txtWWWPort"_s), row.typed) << at;
                EXPECT_EQ(f.result(), test ? 0 : int(QDialog::Accepted)) << at;
                continue;
            }
            ASSERT_EQ(dialogs.messageRequests.size(), 1) << at;
            EXPECT_EQ(dialogs.messageRequests[0].text, refusal) << at;
            EXPECT_FALSE(dialogs.messageRequests[0].yesNo) << at;
            // Still open as the person left it, and nothing stored.
            EXPECT_TRUE(f.isVisible()) << at;
            EXPECT_EQ(f.result(), 0) << at;
            EXPECT_TRUE(f.txtWWWPort->isEnabled()) << at;
            // The port box must lie wholly inside the window, so the person can see it and correct
            // it.
            EXPECT_TRUE(f.rect().contains(QRect(f.txtWWWPort->mapTo(&f, QPoint()), f.txtWWWPort->size())))
                << at;
            EXPECT_EQ(stored(u"txtWWWPort"_s), u"8090") << at;
            EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), u"0") << at;
            EXPECT_TRUE(addresses.opened.isEmpty()) << at;
        }
    }

    // With access off the box cannot be mended: a port left there by hand
    // does not hold the window.
    store(u"chkAllowWWWRemoteAccess"_s, u"0"_s);
    store(u"txtWWWPort"_s, u"99999"_s);
    frmAccess& off = open();
    dialogs.messageRequests.clear();
    off.cmdOK->click();
    EXPECT_EQ(off.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_EQ(stored(u"chkAllowWWWRemoteAccess"_s), u"0");
}

// A short password is guessed too soon by many addresses at once; one
// stored before the rule keeps working until it is changed.
TEST_F(frmAccessTest, APasswordShorterThanEightIsRefusedWhileProtectionIsOn)
{
    // Length counts characters. Eight accented letters pass although each takes two bytes in
    // UTF-8. A short password that was already stored passes only if it is left unchanged and
    // protection was already stored on.
    struct Row {
        const char* what;
        QString storedProtect, storedPass;
        bool protect;
        QString typed;
        bool accepted;
    };
    const Row rows[] = {
        {"one letter", u"1"_s, u"long enough pw"_s, true, u"a"_s, false},
        {"seven", u"1"_s, u"long enough pw"_s, true, u"1234567"_s, false},
        {"eight", u"1"_s, u"long enough pw"_s, true, u"12345678"_s, true},
        {"eight letters of two bytes", u"1"_s, u"long enough pw"_s, true, u"éèêëàâäç"_s, true},
        // Eight UTF-16 units, but four characters.
        {"four keys", u"1"_s, u"long enough pw"_s, true, u"🔑🔑🔑🔑"_s, false},
        {"empty", u"1"_s, u"long enough pw"_s, true, QString(), false},
        {"a short one stored with protection, unchanged", u"1"_s, u"abc"_s, true, u"abc"_s, true},
        {"a short one stored with protection, changed", u"1"_s, u"abc"_s, true, u"abcd"_s, false},
        {"a short one stored without protection, now protected", u"0"_s, u"abc"_s, true, u"abc"_s, false},
        {"no protection: no password asked", u"0"_s, u"a"_s, false, u"a"_s, true},
    };
    ScriptedDialogs& dialogs = desktop.services.dialogs;
    for (const Row& row : rows) {
        for (const bool test : {false, true}) {
            const std::string at = std::string(row.what) + (test ? " Test" : " OK");
            store(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
            store(u"txtWWWPort"_s, u"8090"_s);
            // Stored as the row says, so the window opens showing it; a mouse click below then
            // changes protection if the row wants it otherwise.
            store(u"chkWWWProtect"_s, row.storedProtect);
            store(u"txtWWWUserName"_s, u"ann"_s);
            store(u"txtWWWPass"_s, row.storedPass);
            dialogs.messageRequests.clear();
            frmAccess& f = open();
            f.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
            if (f.chkWWWProtect->isChecked() != row.protect)
                QTest::mouseClick(f.chkWWWProtect, Qt::LeftButton, {}, QPoint(5, 5));
            ASSERT_EQ(f.chkWWWProtect->isChecked(), row.protect) << at;
            // Typed only when it differs from the stored password, so an unchanged row leaves the
            // box as the window filled it.
            if (row.typed != row.storedPass) {
                f.txtWWWPass->setFocus();
                f.txtWWWPass->selectAll();
                // After selectAll, Backspace empties the box. Text whose Latin-1 and UTF-8 bytes
                // match, which means plain ASCII, is typed key by key. Any other text is inserted
                // directly.
                if (row.typed.isEmpty())
                    QTest::keyClick(f.txtWWWPass, Qt::Key_Backspace);
                else if (row.typed.toLatin1() == row.typed.toUtf8())
                    QTest::keyClicks(f.txtWWWPass, row.typed);
                else
                    f.txtWWWPass->insert(row.typed);
            }
            ASSERT_EQ(f.txtWWWPass->text(), row.typed) << at;
            QTest::mouseClick(test ? f.cmdTest : f.cmdOK, Qt::LeftButton);

            EXPECT_EQ(f.txtWWWPass->text(), row.typed) << at;
            if (row.accepted) {
                EXPECT_TRUE(dialogs.messageRequests.isEmpty()) << at;
                EXPECT_EQ(stored(u"txtWWWPass"_s), row.typed) << at;
                EXPECT_EQ(f.result(), test ? 0 : int(QDialog::Accepted)) << at;
                continue;
            }
            ASSERT_EQ(dialogs.messageRequests.size(), 1) << at;
            EXPECT_TRUE(dialogs.messageRequests[0].text.contains(u"at least 8 characters"_s))
                << at << dialogs.messageRequests[0].text.toStdString();
            // Still open as the person left it, and nothing stored.
            EXPECT_TRUE(f.isVisible()) << at;
            EXPECT_EQ(f.result(), 0) << at;
            // Both the old password and the old protection setting stay as stored.
            EXPECT_EQ(stored(u"txtWWWPass"_s), row.storedPass) << at;
            EXPECT_EQ(stored(u"chkWWWProtect"_s), row.storedProtect) << at;
            EXPECT_TRUE(addresses.opened.isEmpty()) << at;
        }
    }
}

TEST_F(frmAccessTest, CancelStoresAndSendsNothing)
{
    ChannelListener listener(env, {u"305"_s});
    ASSERT_TRUE(listener.waitUntilListening());
    frmAccess& f = open();
    f.chkAllowWWWRemoteAccess->setChecked(true);
    f.txtWWWPort->setText(u"8092"_s);
    f.cmdCancel->click();
    EXPECT_EQ(f.result(), QDialog::Rejected);
    // hasValue rather than stored(): SetUp deleted the group, so a missing port shows that nothing
    // was written.
    EXPECT_FALSE(RegistryRoutines::forProduct(kGroup).hasValue(u"txtWWWPort"_s));
    // MARK, sent after Cancel, must be the first line heard on 305, which shows that Cancel sent
    // nothing.
    client.udiProc.Channel(305);
    client.udiProc.Send(u"MARK"_s);
    EXPECT_EQ(listener.waitForLines(1), QList<QByteArray>({"305 MARK"}));
}

TEST_F(frmAccessTest, PortBoxTakesOnlyDigitsAndSaysSo)
{
    store(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    frmAccess& f = open();
    f.show();
    f.txtWWWPort->setFocus();
    // Letters, the space and the minus are dropped, so "8a0 -9" leaves "809".
    QTest::keyClicks(f.txtWWWPort, u"8a0 -9"_s);
    EXPECT_EQ(f.txtWWWPort->text(), u"809");
    EXPECT_EQ(BalloonTip::current(), nullptr); // the digit after took it away
    // A refused key on its own raises the tip, and the text stays unchanged.
    QTest::keyClick(f.txtWWWPort, Qt::Key_Minus);
    ASSERT_NE(BalloonTip::current(), nullptr);
    // The tip is passed as an overlay so the saved picture shows it over the window.
    EXPECT_TRUE(
        WidgetShots::save(WidgetShots::grabWithOverlays(&f, {BalloonTip::current()}), u"access.png"_s));
    EXPECT_EQ(f.txtWWWPort->text(), u"809");
    // Backspace is still taken while the tip shows.
    QTest::keyClick(f.txtWWWPort, Qt::Key_Backspace);
    EXPECT_EQ(f.txtWWWPort->text(), u"80");
}

TEST_F(frmAccessTest, RightToLeftPutsThePortBoxLeftOfItsLabel)
{
    ResetTranslation();
    loadTranslation(u"RTL"_s);
    store(u"chkAllowWWWRemoteAccess"_s, u"1"_s);
    frmAccess& f = open();
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    EXPECT_EQ(f.layoutDirection(), Qt::RightToLeft);
    const QRect box = f.txtWWWPort->geometry();
    const QRect label = f.lblOpenPort->geometry();
    // The box's right edge plus kPortGap must equal the label's left edge, which puts the box left
    // of the label with exactly that gap.
    EXPECT_EQ(box.x() + box.width() + frmAccess::kPortGap, label.x());
    EXPECT_EQ(f.chkAllowWWWRemoteAccess->layoutDirection(), Qt::RightToLeft);
    // Under the right-to-left translation, the box's text is aligned right.
    EXPECT_TRUE(f.txtWWWPort->alignment() & Qt::AlignRight);
    EXPECT_TRUE(WidgetShots::save(&f, u"access-rtl.png"_s));
}

} // namespace
