/*
 * Tests for the contact editor window. Each test fills the editor's widgets, presses OK or Cancel,
 * and then checks the fixed-width contact file, the messages raised, the selected tab, the focus
 * and the picture folder. The fixture's newContact and edit helpers put the editor into its new or
 * edit mode. cmdOK_Click is the single step that validates the entries and writes them. Records
 * are compared field by field through ContactRecord::layout, so widths and offsets come from that
 * table and not from the tests. A derived fixture writes small BMP pictures and scripts the file
 * dialog for the picture tests.
 */
#include "tests/desktop/contacts/ContactEditorFixture.h"

#include "common/ContactFile.h"
#include "common/FixedRecord.h"
#include "common/SharedUtilities.h"
#include "desktop/contacts/ContactPictures.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "tests/desktop/contacts/ContactWindows.h"
#include "tests/support/FullDisk.h"
#include "tests/support/widgets/TestTranslation.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Expected bytes of a field the record leaves unwritten, for example nul(64) is 64 NUL bytes.
QByteArray nul(int width)
{
    return QByteArray(width, '\0');
}

// Pads UTF-8 bytes with blanks up to a width counted in bytes, not characters. For example,
// text("Zo\xc3\xab", 32) is the 4 bytes of the name followed by 28 blanks. Callers keep the text
// no longer than the width.
QByteArray text(const QByteArray& utf8, int width)
{
    return utf8 + QByteArray(width - utf8.size(), ' ');
}

// Finds the field by name in ContactRecord::layout and returns its slice of the raw record. An
// unknown name fails the test and returns an empty array, so the comparison that follows fails
// too.
QByteArray fieldBytes(const QByteArray& record, const char* name)
{
    for (const RecordField<ContactRecord>& field : ContactRecord::layout()) {
        if (qstrcmp(field.name, name) == 0)
            return record.mid(field.offset, field.width);
    }
    ADD_FAILURE() << "no field " << name;
    return {};
}

// Records what the editor tells the windows that show contacts.
class RefreshRecorder : public QObject {
    Q_OBJECT
public:
    // Appends each number carried by contactSaved to saved, in the order the signals arrive.
    explicit RefreshRecorder(StoreSignals& stores)
    {
        connect(&stores, &StoreSignals::contactSaved, this, [this](qint32 n) { saved << n; });
    }
    QList<qint32> saved;
};

// Shared setup for the record tests. The helpers prepare the editor exactly as the two ways of
// opening it do, so cmdOK_Click takes the matching path.
class frmContactRecordTest : public ContactEditorFixture {
protected:
    // A new contact typed into a freshly loaded editor.
    frmContact& newContact(const QString& name, const QString& number = QString())
    {
        frmContact& f = load();
        // NEW makes OK treat the entries as an added contact, so no stored record is replaced.
        f.NewOrEdit = u"NEW"_s;
        f.txtContactName->setText(name);
        f.txtCallerNumber->setText(number);
        return f;
    }
    // The editor opened on a stored contact as PrepareContactEdit fills it.
    frmContact& edit(const QString& name, qint32 n)
    {
        frmContact& f = load();
        // OriginalContact and ContactListIndex tell OK which record is being replaced. The index
        // counts from 1, so Bob in an Anna, Bob file is 2.
        f.NewOrEdit = u"EDIT"_s;
        f.OriginalContact = name;
        f.ContactListIndex = n;
        ContactRecord record;
        // Confirms that the name really sits at record n before the record is loaded into the
        // widgets.
        EXPECT_EQ(GetContactRecordByName(name, record), n);
        f.LoadContact(record);
        return f;
    }

    // Opens the editor as the program's registry does.
    ContactWindows windows{state, true};
};

// Runs once per events option. Every widget is set to a non-default value, and the 27 stored
// fields are then checked byte for byte.
TEST_F(frmContactRecordTest, RecordHoldsEveryFieldAsTheTableSays)
{
    struct Case {
        const char* option; // events option
        QByteArray sound; // field 17
    };
    // SoundFile holds the chosen sound only in specific-events mode. In the other two modes it
    // stays NUL.
    const Case cases[] = {
        {"ptnEventsAsDefault", nul(64)},
        {"ptnNothingEvents", nul(64)},
        {"ptnSpecificEvents", text("b.wav", 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Removing the file makes the new contact record 1, which is the record read back below.
        QFile::remove(ContactFile::path());
        frmContact& f = newContact(u"Zoë"_s, u"555 1234"_s);
        f.txtCallerName->setText(u"Zoë Lee"_s);
        f.chkBlock->setChecked(true);
        f.chkMrakAsErgancy->setChecked(true);
        // The radio button is found by its object name, taken from the case.
        f.findChild<QRadioButton*>(QString::fromLatin1(c.option))->setChecked(true);
        f.chkViewCD->setChecked(true);
        f.cmbCallDisplayStyle->setCurrentIndex(1);
        f.chkPlayIn->setChecked(true);
        f.CmbPlayWhen->setCurrentIndex(f.CmbPlayWhen->findText(u"b.wav"_s));
        // The partial state is stored as SayText "2", as the expected list shows.
        f.chkSayInCall->setCheckState(Qt::PartiallyChecked);
        // Two-byte characters: 65 and more are cut to 64 whole ones in modes 1
        // and 2; mode 3 refuses what it would cut.
        f.txtTTS->setPlainText(QString(c.sound.startsWith('\0') ? 70 : 64, u'é'));
        // Specific actions are stored as ActionsMode "3". The mail box is ticked and the app box
        // is not, so ForwardToMail is "1" and ForwardToApp is "0".
        f.ptnSpecificActions->setChecked(true);
        f.chkSendToMail->setChecked(true);
        f.txtMailTo->setText(u"ann@example.com"_s);
        f.txtAppTo->setText(u"notify-send <CALLER_NAME>"_s);
        // The widget's LF comes back as CR LF in the Notes field, so the stored text is one byte
        // longer per line break.
        f.TabNotes->setPlainText(u"line 1\nline 2"_s);
        // An accepted save raises no message. Any message here means a validation refused the
        // entries.
        f.cmdOK_Click();
        ASSERT_EQ(messages(), QStringList());

        // value_or gives an empty array when record 1 is missing, so the size check fails instead
        // of the reads crashing.
        const QByteArray r
            = RecordFile(ContactFile::path(), ContactRecord::Size).read(1).value_or(QByteArray());
        ASSERT_EQ(r.size(), ContactRecord::Size);
        // SpeechText is 128 bytes in every case. The 70 characters of modes 1 and 2 are cut to 64
        // two-byte characters, and mode 3 is given exactly 64, which fits.
        const QList<std::pair<const char*, QByteArray>> expected = {
            {"ContactName", text("Zo\xc3\xab", 32)},
            {"PictureFile", text("", 64)},
            {"CallerName", text("Zo\xc3\xab Lee", 40)},
            {"CallerNumber", text("555 1234", 40)},
            {"CallHandling", "2"},
            {"AnswerEnabled", nul(1)},
            {"Reserved7", nul(1)},
            {"GreetingFile", nul(64)},
            {"AnswerRings", nul(2)},
            {"AnswerBeep", nul(1)},
            {"EmergencyMark", "1"},
            {"EventsMode",
                QByteArray(c.option == QByteArray("ptnEventsAsDefault") ? "1"
                        : c.option == QByteArray("ptnNothingEvents")    ? "2"
                                                                        : "3")},
            {"ShowLineControl", nul(1)},
            {"ShowCallDetails", "1"},
            {"DisplayStyle", "1"},
            {"PlayCallSound", "1"},
            {"SoundFile", c.sound},
            {"SayText", "2"},
            {"SpeechText", QString(64, u'é').toUtf8()},
            {"ActionsMode", "3"},
            {"ForwardToMail", "1"},
            {"MailAction", "0"},
            {"MailTo", text("ann@example.com", 64)},
            {"ForwardToApp", "0"},
            {"AppAction", "0"},
            {"AppCommand", text("notify-send <CALLER_NAME>", 256)},
            {"Notes", text("line 1\r\nline 2", 1024)},
        };
        // Pins the number of checked fields, so an entry dropped from the list is noticed.
        ASSERT_EQ(expected.size(), 27);
        for (const auto& [name, bytes] : expected)
            EXPECT_EQ(fieldBytes(r, name), bytes) << name;
        // After a save the editor hides itself and clears its entries for the next contact.
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.txtContactName->text(), QString()) << "saved: reset for the next contact";
    }
}

TEST_F(frmContactRecordTest, OkRefusesInOrderWithMessageTabAndFocus)
{
    // NoNumber is stored with an empty number, so the empty-number cases can meet a stored contact
    // without one.
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s),
        contactAsEditorWrites(u"NoNumber"_s, QString()), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
    struct Case {
        const char* why;
        std::function<void(frmContact&)> fill; // on a new contact "Carl", number "300"
        QString message; // empty: accepted
        QString tab;
        const char* focus;
    };
    // Builds a fill step that sets only the contact name.
    const auto name = [](const QString& s) { return [s](frmContact& f) { f.txtContactName->setText(s); }; };
    // Limits are counted in UTF-8 bytes. For example, 16 copies of é are 32 bytes and fit, and one
    // more x makes 33, which is refused. A leading blank still matches Bob, while a different case
    // does not. The notes count each line break as CR LF, so 1022 characters plus a break are 1024
    // bytes and fit. 1023 characters plus a break make 1025, which is refused.
    const Case cases[] = {
        {"empty name", name(QString()), u"#850"_s, u"General"_s, "txtContactName"},
        {"blank-only name", name(u"   "_s), QString(), {}, nullptr},
        {"32 bytes", name(QString(32, u'x')), QString(), {}, nullptr},
        {"33 bytes", name(QString(32, u'x') + u'y'), u"#851"_s, u"General"_s, "txtContactName"},
        {"16 two-byte characters", name(QString(16, u'é')), QString(), {}, nullptr},
        {"one byte over in two-byte characters", name(QString(16, u'é') + u'x'), u"#851"_s, u"General"_s,
            "txtContactName"},
        {"caller name 40", [](frmContact& f) { f.txtCallerName->setText(QString(40, u'n')); }, QString(), {},
            nullptr},
        {"caller name 41", [](frmContact& f) { f.txtCallerName->setText(QString(41, u'n')); }, u"#852"_s,
            u"General"_s, "txtCallerName"},
        {"number 40", [](frmContact& f) { f.txtCallerNumber->setText(QString(40, u'9')); }, QString(), {},
            nullptr},
        {"number 41", [](frmContact& f) { f.txtCallerNumber->setText(QString(41, u'9')); }, u"#853"_s,
            u"General"_s, "txtCallerNumber"},
        {"existing name", name(u"Bob"_s), u"#854"_s, u"General"_s, "txtContactName"},
        {"existing name with a leading blank", name(u" Bob"_s), u"#854"_s, u"General"_s, "txtContactName"},
        {"name in other case", name(u"bob"_s), QString(), {}, nullptr},
        {"existing number", [](frmContact& f) { f.txtCallerNumber->setText(u"200 "_s); }, u"#855"_s,
            u"General"_s, "txtCallerNumber"},
        {"empty number asks first", [](frmContact& f) { f.txtCallerNumber->clear(); }, u"#859"_s,
            u"General"_s, "txtCallerNumber"},
        {"blank-only number asks first", [](frmContact& f) { f.txtCallerNumber->setText(u"  "_s); },
            u"#859"_s, u"General"_s, "txtCallerNumber"},
        {"notes 1024 with CR LF",
            [](frmContact& f) { f.TabNotes->setPlainText(QString(1022, u'n') + u'\n'); }, QString(), {},
            nullptr},
        {"notes 1025 with CR LF",
            [](frmContact& f) { f.TabNotes->setPlainText(QString(1023, u'n') + u'\n'); }, u"#857"_s,
            u"Notes"_s, "TabNotes"},
        {"sound name over 64 in mode 3",
            [](frmContact& f) {
                // The length limits on events apply only in specific mode, so each refused case
                // selects it first.
                f.ptnSpecificEvents->setChecked(true);
                f.chkPlayIn->setChecked(true);
                // 62 characters plus ".wav" give a 66-byte name, two bytes over the 64-byte
                // SoundFile field.
                f.CmbPlayWhen->addItem(QString(62, u's') + u".wav"_s);
                f.CmbPlayWhen->setCurrentIndex(f.CmbPlayWhen->count() - 1);
            },
            u"#847"_s, u"Events"_s, "CmbPlayWhen"},
        {"speech over 128 in mode 3",
            [](frmContact& f) {
                f.ptnSpecificEvents->setChecked(true);
                f.chkSayInCall->setChecked(true);
                // 129 single-byte characters, one byte over the limit checked in mode 3.
                f.txtTTS->setPlainText(QString(129, u't'));
            },
            u"#848"_s, u"Events"_s, "txtTTS"},
        {"speech over 128 in mode 1 is cut",
            [](frmContact& f) { f.txtTTS->setPlainText(QString(129, u't')); }, QString(), {}, nullptr},
        {"mail over 64 in mode 3",
            [](frmContact& f) {
                f.ptnSpecificActions->setChecked(true);
                f.chkSendToMail->setChecked(true);
                // 60 characters plus "@x.org" make 66 bytes against the 64-byte MailTo field.
                f.txtMailTo->setText(QString(60, u'm') + u"@x.org"_s);
            },
            u"#849"_s, u"Actions"_s, "txtMailTo"},
        {"command over 256 in mode 3",
            [](frmContact& f) {
                f.ptnSpecificActions->setChecked(true);
                f.chkApp->setChecked(true);
                // 257 bytes against the 256-byte AppCommand field. The next case shows that mode 2
                // cuts the same text instead of refusing it.
                f.txtAppTo->setText(QString(257, u'c'));
            },
            u"#858"_s, u"Actions"_s, "txtAppTo"},
        {"command over 256 in mode 2 is cut",
            [](frmContact& f) {
                f.ptnNothingActions->setChecked(true);
                f.txtAppTo->setText(QString(257, u'c'));
            },
            QString(), {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // The file is rewritten for each case because every accepted case adds a fourth record.
        writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s),
            contactAsEditorWrites(u"NoNumber"_s, QString()), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
        dialogs.messageRequests.clear();
        frmContact& f = newContact(u"Carl"_s, u"300"_s);
        // Shown so that visibility after OK and the focused widget mean something.
        f.show();
        c.fill(f);
        f.cmdOK_Click();
        // Accepted: the new contact is appended and the editor closes.
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages(), QStringList());
            EXPECT_EQ(stored().size(), 4);
            EXPECT_FALSE(f.isVisible());
            continue;
        }
        // Refused: exactly one message, the tab holding the field is selected, the field gets
        // focus, the editor stays open and the file keeps its three records.
        EXPECT_EQ(messages(), QStringList{c.message});
        EXPECT_EQ(f.TabControl1->SelectedKey(), c.tab);
        ASSERT_NE(f.focusWidget(), nullptr);
        EXPECT_EQ(f.focusWidget()->objectName(), QString::fromLatin1(c.focus));
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(stored().size(), 3);
    }
}

TEST_F(frmContactRecordTest, NumberClashNamesTheFirstOwner)
{
    // Two stored contacts have no number, so the message has to choose which owner to name.
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s),
        contactAsEditorWrites(u"NoNumber"_s, QString()), contactAsEditorWrites(u"Other"_s, QString())});
    dialogs.messageRequests.clear();
    // Saved without a number only when the user says so at the question.
    dialogs.messageAnswers = {6};
    // #859 asks first. The scripted answer lets the empty number go on to the clash check, which
    // then raises #855.
    newContact(u"Carl"_s, QString()).cmdOK_Click();
    EXPECT_EQ(messages(), (QStringList{u"#859"_s, u"#855"_s})) << "the translation's line has no <%S>";
    EXPECT_TRUE(dialogs.messageRequests[0].yesNo);
    // With the placeholder in the text, the first contact without a number is named.
    QFile file(home() + u"/Trans/Test.txt"_s);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray all = file.readAll();
    // Replaces the translation line whose text is the key #855 with one that carries the <%S>
    // placeholder.
    all.replace("\r\n#855\r\n", "\r\nTaken by <%S>.\r\n");
    // Truncates the file before writing, so no bytes of the longer old content remain after the
    // shorter text.
    file.resize(0);
    file.write(all);
    file.close();
    ASSERT_EQ(LoadTranslation(file.fileName()), 0);
    dialogs.messageRequests.clear();
    dialogs.messageAnswers = {6};
    newContact(u"Carl"_s, QString()).cmdOK_Click();
    // NoNumber comes before Other in the file, so the first contact without a number fills <%S>.
    EXPECT_EQ(messages(), (QStringList{u"#859"_s, u"Taken by NoNumber."_s}));
}

TEST_F(frmContactRecordTest, EditingKeepsOwnNameAndNumberButNotWithAddedBlanks)
{
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
    struct Case {
        const char* why;
        QString name;
        QString number;
        QString message;
    };
    // The contact's own name and number do not clash with themselves, but with a trailing blank
    // the name is refused as taken. A number with a trailing blank is reported as a clash with Bob
    // himself.
    const Case cases[] = {
        {"unchanged", u"Bob"_s, u"200"_s, QString()},
        {"trailing blank on the name", u"Bob "_s, u"200"_s, u"#854"_s},
        {"trailing blank on the number names the contact itself", u"Bob"_s, u"200 "_s, u"#855"_s},
        {"another's name", u"Anna"_s, u"200"_s, u"#854"_s},
        {"a new name and number", u"Robert"_s, u"201"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Restored for each case, so an accepted rename does not carry over into the next case.
        writeContactFile(
            {contactAsEditorWrites(u"Anna"_s, u"100"_s), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
        dialogs.messageRequests.clear();
        // Bob is record 2 of the two written above.
        frmContact& f = edit(u"Bob"_s, 2);
        f.txtContactName->setText(c.name);
        f.txtCallerNumber->setText(c.number);
        f.cmdOK_Click();
        if (c.message.isEmpty()) {
            EXPECT_EQ(messages(), QStringList());
            ASSERT_EQ(stored().size(), 2);
            // An accepted edit replaces record 2 in place and leaves Anna's record 1 untouched.
            EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].ContactName), c.name);
            EXPECT_EQ(FixedRecord::trimBlanks(stored()[0].ContactName), u"Anna");
        } else {
            EXPECT_EQ(messages(), QStringList{c.message});
            // A refused edit leaves the stored Bob as he was.
            EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].ContactName), u"Bob");
        }
    }
}

TEST_F(frmContactRecordTest, EditNeverWritesOverAnotherContact)
{
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s), contactAsEditorWrites(u"Bob"_s, u"200"_s),
        contactAsEditorWrites(u"Cleo"_s, u"300"_s)});
    frmContact& f = edit(u"Bob"_s, 2);
    f.show();
    f.txtCallerName->setText(u"Robert"_s);
    // Meanwhile the contact list deleted Anna: record 2 is Cleo now.
    ASSERT_TRUE(DeleteContactRecord(1));
    f.cmdOK_Click();
    ASSERT_EQ(messages().size(), 1);
    // Only the key is checked, because the message may carry more text after it.
    EXPECT_TRUE(messages().constFirst().startsWith(u"#845"));
    EXPECT_TRUE(f.isVisible()) << "the entries stay for the user";
    ASSERT_EQ(stored().size(), 2);
    // Neither remaining record changed, byte for byte.
    EXPECT_EQ(stored()[0].toBytes(), contactAsEditorWrites(u"Bob"_s, u"200"_s).toBytes());
    EXPECT_EQ(stored()[1].toBytes(), contactAsEditorWrites(u"Cleo"_s, u"300"_s).toBytes());
}

TEST_F(frmContactRecordTest, UnwritableContactFileKeepsTheWindowOpen)
{
    // A plain file where the Data folder should be: nothing can be written.
    QFile blocker(home() + u"/Data"_s);
    // An empty plain file named Data stops the Data folder from being created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    frmContact& f = newContact(u"Carl"_s, u"300"_s);
    f.show();
    f.cmdOK_Click();
    ASSERT_EQ(messages().size(), 1);
    // The message starts with the key and the reason, so the user learns which step failed.
    EXPECT_TRUE(messages().constFirst().startsWith(u"#844: cannot create the folder"_s))
        << messages().constFirst().toStdString();
    EXPECT_TRUE(f.isVisible());
    // The entries are kept, so the user can press OK again once the folder can be made.
    EXPECT_EQ(f.txtContactName->text(), u"Carl");
}

// An edit saved on a full disk: the message says why, the contact file
// stays as it was and the entries stay for the user.
TEST_F(frmContactRecordTest, AnEditSavedOnAFullDiskKeepsTheFileAndSaysWhy)
{
    // The folder must exist before the FullDisk helper is set up on it.
    ASSERT_TRUE(QDir(home()).mkpath(u"Data"_s));
    FullDisk disk(home() + u"/Data"_s, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
    // A missing file reads as "missing", so losing the file also shows up as a change from the
    // bytes taken earlier.
    const auto contactBytes = [] {
        QFile file(ContactFile::path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
    };
    const QByteArray before = contactBytes();
    frmContact& f = edit(u"Bob"_s, 2);
    f.show();
    f.txtCallerName->setText(u"Robert"_s);
    // The disk is filled only after the edit is loaded, so only the save meets the full disk.
    ASSERT_TRUE(disk.fill());
    f.cmdOK_Click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().constFirst().startsWith(u"#844: "_s));
    // The system's error text is carried into the message.
    EXPECT_TRUE(messages().constFirst().contains(u"No space left on device"_s))
        << messages().constFirst().toStdString();
    // The failed write leaves the contact file exactly as it was before the edit.
    EXPECT_EQ(contactBytes(), before);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(frmContactRecordTest, WhenCallerIdIsSetForOwnReactionsOnly)
{
    for (const char* option : {"ptnEventsAsDefault", "ptnNothingEvents", "ptnSpecificEvents"}) {
        SCOPED_TRACE(option);
        QFile::remove(ContactFile::path());
        // Each round resets the setting to "0", so every round starts from the same value.
        RegistryRoutines events = settings(u"Events\\TabInCommingCall"_s);
        ASSERT_TRUE(events.setString(u"chkWhenCallerID"_s, u"0"_s));
        frmContact& f = newContact(u"Carl"_s, u"300"_s);
        f.findChild<QRadioButton*>(QString::fromLatin1(option))->setChecked(true);
        f.cmdOK_Click();
        // Only own reactions, meaning nothing or specific events, set the option to "1". The
        // as-default option leaves it at "0".
        EXPECT_EQ(events.getString(u"chkWhenCallerID"_s),
            qstrcmp(option, "ptnEventsAsDefault") == 0 ? u"0"_s : u"1"_s);
    }
}

TEST_F(frmContactRecordTest, SavingRefreshesTheLoadedListAndCallDetails)
{
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s), contactAsEditorWrites(u"Bob"_s, u"200"_s)});
    // Saved before the recorder exists, so its signal is not in the list.
    newContact(u"Carl"_s, u"300"_s).cmdOK_Click(); // before anything listens
    RefreshRecorder windows(state.stores);
    newContact(u"Dora"_s, u"400"_s).cmdOK_Click();
    edit(u"Bob"_s, 2).cmdOK_Click();
    // The new contact Dora reports 0, and the edited Bob reports his record number 2.
    EXPECT_EQ(windows.saved, (QList<qint32>{0, 2}));
}

TEST_F(frmContactRecordTest, ResetAfterACancelledEditShowsTheStoredDefaults)
{
    // The stored defaults differ from the record's values, so the test can tell after Cancel which
    // of the two the editor shows.
    RegistryRoutines events = settings(u"Events\\TabInCommingCall"_s);
    ASSERT_TRUE(events.setString(u"chkICViewCD"_s, u"1"_s));
    ASSERT_TRUE(events.setString(u"cmbCallDisplayStyleIncomming"_s, u"1"_s));
    ASSERT_TRUE(events.setString(u"chkPlayInCall"_s, u"1"_s));
    ASSERT_TRUE(events.setString(u"CmbPlayWhenCall"_s, u"b.wav"_s));
    ASSERT_TRUE(events.setString(u"IC_txtTTS"_s, u"Call from <CALLER_NAME>"_s));
    ASSERT_TRUE(settings(u"Forward\\Mail"_s).setString(u"txtMailTo"_s, u"ann@example.com"_s));
    ASSERT_TRUE(settings(u"Forward\\App"_s).setString(u"chkApp"_s, u"1"_s));
    // Each changed field differs from both the editor's writing and the stored defaults.
    ContactRecord own = contactAsEditorWrites(u"Bob"_s, u"200"_s);
    own.CallHandling = u"2"_s;
    own.EventsMode = u"3"_s;
    own.SoundFile = u"a.wav"_s;
    own.ShowCallDetails = u"0"_s;
    own.SpeechText = u"Bob again"_s;
    own.MailTo = u"bob@example.com"_s;
    own.ForwardToApp = u"0"_s;
    own.Notes = u"secret"_s;
    writeContactFile({own});

    frmContact& f = edit(u"Bob"_s, 1);
    // Loading shows the record's own values. CallHandling "2" ticks chkBlock, and the window title
    // is the contact name.
    EXPECT_TRUE(f.ptnSpecificEvents->isChecked());
    EXPECT_EQ(f.CmbPlayWhen->currentText(), u"a.wav");
    EXPECT_TRUE(f.chkBlock->isChecked());
    EXPECT_EQ(f.windowTitle(), u"Bob");
    f.show();
    // Cancel hides the editor and resets every entry.
    f.cmdCancel_Click();
    EXPECT_FALSE(f.isVisible());
    // After the reset, the events, display, sound, speech, mail and app widgets show the stored
    // defaults, not the cancelled record's values. The name and notes are empty, the index is 0
    // and the General tab is selected.
    EXPECT_EQ(f.txtContactName->text(), QString());
    EXPECT_FALSE(f.chkBlock->isChecked());
    EXPECT_TRUE(f.ptnEventsAsDefault->isChecked());
    EXPECT_EQ(f.chkViewCD->checkState(), Qt::Checked);
    EXPECT_EQ(f.cmbCallDisplayStyle->currentIndex(), 1);
    EXPECT_EQ(f.CmbPlayWhen->currentText(), u"b.wav");
    EXPECT_EQ(f.txtTTS->toPlainText(), u"Call from <CALLER_NAME>");
    EXPECT_EQ(f.txtMailTo->text(), u"ann@example.com");
    EXPECT_EQ(f.chkApp->checkState(), Qt::Checked);
    EXPECT_EQ(f.TabNotes->toPlainText(), QString());
    EXPECT_EQ(f.ContactListIndex, 0);
    EXPECT_EQ(f.TabControl1->SelectedKey(), u"General");
}

TEST_F(frmContactRecordTest, OpeningANameNoRecordBearsSaysSoAndShowsNoEditor)
{
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s)});
    bool shown = false;
    // Runs once the event loop turns. If an editor did appear, this records it and cancels it, so
    // the test cannot stay blocked in a modal window.
    QTimer::singleShot(0, [&] {
        if (frmContact* f = windows.editor; f && f->isVisible()) {
            shown = true;
            f->cmdCancel_Click();
        }
    });
    WindowRequest edit;
    edit.contactName = u"Bob"_s;
    // Record 1 holds Anna, not the requested Bob, so the name and the record disagree.
    edit.contactRecord = 1;
    windows.open(u"frmContact"_s, edit);
    EXPECT_FALSE(shown);
    EXPECT_EQ(messages(), QStringList{u"#846"_s});
    // Anna's record is left as it was.
    EXPECT_EQ(stored()[0].toBytes(), contactAsEditorWrites(u"Anna"_s, u"100"_s).toBytes());
}

TEST_F(frmContactRecordTest, OpenForEditAndNewShowTheEditorModally)
{
    writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s)});
    QString seen;
    // Runs while the next modal window is open. It records what the editor shows and then presses
    // OK the way a user would.
    WidgetShots::onNextModal([&](QWidget* w) {
        auto* f = qobject_cast<frmContact*>(w);
        ASSERT_NE(f, nullptr);
        seen = f->txtCallerName->text() + u'|' + f->NewOrEdit;
        f->txtCallerName->setText(u"Ann Lee"_s);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
    });
    WindowRequest edit;
    edit.contactName = u"Anna"_s;
    edit.contactRecord = 1;
    // The caller's texts are not used: the editor shows the stored ones.
    edit.callerName = u"ignored"_s;
    edit.callerNumber = u"ignored"_s;
    windows.open(u"frmContact"_s, edit);
    // The stored caller name appears instead of the request's "ignored", and the editor is in EDIT
    // mode.
    EXPECT_EQ(seen, u"CALLER Anna|EDIT");
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[0].CallerName), u"Ann Lee");

    WidgetShots::onNextModal([&](QWidget* w) {
        auto* f = qobject_cast<frmContact*>(w);
        ASSERT_NE(f, nullptr);
        seen
            = f->txtCallerName->text() + u'|' + f->txtCallerNumber->text() + u'|' + f->txtContactName->text();
        f->txtContactName->setText(u"Eve"_s);
        QTest::mouseClick(f->cmdOK, Qt::LeftButton);
    });
    // A request without a contact name opens the editor for a new contact. The caller texts are
    // filled in and the contact name is left empty.
    WindowRequest added;
    added.callerName = u"Eve Caller"_s;
    added.callerNumber = u"555"_s;
    windows.open(u"frmContact"_s, added);
    EXPECT_EQ(seen, u"Eve Caller|555|");
    ASSERT_EQ(stored().size(), 2);
    // The new contact is appended as record 2 with the requested number.
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].CallerNumber), u"555");

    // With bExiting set, closing the editor window unloads it, so windows.editor becomes null. The
    // flag is cleared afterwards for the rest of the fixture.
    state.bExiting = true;
    windows.editorWindow().close();
    EXPECT_TRUE(waitUntil([&] { return windows.editor == nullptr; })) << "unloaded once the program exits";
    state.bExiting = false;
}

class frmContactPictureTest : public frmContactRecordTest {
protected:
    // Writes an 8 by 8 BMP in a single colour, creating the folder if needed, and returns the
    // picture's full path.
    QString picture(const QString& folder, const QString& name, QColor colour)
    {
        QDir().mkpath(folder);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = folder + u'/' + name;
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
    // Reads the top-left pixel of a picture in the contacts' picture folder.
    // ContactPictures::folder() is joined to the name directly, with no separator added.
    QColor storedColour(const QString& name) const
    {
        return QImage(ContactPictures::folder() + name).pixelColor(0, 0);
    }
    void choose(frmContact& f, const QString& path)
    {
        // Queues the path as the file dialog's answer, then clicks the picture as the user would.
        dialogs.fileAnswers << ScriptedDialogs::choose(path);
        f.Image1_Click();
    }
};

TEST_F(frmContactPictureTest, ChosenPictureIsCopiedPrivatelyWhenTheContactIsSaved)
{
    frmContact& f = newContact(u"Carl"_s, u"300"_s);
    choose(f, picture(home() + u"/elsewhere"_s, u"Carl.BMP"_s, Qt::red));
    // One dialog request, with its title and a single filter that lists each extension in both
    // cases.
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests[0].title, u"Add Contact Picture");
    EXPECT_TRUE(dialogs.fileRequests[0].nameFilters.value(0).contains(u"*.bmp"));
    EXPECT_TRUE(dialogs.fileRequests[0].nameFilters.value(0).contains(u"*.BMP"));
    // PNG pictures are offered, and the kind is named once.
    const QString filter = dialogs.fileRequests[0].nameFilters.value(0);
    EXPECT_EQ(dialogs.fileRequests[0].nameFilters.size(), 1);
    EXPECT_TRUE(filter.startsWith(u"Picture Files (*.PNG "_s)) << filter.toStdString();
    EXPECT_TRUE(filter.contains(u" *.png"_s)) << filter.toStdString();
    EXPECT_EQ(filter.count(u'('), 1) << filter.toStdString();
    // Only the file name is kept, and the chosen picture is shown at once.
    EXPECT_EQ(f.PicFileName, u"Carl.BMP");
    EXPECT_FALSE(f.Image1->pixmap().isNull());
    EXPECT_FALSE(QFileInfo::exists(ContactPictures::folder())) << "nothing is copied before OK";
    f.cmdOK_Click();
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[0].PictureFile), u"Carl.BMP");
    EXPECT_EQ(storedColour(u"Carl.BMP"_s), QColor(Qt::red));
    // The 0x0777 mask keeps the user, group and other flags and drops the owner ones. Only user
    // read and write may remain.
    EXPECT_EQ(QFileInfo(ContactPictures::folder() + u"Carl.BMP"_s).permissions() & 0x0777,
        QFileDevice::ReadUser | QFileDevice::WriteUser)
        << "0600";
    EXPECT_EQ(QFileInfo(ContactPictures::folder()).permissions() & 0x0777,
        QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser)
        << "0700";

    // Cancelling the dialog changes nothing.
    frmContact& g = edit(u"Carl"_s, 1);
    // No answer is queued this time, so the dialog is cancelled and the current picture stays.
    g.Image1_Click();
    EXPECT_EQ(g.PicFileName, u"Carl.BMP");
}

TEST_F(frmContactPictureTest, StoredPicturesAreNeverOverwritten)
{
    const QString pics = ContactPictures::folder();
    picture(pics, u"face.bmp"_s, Qt::red);
    ContactRecord anna = contactAsEditorWrites(u"Anna"_s, u"100"_s);
    anna.PictureFile = u"face.bmp"_s;
    ContactRecord bob = contactAsEditorWrites(u"Bob"_s, u"200"_s);
    bob.PictureFile = u"bob.bmp"_s;
    picture(pics, u"bob.bmp"_s, Qt::blue);
    writeContactFile({anna, bob});
    // The picture folder's listing, kept to show later that a cancelled edit adds nothing to it.
    const QStringList before = QDir(pics).entryList(QDir::Files);

    // The contact's own current name, from another folder, and another
    // contact's: a cancelled edit leaves Pics/ as it was.
    frmContact& f = edit(u"Bob"_s, 2);
    // The name is already used in Pics/ by the contact's own current picture, so the copy is given
    // a -1 suffix before the extension.
    choose(f, picture(home() + u"/new"_s, u"bob.bmp"_s, Qt::yellow));
    EXPECT_EQ(f.PicFileName, u"bob-1.bmp");
    choose(f, picture(home() + u"/new"_s, u"face.bmp"_s, Qt::green));
    EXPECT_EQ(f.PicFileName, u"face-1.bmp");
    // Nothing was copied before OK, so cancelling leaves the folder and Bob's stored picture as
    // they were.
    f.cmdCancel_Click();
    EXPECT_EQ(QDir(pics).entryList(QDir::Files), before);
    EXPECT_EQ(storedColour(u"bob.bmp"_s), QColor(Qt::blue));
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].PictureFile), u"bob.bmp");

    // Saved: under a new name, the others' pictures kept.
    frmContact& g = edit(u"Bob"_s, 2);
    // The green face.bmp is chosen again. Saving copies it as face-1.bmp, and Anna's red face.bmp
    // is kept.
    choose(g, home() + u"/new/face.bmp"_s);
    g.cmdOK_Click();
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].PictureFile), u"face-1.bmp");
    EXPECT_EQ(storedColour(u"face.bmp"_s), QColor(Qt::red));
    EXPECT_EQ(storedColour(u"face-1.bmp"_s), QColor(Qt::green));
    EXPECT_EQ(storedColour(u"bob.bmp"_s), QColor(Qt::blue));

    // The stored file itself is taken as it is.
    frmContact& h = edit(u"Bob"_s, 2);
    // A file that is already in the picture folder keeps its name and is not copied, so the folder
    // still holds face, face-1 and bob.
    choose(h, pics + u"face.bmp"_s);
    EXPECT_EQ(h.PicFileName, u"face.bmp");
    h.cmdOK_Click();
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].PictureFile), u"face.bmp");
    EXPECT_EQ(QDir(pics).entryList(QDir::Files).size(), 3);

    // A name too long for the record is stored under one that fits.
    frmContact& k = edit(u"Bob"_s, 2);
    // 70 copies of é are 140 bytes, far over the 64-byte field. The stored name is shortened to
    // fit and still ends in -1.bmp.
    const QString longName = QString(70, u'é') + u".bmp"_s;
    choose(k, picture(home() + u"/new"_s, longName, Qt::cyan));
    const QString fitted = k.PicFileName;
    EXPECT_LE(fitted.toUtf8().size(), 64);
    EXPECT_TRUE(fitted.endsWith(u"-1.bmp"));
    k.cmdOK_Click();
    EXPECT_EQ(FixedRecord::trimBlanks(stored()[1].PictureFile), fitted);
    EXPECT_EQ(storedColour(fitted), QColor(Qt::cyan));
}

TEST_F(frmContactPictureTest, APictureThatCannotBeStoredKeepsTheWindowOpen)
{
    frmContact& f = newContact(u"Dora"_s, u"400"_s);
    const QString chosen = picture(home() + u"/elsewhere"_s, u"dora.bmp"_s, Qt::red);
    choose(f, chosen);
    // Pics/ cannot be made: a file stands in its place.
    QFile blocker(home() + u"/Pics"_s);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    f.show();
    // The picture is stored before the record. Its failure leaves the window open, the entries
    // kept and the contact file empty.
    f.cmdOK_Click();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.txtContactName->text(), u"Dora");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(u"The picture could not be stored"_s))
        << messages()[0].toStdString();
    EXPECT_TRUE(stored().isEmpty());

    // With the blocker gone, the same choice is saved on the next OK under its own name.
    ASSERT_TRUE(blocker.remove());
    f.cmdOK_Click();
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(FixedRecord::trimBlanks(stored().value(0).PictureFile), u"dora.bmp");
    EXPECT_EQ(storedColour(u"dora.bmp"_s), QColor(Qt::red));
}

TEST_F(frmContactPictureTest, RemoveBlanksTheFieldAndKeepsTheFile)
{
    ContactRecord anna = contactAsEditorWrites(u"Anna"_s, u"100"_s);
    anna.PictureFile = u"anna.bmp"_s;
    picture(ContactPictures::folder(), u"anna.bmp"_s, Qt::red);
    writeContactFile({anna});
    frmContact& f = edit(u"Anna"_s, 1);
    EXPECT_FALSE(f.Image1->pixmap().isNull());
    // Remove clears the shown picture. OK then blanks the field without deleting the stored file.
    f.cmdRemove_Click();
    EXPECT_TRUE(f.Image1->pixmap().isNull());
    f.cmdOK_Click();
    const QByteArray r = stored()[0].toBytes();
    // The emptied field is written as 64 blanks, not NUL bytes.
    EXPECT_EQ(fieldBytes(r, "PictureFile"), QByteArray(64, ' '));
    EXPECT_TRUE(QFile::exists(ContactPictures::folder() + u"anna.bmp"_s));
}

} // namespace

#include "frmContactRecordTest.moc"
