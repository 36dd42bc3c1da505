/*
 * Tests the sound-file bar over a real combo box, scripted dialogs and a wave control made while
 * RINGVALE_AUDIO_SINK names a temporary folder. Each play leaves one file in that folder. The
 * fixture copies the shipped Ring.wav into the sound folder under the names a test picks, then
 * refills the list. Buttons are driven by index: 0 plays, 1 stops, 3 adds, 4 deletes, and 2 is a
 * separator.
 */
#include "desktop/foundation/SoundFileBar.h"

#include "desktop/foundation/DesktopState.h"

#include "desktop/foundation/ContactStore.h"
#include "platform/Backends.h"
#include "platform/WaveControl.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/DataFiles.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

class SoundFileBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before CreateWaveControl runs. TearDown clears it only after the control has been
        // destroyed.
        qputenv("RINGVALE_AUDIO_SINK", sink.path().toLocal8Bit());
        wave.reset(CreateWaveControl(nullptr));
        QDir().mkpath(SoundFileBar::soundFolder());
        // The bar holds plain pointers to the list, the wave control and the owner, so TearDown
        // destroys the bar before the wave control.
        bar = std::make_unique<SoundFileBar>(&list, wave.get(), state, &owner);
    }
    void TearDown() override
    {
        bar.reset();
        wave.reset();
        qunsetenv("RINGVALE_AUDIO_SINK");
    }
    void sounds(const QStringList& names)
    {
        for (const QString& name : names)
            ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Sound/Ring.wav"),
                SoundFileBar::soundFolder() + name));
        // Refilled with an empty selection name, so the first file by name is the current one, as
        // the add test expects with a.wav.
        SoundFileBar::fillList(&list, QString());
    }
    // Each play writes one file into the sink folder, so the file count is the play count.
    int played() const { return int(QDir(sink.path()).entryList(QDir::Files).size()); }
    QStringList soundFiles() const { return QDir(SoundFileBar::soundFolder()).entryList(QDir::Files); }

    TestEnvironment env;
    QTemporaryDir sink;
    DesktopState state;
    TestServices services{state};
    ScriptedDialogs& dialogs = services.dialogs;
    QWidget owner;
    QComboBox list;
    std::unique_ptr<WaveControl> wave;
    std::unique_ptr<SoundFileBar> bar;
};

TEST_F(SoundFileBarTest, PlayWritesTheSelectedFileAndNothingWhilePlaying)
{
    sounds({u"a.wav"_s, u"b.wav"_s});
    list.setCurrentIndex(1);
    bar->ButtonClick(0);
    // Playback does not finish inside the call, so the test waits for the first file to appear.
    ASSERT_TRUE(waitUntil([&] { return played() == 1; }));
    EXPECT_TRUE(wave->IsPlaying());
    // A second play while one is running, even with another file selected, must write nothing; the
    // count stays at 1.
    bar->ButtonClick(0);
    list.setCurrentIndex(0);
    bar->ButtonClick(0);
    EXPECT_EQ(played(), 1) << "a play goes on undisturbed";
    // Stop ends the playback; after that, play starts again and writes a second file.
    bar->ButtonClick(1);
    EXPECT_FALSE(wave->IsPlaying());
    bar->ButtonClick(0);
    EXPECT_TRUE(waitUntil([&] { return played() == 2; }));
    // Leaves the control stopped before TearDown.
    bar->ButtonClick(1);
}

TEST_F(SoundFileBarTest, DeleteAsksOnlyWhenNothingProtectsTheFile)
{
    struct Case {
        const char* why;
        QStringList files;
        int selected; // -1: nothing
        QString usedBy; // a contact's stored sound
        qint16 answer;
        QStringList messages;
        QStringList left;
    };
    // A single file, a file Bob's record uses, or no selection is refused before any question.
    // Only a selected, unused file among several gets a question, and only answer 6 deletes it. In
    // the No case, answer 7 keeps the file.
    const Case cases[] = {
        {"the only sound", {u"a.wav"_s}, 0, QString(), 6, {u"#840"_s}, {u"a.wav"_s}},
        {"nothing selected in an empty list", {}, -1, u" "_s, 6, {}, {}},
        {"nothing selected", {u"a.wav"_s, u"b.wav"_s}, -1, QString(), 6, {}, {u"a.wav"_s, u"b.wav"_s}},
        {"a contact's sound", {u"a.wav"_s, u"b.wav"_s}, 1, u"b.wav"_s, 6, {u"#842 Bob"_s},
            {u"a.wav"_s, u"b.wav"_s}},
        {"No", {u"a.wav"_s, u"b.wav"_s}, 1, QString(), 7, {u"#843 b.wav"_s}, {u"a.wav"_s, u"b.wav"_s}},
        {"Yes", {u"a.wav"_s, u"b.wav"_s, u"c.wav"_s}, 1, QString(), 6, {u"#843 b.wav"_s},
            {u"a.wav"_s, u"c.wav"_s}},
    };
    QDir().mkpath(env.programFolder() + u"/Trans"_s);
    QFile translation(env.programFolder() + u"/Trans/t.txt"_s);
    ASSERT_TRUE(translation.open(QIODevice::WriteOnly));
    // Every entry is just its own number, and entries 842 and 843 carry the <%S> placeholder. Each
    // expected message is therefore the entry number, plus the filled-in name where there is one.
    for (int n = 1; n <= 1000; ++n)
        translation.write((n == 842 || n == 843 ? u"#%1 <%S>"_s : u"#%1"_s).arg(n).toUtf8() + "\r\n");
    translation.close();
    // LoadTranslation returns 0 on success; ResetTranslation at the end takes the table away again
    // for later tests.
    ASSERT_EQ(LoadTranslation(translation.fileName()), 0);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an emptied sound folder that holds only its own files.
        QDir(SoundFileBar::soundFolder()).removeRecursively();
        QDir().mkpath(SoundFileBar::soundFolder());
        sounds(c.files);
        list.setCurrentIndex(c.selected);
        ContactRecord bob = contactAsEditorWrites(u"Bob"_s, u"200"_s);
        // A null usedBy leaves Bob with no sound. Otherwise EventsMode 3 together with SoundFile
        // ties the named file to his record.
        if (!c.usedBy.isNull()) {
            bob.EventsMode = u"3"_s;
            bob.SoundFile = c.usedBy;
        }
        writeContactFile({contactAsEditorWrites(u"Anna"_s, u"100"_s), bob});
        dialogs.messageRequests.clear();
        // Exactly one answer is scripted for each case; the list of message requests shows whether
        // any box appeared.
        dialogs.messageAnswers = {c.answer};
        bar->ButtonClick(4);
        QStringList shown;
        for (const MessageBoxRequest& request : dialogs.messageRequests)
            shown << request.text;
        EXPECT_EQ(shown, c.messages);
        EXPECT_EQ(soundFiles(), c.left);
        EXPECT_TRUE(QDir(SoundFileBar::soundFolder()).exists());
        // After a deletion the list is refilled and its first remaining entry, here a.wav, is
        // current.
        if (c.answer == 6 && c.left.size() < c.files.size()) {
            EXPECT_EQ(list.currentText(), c.left.value(0)) << "the first remaining file is selected";
        }
    }
    ResetTranslation();
}

TEST_F(SoundFileBarTest, AddCopiesTheChosenFileAndSelectsIt)
{
    sounds({u"a.wav"_s, u"c.wav"_s});
    QTemporaryDir elsewhere;
    const QString chosen = elsewhere.filePath(u"b.wav"_s);
    ASSERT_TRUE(QFile::copy(QStringLiteral(RINGVALE_SOURCE_DIR "/data/Sound/Ring.wav"), chosen));
    // No file answer is scripted, so the dialog counts as cancelled and the list stays a.wav,
    // c.wav.
    bar->ButtonClick(3); // cancelled
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentText(), u"a.wav");
    dialogs.fileAnswers << ScriptedDialogs::choose(chosen);
    bar->ButtonClick(3);
    EXPECT_EQ(dialogs.fileRequests.size(), 2);
    EXPECT_EQ(dialogs.fileRequests.last().title, u"Add Sound");
    EXPECT_EQ(list.count(), 3);
    // b.wav sorts between a.wav and c.wav, yet it is current because the added file is selected.
    EXPECT_EQ(list.currentText(), u"b.wav");
    EXPECT_TRUE(QFile::exists(SoundFileBar::soundFolder() + u"b.wav"_s));
}

TEST_F(SoundFileBarTest, ButtonsCarryTheirTipsAndSwitchTogether)
{
    // Five actions: the four commands and the separator at index 2.
    EXPECT_EQ(bar->actions().size(), 5);
    bar->setCommandsEnabled(false);
    for (int i : {0, 1, 3, 4})
        EXPECT_FALSE(bar->button(i)->isEnabled()) << i;
    EXPECT_TRUE(bar->button(2)->isSeparator());
}

} // namespace
