/*
 * Saves two contacts through the real contact editor, one with a picture picked through a scripted
 * file dialog and one marked blocked, then drives the live line with tool commands. A call from
 * the first number must produce a caller-ID event carrying the name typed in the editor and the
 * picture's file name. The blocked number is then offered and rung one step at a time, each step
 * waiting for its event, before the status output is checked. The fixture's registry opens the
 * real editor, so each save runs the same prepare-and-exec path the program uses.
 */
#include "desktop/contacts/frmContact.h"
#include "desktop/contacts/mdlContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "tests/desktop/contacts/ContactWindows.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/e2e/LiveLine.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Builds the ring event text expected after the given ring; for count 2 it reads
// "Tapi_Ring\r\n0\r\n2\r\nFalse".
QString ring(int count)
{
    return u"Tapi_Ring\r\n0\r\n"_s + QString::number(count) + u"\r\nFalse"_s;
}

// Contacts saved through the editor, as a user saves them, then calls into
// the real service.
class ContactEditorEndToEnd : public LiveLine {
protected:
    // Opens the editor for a new contact, lets fill change it, presses OK.
    void saveNewContact(
        const QString& callerName, const QString& callerNumber, std::function<void(frmContact&)> fill)
    {
        // Stays false unless pressing OK hid the form, so a save the editor refused fails the
        // expectation below.
        bool saved = false;
        // The editor is shown with exec, which blocks, so the callback is registered first and
        // runs on the modal as it appears.
        WidgetShots::onNextModal([&](QWidget* window) {
            auto* form = qobject_cast<frmContact*>(window);
            ASSERT_NE(form, nullptr);
            fill(*form);
            QTest::mouseClick(form->cmdOK, Qt::LeftButton);
            saved = !form->isVisible();
        });
        WindowRequest added;
        added.callerName = callerName;
        added.callerNumber = callerNumber;
        // With realEditor set, open prepares a new contact from the caller name and number and
        // runs the editor modally before returning.
        windows.open(QStringLiteral("frmContact"), added);
        EXPECT_TRUE(saved);
    }
    void TearDown() override
    {
        // The editor is deleted before the live line is taken down.
        windows.unloadAll();
        LiveLine::TearDown();
    }
    DesktopState state;
    TestServices services{state};
    ScriptedDialogs& dialogs = services.dialogs;
    // True makes open build and show the real frmContact rather than only record the request.
    ContactWindows windows{state, true};
};

TEST_F(ContactEditorEndToEnd, SavedContactsNameTheCallerAndBlockThePest)
{
    QImage face(8, 8, QImage::Format_RGB32);
    face.fill(Qt::red);
    const QString picture = sink.filePath(u"ann.bmp"_s);
    ASSERT_TRUE(face.save(picture, "BMP"));
    // Queued answer consumed by the file dialog that Image1_Click opens.
    dialogs.fileAnswers << ScriptedDialogs::choose(picture);
    saveNewContact(u"ANN LEE"_s, u"5551234"_s, [](frmContact& form) {
        form.txtContactName->setText(u"Ann Lee (work)"_s);
        form.Image1_Click();
    });
    // An empty caller name; the editor still saves the contact under its number.
    saveNewContact(QString(), u"5550666"_s, [](frmContact& form) {
        form.txtContactName->setText(u"Pest"_s);
        form.chkBlock->setChecked(true);
    });
    // Saving copies the chosen picture into the program folder's Pics directory under its own
    // name.
    EXPECT_TRUE(QFile::exists(env.programFolder() + u"/Pics/ann.bmp"_s));

    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(line({u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"ANN LEE"_s, u"--rings"_s, u"2"_s,
                       u"--fast"_s})
                  .exitCode,
        0);
    ASSERT_TRUE(waitForIdles());
    ASSERT_EQ(callerIds.size(), 1);
    // Caller-ID fields are CRLF-separated: field 0 is the tag, field 4 the contact name, field 5
    // the picture's file name.
    const QStringList cid = callerIds[0].split(u"\r\n"_s);
    EXPECT_EQ(cid.value(0), u"Tapi_CID");
    EXPECT_EQ(cid.value(4), u"Ann Lee (work)");
    EXPECT_EQ(cid.value(5), u"ann.bmp");

    // The blocked contact, ring by ring so the answer is the reaction to the third.
    events.clear();
    ASSERT_EQ(line({u"offer"_s, u"--number"_s, u"5550666"_s, u"--name"_s, u"P. Est"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(u"Tapi_Incomming\r\n0\r\nFalse"_s));
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(ring(1)));
    ASSERT_EQ(line({u"cid"_s}).exitCode, 0);
    // The caller-ID command comes after the first ring, so the second caller-ID record belongs to
    // the blocked contact.
    ASSERT_TRUE(waitUntil([&] { return callerIds.size() == 2; }, 5000));
    EXPECT_EQ(callerIds[1].split(u"\r\n"_s).value(4), u"Pest");
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForEvent(ring(2)));
    ASSERT_EQ(line({u"ring"_s}).exitCode, 0);
    ASSERT_TRUE(waitForIdles(2));
    const ToolRun status = line({u"status"_s});
    // The status text is printed when the expectation fails.
    EXPECT_TRUE(status.out.contains(u"    answer -> 0\n    drop -> 0\n"_s)) << status.out.toStdString();
}

} // namespace
