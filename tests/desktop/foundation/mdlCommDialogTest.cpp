/*
 * Tests CommonDialogs, which shows open, save and colour dialogs through a provider. Most tests
 * pass a ScriptedDialogs that records each request and replays queued answers. They check what
 * reaches the dialog and what is kept for the next call: start name, flags, filter index, custom
 * colours and the rectangle to centre on. Two tests use the fixture's CommonDialogs over Qt's own
 * dialogs and drive the real modal windows through WidgetShots::onNextModal. A shown owner window
 * gives the dialogs a frame to centre on.
 */
#include "desktop/foundation/mdlCommDialog.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/widgets/WidgetShots.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class mdlCommDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The same rectangle serves as the owner area in the centring cases below.
        owner.setGeometry(100, 50, 600, 400);
        owner.show();
        // Waiting for exposure gives the owner a real frame geometry before any dialog centres on
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    QWidget owner;
    // Qt's own dialogs, for the tests that drive them.
    QtDialogProvider qt;
    // Declared after qt, so qt already exists when real is built from it and is destroyed after
    // real.
    CommonDialogs real{qt};
};

TEST_F(mdlCommDialogTest, CentredPositionRoundsHalvesToEven)
{
    // The position is the area's corner plus half the size difference, halves rounded to even:
    // (1024 - 400) / 2 = 312, 100 + (600 - 400) / 2 = 200, 311.5 and 233.5 become 312 and 234,
    // 310.5 and 234.5 become 310 and 234.
    const struct {
        QRect dialog;
        QRect area;
        QPoint expected;
    } cases[] = {
        {QRect(0, 0, 400, 300), QRect(0, 0, 1024, 768), QPoint(312, 234)}, // on the screen
        {QRect(0, 0, 400, 300), QRect(100, 50, 600, 400), QPoint(200, 100)}, // on an owner
        {QRect(0, 0, 401, 301), QRect(0, 0, 1024, 768), QPoint(312, 234)}, // 311.5 and 233.5
        {QRect(0, 0, 403, 299), QRect(0, 0, 1024, 768), QPoint(310, 234)}, // 310.5 and 234.5
        {QRect(0, 0, 800, 600), QRect(100, 50, 600, 400), QPoint(0, -50)}, // larger than its owner
    };
    // A dialog larger than its area is not clamped: 100 + (600 - 800) / 2 gives 0 and 50 + (400 -
    // 600) / 2 gives -50.
    for (const auto& c : cases)
        EXPECT_EQ(CenteredDialogPosition(c.dialog, c.area), c.expected) << c.dialog.width();
}

TEST_F(mdlCommDialogTest, OpenGivesFolderAndNameAndTheNextOpenStartsWithIt)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    // The chosen path is split into a folder that keeps its trailing slash and the bare file name.
    dialogs.fileAnswers << ScriptedDialogs::choose(u"/srv/Pics/a.jpg"_s);
    common.g_OpenFileName().lpstrTitle = u"Picture"_s;
    // ShowOpenDialog replaces these flags with OpenFileFlags::OpenDialog, as checked below.
    common.g_OpenFileName().Flags = 0x200; // several files: never for an Open
    const SelectedFiles chosen = common.ShowOpenDialog(&owner, kCenterOnOwner);
    EXPECT_EQ(chosen.Path, u"/srv/Pics/");
    EXPECT_EQ(chosen.Files, QStringList{u"a.jpg"_s});
    EXPECT_EQ(chosen.Count, 1);
    EXPECT_FALSE(chosen.Cancelled);
    EXPECT_EQ(common.g_OpenFileName().Flags, OpenFileFlags::OpenDialog);

    // No answer is queued for this call; only its request matters, which starts at the file chosen
    // the first time.
    common.ShowOpenDialog(&owner, kCenterOnOwner);
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    EXPECT_EQ(dialogs.fileRequests[0].kind, FileDialogRequest::Open);
    EXPECT_EQ(dialogs.fileRequests[0].title, u"Picture");
    // The first request's start name holds nothing but blanks.
    EXPECT_EQ(dialogs.fileRequests[0].startName.trimmed(), QString());
    EXPECT_EQ(dialogs.fileRequests[1].startName, u"/srv/Pics/a.jpg");
}

TEST_F(mdlCommDialogTest, CancelledDialogsGiveTheCancelledResult)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    // With nothing queued each scripted dialog is cancelled, and both file dialogs give no path,
    // no names and a count of 0.
    for (const SelectedFiles& files : {common.ShowOpenDialog(&owner, kCenterOnOwner),
             common.ShowSaveDialog(&owner, u"calls.txt"_s, kCenterOnOwner)}) {
        EXPECT_EQ(files.Count, 0);
        EXPECT_TRUE(files.Files.isEmpty());
        EXPECT_EQ(files.Path, QString());
        EXPECT_TRUE(files.Cancelled);
    }
    const ColorChoice colour = common.ShowColorDialog(&owner, kCenterOnScreen);
    // A cancelled colour choice reports -1.
    EXPECT_EQ(colour.Color, -1);
    EXPECT_TRUE(colour.Cancelled);
}

TEST_F(mdlCommDialogTest, FiltersReachTheDialogAndTheChosenOneIsOfferedAgain)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    common.g_OpenFileName().lpstrFilter = {{u"Pictures"_s, u"*.jpg;*.bmp"_s}, {u"wav (*.wav)"_s, u"*.wav"_s}};
    // The answer picks the second filter, with filter indexes counted from 1.
    dialogs.fileAnswers << ScriptedDialogs::choose(u"/tmp/x.wav"_s, 2);
    common.ShowOpenDialog(&owner, kCenterOnOwner);
    common.ShowOpenDialog(&owner, kCenterOnOwner);
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    // Semicolon-separated patterns follow the description in brackets, separated by spaces, while
    // a description that already shows its pattern passes unchanged.
    EXPECT_EQ(
        dialogs.fileRequests[0].nameFilters, (QStringList{u"Pictures (*.jpg *.bmp)"_s, u"wav (*.wav)"_s}));
    EXPECT_EQ(dialogs.fileRequests[0].filterIndex, 1);
    // The first dialog offers filter 1, and the second offers the one chosen before.
    EXPECT_EQ(dialogs.fileRequests[1].filterIndex, 2);
}

TEST_F(mdlCommDialogTest, NameFiltersFromDescriptionAndPatternPairs)
{
    const struct {
        FileFilter filter;
        QString name;
    } cases[] = {
        {{u"wav (*.wav)"_s, u"*.wav"_s}, u"wav (*.wav)"_s},
        {{u"Text files"_s, u"*.txt"_s}, u"Text files (*.txt)"_s},
        {{u"Pictures"_s, u"*.jpg;*.gif;"_s}, u"Pictures (*.jpg *.gif)"_s},
        {{u"All"_s, QString()}, u"All"_s},
        {{QString(), u"*.log"_s}, u"*.log"_s},
    };
    // A trailing semicolon adds no empty pattern, an empty pattern leaves the bare description and
    // an empty description leaves the bare pattern.
    for (const auto& c : cases)
        EXPECT_EQ(NameFiltersFor({c.filter}), QStringList{c.name}) << c.filter.description.toStdString();
}

TEST_F(mdlCommDialogTest, SaveProposesTheNameAndAsksBeforeReplacingUnlessTheCallerSaysOtherwise)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    dialogs.fileAnswers << ScriptedDialogs::choose(u"/home/u/out/calls.txt"_s);
    // With flags 0 the save switches to OpenFileFlags::SaveDialogDefault and asks before
    // replacing.
    common.g_OpenFileName().Flags = 0;
    const SelectedFiles chosen = common.ShowSaveDialog(&owner, u"calls.txt"_s, kCenterOnOwner);
    EXPECT_EQ(chosen.Path, u"/home/u/out/");
    EXPECT_EQ(chosen.Files, QStringList{u"calls.txt"_s});
    EXPECT_EQ(common.g_OpenFileName().Flags, OpenFileFlags::SaveDialogDefault);

    // Nonzero flags stay as the caller set them, and with these the second dialog does not ask
    // before replacing.
    common.g_OpenFileName().Flags = 0x28000C; // the caller's own flags, without the question
    common.ShowSaveDialog(&owner, u"journal.txt"_s, kCenterOnOwner);
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    EXPECT_EQ(dialogs.fileRequests[0].kind, FileDialogRequest::Save);
    EXPECT_EQ(dialogs.fileRequests[0].startName, u"calls.txt");
    EXPECT_TRUE(dialogs.fileRequests[0].confirmOverwrite);
    EXPECT_EQ(dialogs.fileRequests[1].startName, u"journal.txt");
    EXPECT_FALSE(dialogs.fileRequests[1].confirmOverwrite);
    EXPECT_EQ(common.g_OpenFileName().Flags, 0x28000C);
}

TEST_F(mdlCommDialogTest, CustomColoursAreSeededKeptAndEveryDialogStartsWhite)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    // The answer sets custom colour 0 and greys the rest; the second request must receive this set
    // instead of the seeded one.
    QList<QColor> changed(16, QColor(160, 160, 160));
    changed[0] = QColor(10, 20, 30);
    dialogs.colorAnswers << ColorDialogResult{true, QColor(1, 2, 3), changed};
    const ColorChoice first = common.ShowColorDialog(&owner, kCenterOnScreen);
    // Colour numbers keep red in the lowest byte: QColor(1, 2, 3) gives 0x030201.
    EXPECT_EQ(first.Color, 0x030201);
    EXPECT_FALSE(first.Cancelled);
    common.ShowColorDialog(&owner, kCenterOnScreen);

    ASSERT_EQ(dialogs.colorRequests.size(), 2);
    const QList<QColor>& seeded = dialogs.colorRequests[0].customColors;
    ASSERT_EQ(seeded.size(), 16);
    // Slots 0 to 7 start with fixed colours and slots 8 to 15 with grey 160, 160, 160.
    EXPECT_EQ(seeded[0], QColor(139, 155, 184));
    EXPECT_EQ(seeded[1], QColor(188, 213, 254));
    EXPECT_EQ(seeded[7], QColor(236, 164, 236));
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(seeded[i], QColor(160, 160, 160)) << i;
    EXPECT_EQ(dialogs.colorRequests[1].customColors[0], QColor(10, 20, 30));
    // The kept custom colour (10, 20, 30) is stored as 0x1E140A in the same red-low order.
    EXPECT_EQ(common.g_CustomColors()[0], 0x1E140A);
    // Each dialog starts at white, whatever was chosen before.
    for (const ColorDialogRequest& request : dialogs.colorRequests)
        EXPECT_EQ(request.initial, QColor(Qt::white));
}

TEST_F(mdlCommDialogTest, ColourNumbersAreBlueGreenRed)
{
    // Red 0x12 goes to the low byte and blue 0x56 to the high one; the conversion works both ways,
    // and 0xFFFFFF is white.
    EXPECT_EQ(ColorRefFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
    EXPECT_EQ(ColorFromColorRef(0x563412), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(ColorFromColorRef(0xFFFFFF), QColor(Qt::white));
}

TEST_F(mdlCommDialogTest, DialogsCentreOnTheOwnerOrTheScreen)
{
    ScriptedDialogs dialogs;
    CommonDialogs common(dialogs);
    common.ShowOpenDialog(&owner, kCenterOnOwner);
    // The position 5 centres this save dialog on the screen, as the checks below show.
    common.ShowSaveDialog(&owner, u"a.txt"_s, 5);
    common.ShowColorDialog(&owner, kCenterOnScreen);
    common.ShowColorDialog(&owner, kCenterOnOwner);
    const QRect screen = owner.screen()->geometry();
    // Centring on the owner uses its frame geometry, window border included.
    EXPECT_EQ(dialogs.fileRequests[0].centreOn, owner.frameGeometry());
    EXPECT_EQ(dialogs.fileRequests[1].centreOn, screen);
    EXPECT_EQ(dialogs.colorRequests[0].centreOn, screen);
    EXPECT_EQ(dialogs.colorRequests[1].centreOn, owner.frameGeometry());
}

TEST_F(mdlCommDialogTest, RealOpenDialogIsCentredOnItsOwnerAndRefusesAMissingFile)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(u"ring.wav"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();
    // The dialog opens at a file that does not exist.
    real.g_OpenFileName().lpstrFile = folder.filePath(u"missing.wav"_s);

    QRect dialogFrame;
    QString warning;
    // The handler runs once the file dialog is shown modally and records its frame before anything
    // changes it.
    WidgetShots::onNextModal([&](QWidget* modal) {
        dialogFrame = modal->frameGeometry();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Accepting a name that does not exist only says so.
        WidgetShots::onNextModal([&, dialog](QWidget* box) {
            if (auto* message = qobject_cast<QMessageBox*>(box))
                warning = message->text();
            box->close();
            dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(folder.filePath(u"ring.wav"_s));
            // The accept is queued so it runs after this handler returns and the message box has
            // closed.
            QTimer::singleShot(0, dialog, [dialog] { static_cast<QDialog*>(dialog)->accept(); });
        });
        // Accepting the missing start name raises the warning handled above instead of closing the
        // dialog.
        static_cast<QDialog*>(dialog)->accept();
    });
    const SelectedFiles chosen = real.ShowOpenDialog(&owner, kCenterOnOwner);

    EXPECT_TRUE(warning.contains(u"missing.wav"_s)) << warning.toStdString();
    EXPECT_FALSE(chosen.Cancelled);
    EXPECT_EQ(chosen.Files, QStringList{u"ring.wav"_s});
    ASSERT_TRUE(dialogFrame.isValid());
    // The real dialog's top-left must be where CenteredDialogPosition puts it within the owner's
    // frame.
    EXPECT_EQ(dialogFrame.topLeft(), CenteredDialogPosition(dialogFrame, owner.frameGeometry()));
}

TEST_F(mdlCommDialogTest, RealSaveDialogAsksBeforeReplacingAFile)
{
    QTemporaryDir folder;
    QFile existing(folder.filePath(u"calls.txt"_s));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    QString question;
    WidgetShots::onNextModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Typing the name of an existing file makes accept ask before replacing it.
        dialog->findChild<QLineEdit*>(u"fileNameEdit"_s)->setText(folder.filePath(u"calls.txt"_s));
        WidgetShots::onNextModal([&](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            ASSERT_NE(message, nullptr);
            question = message->text();
            // Answering Yes lets the save go on with the existing file.
            message->button(QMessageBox::Yes)->click();
        });
        static_cast<QDialog*>(dialog)->accept();
    });
    // Flags 0 select the default save flags, which ask before replacing.
    real.g_OpenFileName().Flags = 0;
    const SelectedFiles chosen = real.ShowSaveDialog(&owner, u"calls.txt"_s, kCenterOnOwner);
    EXPECT_TRUE(question.contains(u"calls.txt"_s)) << question.toStdString();
    EXPECT_FALSE(chosen.Cancelled);
    // Folder and name joined give back the full path of the existing file.
    EXPECT_EQ(chosen.Path + chosen.Files.value(0), folder.filePath(u"calls.txt"_s));
}

} // namespace
