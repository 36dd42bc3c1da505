#include "service/host/SpeechFolder.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

bool makeFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write("RIFF") == 4;
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// What a start finds in the runtime folder: only folders of ours whose owner
// has gone (nobody holds their lock) are removed, with the speech file they
// hold; a running owner's folder, links, other names and folders holding
// anything else stay, and nothing a link leads to is touched.
TEST(SpeechFolder, AStartRemovesOnlyTheFoldersKilledOwnersLeft)
{
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(runtime.isValid() && elsewhere.isValid());
    const QDir folder(runtime.path());
    const SpeechFolder running(runtime.path(), u"tts-"_s);
    ASSERT_TRUE(running.isValid()) << running.errorString().toStdString();
    ASSERT_TRUE(makeFile(running.speechFile()));

    const QStringList stale{u"tts-Dead01"_s, u"tts-dead02"_s};
    for (const QString& name : stale)
        ASSERT_TRUE(folder.mkdir(name));
    ASSERT_TRUE(makeFile(folder.filePath(u"tts-dead02/Speech.wav"_s)));
    // Another name, or one of ours that holds what the engine never writes.
    for (const QString& name : {u"tts-Dead0"_s, u"tts-Dead001"_s, u"xtts-Dead01"_s, u"TTS-Dead01"_s,
             u".tts-Dead01"_s, u"tts-Notes1"_s, u"tts-Inner1"_s})
        ASSERT_TRUE(folder.mkdir(name));
    ASSERT_TRUE(makeFile(folder.filePath(u"tts-Notes1/notes.txt"_s)));
    ASSERT_TRUE(makeFile(folder.filePath(u"tts-Notes1/Speech.wav"_s)));
    ASSERT_TRUE(folder.mkpath(u"tts-Inner1/inner"_s));
    ASSERT_TRUE(makeFile(folder.filePath(u"tts-File01"_s)));
    // A link of our name to a folder elsewhere that holds a speech file.
    ASSERT_TRUE(makeFile(elsewhere.filePath(u"Speech.wav"_s)));
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder.filePath(u"tts-Link01"_s)));
    const QStringList before = entriesOf(runtime.path());

    EXPECT_EQ(SpeechFolder::removeStale(runtime.path(), u"tts-"_s), stale);

    QStringList left = before;
    for (const QString& name : stale)
        left.removeOne(name);
    EXPECT_EQ(entriesOf(runtime.path()), left);
    EXPECT_TRUE(QFileInfo::exists(running.speechFile()));
    EXPECT_EQ(entriesOf(folder.filePath(u"tts-Notes1"_s)), (QStringList{u"notes.txt"_s, u"Speech.wav"_s}));
    EXPECT_EQ(entriesOf(folder.filePath(u"tts-Inner1"_s)), QStringList{u"inner"_s});
    EXPECT_TRUE(QFileInfo(folder.filePath(u"tts-Link01"_s)).isSymLink());
    EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{u"Speech.wav"_s});
}

// Two owners side by side each keep their own; each takes its folder with
// it, and one left by an owner that did not end (its lock dropped as the
// kernel drops a dead process's) goes at the next making.
TEST(SpeechFolder, EachOwnerKeepsItsFolderForItsLife)
{
    QTemporaryDir runtime;
    auto first = std::make_unique<SpeechFolder>(runtime.path(), u"tts-"_s);
    auto second = std::make_unique<SpeechFolder>(runtime.path(), u"tts-"_s);
    ASSERT_TRUE(first->isValid() && second->isValid());
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(QFileInfo(first->path()).isDir());
    EXPECT_EQ(QFileInfo(first->path()).permissions() & 0x0077, 0); // the user's alone
    EXPECT_EQ(entriesOf(runtime.path()).size(), 2);
    EXPECT_TRUE(QFileInfo(first->path()).fileName().startsWith(u"tts-"_s));

    second.reset();
    EXPECT_EQ(entriesOf(runtime.path()), QStringList{QFileInfo(first->path()).fileName()});

    // As a killed owner leaves it: the folder, and no lock on it.
    const QString left = runtime.path() + u"/tts-Gone01"_s;
    ASSERT_TRUE(QDir().mkdir(left));
    ASSERT_TRUE(makeFile(left + u"/Speech.wav"_s));
    const SpeechFolder third(runtime.path(), u"tts-"_s);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo(first->path()).isDir());
    first.reset();
    EXPECT_EQ(entriesOf(runtime.path()), QStringList{QFileInfo(third.path()).fileName()});
}

// What an owner's end removes is the folder it made, found by what its name
// leads to: a link put at the name goes as a link and a folder put there
// stays, and nothing either leads to is touched.
TEST(SpeechFolder, AnOwnersEndRemovesOnlyTheFolderItMade)
{
    enum class AtItsName { TheFolderMade, ALink, AnotherFolder };
    const struct {
        const char* name;
        AtItsName at;
    } rows[] = {
        {"the folder made", AtItsName::TheFolderMade},
        {"a link to a folder with files", AtItsName::ALink},
        {"another folder with files", AtItsName::AnotherFolder},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir runtime;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(runtime.isValid() && elsewhere.isValid());
        auto owner = std::make_unique<SpeechFolder>(runtime.path(), u"tts-"_s);
        ASSERT_TRUE(owner->isValid()) << owner->errorString().toStdString();
        const QString name = owner->path();
        ASSERT_TRUE(makeFile(owner->speechFile()));
        ASSERT_TRUE(makeFile(name + u"/.Speech.wav.aB12cD"_s)); // a writer's temporary
        for (const QString& file : {u".Speech.wav.aB12cD"_s, u"Speech.wav"_s, u"notes.txt"_s})
            ASSERT_TRUE(makeFile(elsewhere.filePath(file)));
        EXPECT_TRUE(owner->isStillAtItsName());

        const QString movedAway = runtime.path() + u"/moved"_s;
        if (row.at != AtItsName::TheFolderMade) {
            ASSERT_TRUE(QDir().rename(name, movedAway));
            if (row.at == AtItsName::ALink)
                ASSERT_TRUE(QFile::link(elsewhere.path(), name));
            else
                ASSERT_TRUE(QDir().rename(elsewhere.path(), name));
            EXPECT_FALSE(owner->isStillAtItsName());
        }
        owner.reset();

        // What the link leads to, or the folder put at the name: untouched.
        const QString put = row.at == AtItsName::AnotherFolder ? name : elsewhere.path();
        EXPECT_EQ(entriesOf(put), (QStringList{u".Speech.wav.aB12cD"_s, u"notes.txt"_s, u"Speech.wav"_s}));
        switch (row.at) {
        case AtItsName::TheFolderMade:
            EXPECT_EQ(entriesOf(runtime.path()), QStringList());
            break;
        case AtItsName::ALink:
            EXPECT_EQ(entriesOf(runtime.path()), QStringList{u"moved"_s});
            break;
        case AtItsName::AnotherFolder:
            ASSERT_TRUE(QDir().rename(name, elsewhere.path())); // for its own removal
            break;
        }
    }
}

// The speech file goes from the folder made, wherever its name leads.
TEST(SpeechFolder, TheSpeechFileIsRemovedFromTheFolderMade)
{
    QTemporaryDir runtime;
    QTemporaryDir elsewhere;
    const SpeechFolder owner(runtime.path(), u"tts-"_s);
    ASSERT_TRUE(owner.isValid());
    ASSERT_TRUE(makeFile(owner.speechFile()));
    const QString movedAway = runtime.path() + u"/moved"_s;
    ASSERT_TRUE(QDir().rename(owner.path(), movedAway));
    ASSERT_TRUE(makeFile(elsewhere.filePath(u"Speech.wav"_s)));
    ASSERT_TRUE(QFile::link(elsewhere.path(), owner.path()));

    owner.removeSpeechFile();

    EXPECT_EQ(entriesOf(movedAway), QStringList());
    EXPECT_EQ(entriesOf(elsewhere.path()), QStringList{u"Speech.wav"_s});
}
