/*
 * Tests the window helpers that fill combo boxes from line devices, sound devices and folders. It
 * also tests the helpers that copy and save files through scripted dialogs, show messages, and
 * shape widgets to their children. Small fakes stand in for the platform: TableLines gives
 * capabilities for the current line from a list, and TableWave lists output devices but never
 * plays. The file tests work in a temporary folder with from and Sound subfolders. Their dialog
 * requests must centre on an owner with fixed geometry.
 */
#include "desktop/foundation/WindowUtilities.h"
#include "common/TranslationFile.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "platform/SimulatedLines.h"
#include "platform/SimulatedTelephony.h"
#include "platform/SinkWave.h"
#include "platform/WaveControlBase.h"
#include "tests/desktop/foundation/ScriptedDialogs.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/widgets/TestTranslation.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Line devices with the capabilities a test gives them.
class TableLines final : public TelephonyControl {
public:
    explicit TableLines(QList<DeviceCaps> lines)
        : m_lines(std::move(lines))
    {
    }
    qint32 Initialize() override { return LineResult::Ok; }
    QString ErrorText(qint32) const override { return {}; }
    qint32 DeviceCount() const override { return qint32(m_lines.size()); }
    // Reads the entry at CurrentLine(), so a device's capabilities are read after the current line
    // is set to it. Past the end it returns empty capabilities and BadDevice.
    qint32 GetDeviceCaps(DeviceCaps& caps) const override
    {
        caps = m_lines.value(CurrentLine());
        return CurrentLine() < m_lines.size() ? LineResult::Ok : LineResult::BadDevice;
    }
    bool IsLineOpen() const override { return false; }
    // Open, dial, answer and drop are all refused; the fill helpers use only the capability
    // queries.
    qint32 LineOpen(qint32, qint32) override { return LineResult::Refused; }
    qint32 LineClose() override { return LineResult::Ok; }
    qint32 LineShutdown() override { return LineResult::Ok; }
    QString GetDeviceID(qint32) const override { return {}; }
    qint32 LineDial(const QString&) override { return LineResult::Refused; }
    qint32 LineAnswer() override { return LineResult::Refused; }
    qint32 LineDrop() override { return LineResult::Refused; }
    bool IsCallConnected() const override { return false; }

private:
    QList<DeviceCaps> m_lines;
};

// Every line is voice and TAPI capable. The recommended flag sets only the caller-ID capability,
// and the recommended-only tests expect the fill to filter on it.
DeviceCaps line(const QString& name, bool recommended)
{
    DeviceCaps caps;
    caps.DeviceName = name;
    caps.VoiceCapability = true;
    caps.CallerIdCapability = recommended;
    caps.TapiCapability = true;
    return caps;
}

// Sound devices with the names and play flags a test gives them.
class TableWave final : public WaveControlBase {
public:
    explicit TableWave(QList<OutDeviceCaps> devices)
        : m_devices(std::move(devices))
    {
    }
    void InitDevices() override { }
    qint32 OutDeviceCount() const override { return qint32(m_devices.size()); }
    bool GetOutDeviceCaps(qint32 index, OutDeviceCaps& caps) const override
    {
        // Out of range, value() gives default capabilities and the method returns false.
        caps = m_devices.value(index);
        return index >= 0 && index < m_devices.size();
    }

protected:
    // Never starts a playback; listing devices needs none.
    qint32 startPlayback(const WavePlayback&, QString*) override { return WaveResult::NoDevice; }
    void stopPlayback() override { }

private:
    QList<OutDeviceCaps> m_devices;
};

QStringList items(const QComboBox& combo)
{
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    return names;
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(data);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing file reads as "<missing>", which no test writes, so an absent file fails the
    // comparison visibly.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(WindowUtilitiesTest, LineListKeepsItsSelectionWhenRebuilt)
{
    TableLines lines({line(u"Modem A"_s, true), line(u"Modem B"_s, false), line(u"Modem C"_s, true)});
    QComboBox combo;
    // A fresh fill lists every line but selects none, -1.
    EXPECT_TRUE(FillModemLineCombo(lines, &combo, false));
    EXPECT_EQ(items(combo), (QStringList{u"Modem A"_s, u"Modem B"_s, u"Modem C"_s}));
    EXPECT_EQ(combo.currentIndex(), -1);
    combo.setCurrentIndex(2);
    // Refilling while index 2 is selected keeps index 2, adds no duplicate items and leaves the
    // device's current line at 2.
    EXPECT_TRUE(FillModemLineCombo(lines, &combo, false));
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(lines.CurrentLine(), 2);
}

TEST(WindowUtilitiesTest, LineListWithRecommendedOnly)
{
    // Recommended-only fills list only the caller-ID capable lines and return false when none
    // qualify, including with no devices at all. In each case the stale item is cleared first.
    const struct {
        QList<DeviceCaps> lines;
        QStringList listed;
        bool result;
    } cases[] = {
        {{line(u"A"_s, true), line(u"B"_s, false), line(u"C"_s, true)}, {u"A"_s, u"C"_s}, true},
        {{line(u"A"_s, false), line(u"B"_s, false)}, {}, false},
        {{}, {}, false},
    };
    for (const auto& c : cases) {
        TableLines lines(c.lines);
        QComboBox combo;
        combo.addItem(u"stale"_s);
        EXPECT_EQ(FillModemLineCombo(lines, &combo, true), c.result);
        EXPECT_EQ(items(combo), c.listed);
    }
}

TEST(WindowUtilitiesTest, LineListNamesTheSimulatedLines)
{
    SimulatedLines::Config config;
    config.lineCount = 2;
    SimulatedLines simulated(config);
    SimulatedTelephony tapi(&simulated);
    ASSERT_EQ(tapi.Initialize(), LineResult::Ok);
    QComboBox combo;
    EXPECT_TRUE(FillModemLineCombo(tapi, &combo, false));
    // Each simulated line appears under the name SimulatedLines gives it.
    EXPECT_EQ(items(combo), (QStringList{SimulatedLines::deviceName(0), SimulatedLines::deviceName(1)}));
}

TEST(WindowUtilitiesTest, SoundDeviceListOffersPlayableDevicesAndSelectsTheFirst)
{
    // Devices that cannot play are left out. The first listed device is selected, or -1 when none
    // is listed.
    const struct {
        QList<OutDeviceCaps> devices;
        QStringList listed;
        int selected;
    } cases[] = {
        {{{u"Card"_s, true}, {u"Capture only"_s, false}, {u"USB"_s, true}}, {u"Card"_s, u"USB"_s}, 0},
        {{{u"Capture only"_s, false}}, {}, -1},
        {{}, {}, -1},
    };
    for (const auto& c : cases) {
        TableWave wave(c.devices);
        QComboBox combo;
        combo.addItem(u"stale"_s);
        FillSoundDeviceCombo(wave, &combo);
        EXPECT_EQ(items(combo), c.listed);
        EXPECT_EQ(combo.currentIndex(), c.selected);
    }

    QTemporaryDir sink;
    SinkWave folderSink(sink.path());
    QComboBox combo;
    // The folder sink shows up as a single device under its own name.
    FillSoundDeviceCombo(folderSink, &combo);
    EXPECT_EQ(items(combo), QStringList{SinkWave::deviceName()});
}

TEST(WindowUtilitiesTest, FileListShowsMatchingFilesInNameOrder)
{
    QTemporaryDir folder;
    // The *.wav pattern must also match alarm.WAV. Neither notes.txt nor the folder named
    // folder.wav may appear, and names are ordered without regard to case.
    for (const QString& name : {u"ring.wav"_s, u"Bell.wav"_s, u"alarm.WAV"_s, u"notes.txt"_s})
        writeFile(folder.filePath(name), "x");
    ASSERT_TRUE(QDir(folder.path()).mkdir(u"folder.wav"_s));
    const QString pattern = folder.filePath(u"*.wav"_s);

    const struct {
        QString select;
        int selected;
    } cases[] = {{QString(), 0}, {u"ring.wav"_s, 2}, {u"RING.WAV"_s, 2}, {u"gone.wav"_s, -1}};
    for (const auto& c : cases) {
        QComboBox combo;
        FillFileCombo(&combo, pattern, c.select);
        EXPECT_EQ(items(combo), (QStringList{u"alarm.WAV"_s, u"Bell.wav"_s, u"ring.wav"_s}));
        EXPECT_EQ(combo.currentIndex(), c.selected) << c.select.toStdString();
    }

    QComboBox empty;
    empty.addItem(u"stale"_s);
    // A missing folder still clears the stale item and leaves nothing selected.
    FillFileCombo(&empty, folder.filePath(u"missing/*.wav"_s), QString());
    EXPECT_EQ(empty.count(), 0);
    EXPECT_EQ(empty.currentIndex(), -1);
}

class FileDialogUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixed geometry, so each dialog request's centreOn can be compared with the owner's
        // frame.
        owner.setGeometry(50, 50, 300, 200);
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"from"_s));
        ASSERT_TRUE(QDir(dir.path()).mkpath(u"Sound"_s));
    }
    QString path(const QString& relative) const { return dir.filePath(relative); }

    QTemporaryDir dir;
    QWidget owner;
    ScriptedDialogs dialogs;
    CommonDialogs common{dialogs};
};

TEST_F(FileDialogUtilitiesTest, AddSoundFileCopiesReplacesAndCancels)
{
    writeFile(path(u"from/Ring.wav"_s), "new sound");
    writeFile(path(u"Sound/Old.wav"_s), "old");
    writeFile(path(u"from/Old.wav"_s), "replacement");

    // Three answers in order: a new file, a file whose name already exists in Sound, then a
    // cancel.
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"from/Ring.wav"_s))
                        << ScriptedDialogs::choose(path(u"from/Old.wav"_s)) << FileDialogResult{};
    EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), u"Ring.wav");
    EXPECT_EQ(readFile(path(u"Sound/Ring.wav"_s)), "new sound");
    // Old.wav already in Sound is replaced by the chosen file's content.
    EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), u"Old.wav");
    EXPECT_EQ(readFile(path(u"Sound/Old.wav"_s)), "replacement");
    // A cancelled dialog returns an empty name and copies nothing.
    EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), QString());
    EXPECT_EQ(QDir(path(u"Sound"_s)).entryList(QDir::Files), (QStringList{u"Old.wav"_s, u"Ring.wav"_s}));

    ASSERT_EQ(dialogs.fileRequests.size(), 3);
    const FileDialogRequest& request = dialogs.fileRequests[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Open);
    EXPECT_EQ(request.title, u"Add Sound");
    EXPECT_EQ(request.nameFilters, QStringList{u"wav (*.wav)"_s});
    EXPECT_EQ(request.centreOn, owner.frameGeometry());
}

TEST_F(FileDialogUtilitiesTest, AddingTheFileThatIsAlreadyThereLeavesItWhole)
{
    writeFile(path(u"Sound/Ring.wav"_s), "the only copy");
    // Source and target are the same file; the copy must not truncate it.
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"Sound/Ring.wav"_s));
    EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), u"Ring.wav");
    EXPECT_EQ(readFile(path(u"Sound/Ring.wav"_s)), "the only copy");
}

TEST_F(FileDialogUtilitiesTest, AFailedCopyLeavesTheOldFileWhole)
{
    writeFile(path(u"Sound/Ring.wav"_s), "old");
    // Chosen, then gone before it could be copied.
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"from/Ring.wav"_s));
    // from/Ring.wav was never written, so the copy fails, the result is empty and the old target
    // is kept.
    EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), QString());
    EXPECT_EQ(readFile(path(u"Sound/Ring.wav"_s)), "old");
    EXPECT_FALSE(CopyFileReplacing(path(u"from"_s), path(u"Sound/Ring.wav"_s))); // a folder
    EXPECT_EQ(readFile(path(u"Sound/Ring.wav"_s)), "old");
    // Hidden files are listed too, so nothing besides Ring.wav may be left behind by the failed
    // copies.
    EXPECT_EQ(QDir(path(u"Sound"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"Ring.wav"_s});
}

// A sound or picture copied in, or a journal saved out, replaces a link
// put at the target's name with the copy: what the link led to stays as it
// was, and nothing is made where a link to nothing leads.
TEST_F(FileDialogUtilitiesTest, ACopyReplacesALinkAtTheTargetsNameNeverWritingThrough)
{
    writeFile(path(u"from/Ring.wav"_s), "new sound");
    for (const bool leadsNowhere : {false, true}) {
        SCOPED_TRACE(leadsNowhere ? "a link to nothing" : "a link to a file");
        const QString elsewhere = path(u"elsewhere.wav"_s);
        QFile::remove(elsewhere);
        QFile::remove(path(u"Sound/Ring.wav"_s));
        if (!leadsNowhere)
            writeFile(elsewhere, "the user's own");
        // The target name is a symbolic link to elsewhere.wav, which exists in the first pass and
        // is absent in the second.
        ASSERT_TRUE(QFile::link(elsewhere, path(u"Sound/Ring.wav"_s)));

        dialogs.fileAnswers << ScriptedDialogs::choose(path(u"from/Ring.wav"_s));
        EXPECT_EQ(AddSoundFile(common, &owner, path(u"Sound/"_s)), u"Ring.wav");

        struct stat st { };
        // lstat, not stat, so the entry at the name is inspected itself rather than anything it
        // leads to.
        ASSERT_EQ(::lstat(QFile::encodeName(path(u"Sound/Ring.wav"_s)).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The copy's permission bits must be exactly 0600.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(readFile(path(u"Sound/Ring.wav"_s)), "new sound");
        // A link that led nowhere must not have created its target.
        if (leadsNowhere) {
            EXPECT_FALSE(QFileInfo::exists(elsewhere));
        } else {
            EXPECT_EQ(readFile(elsewhere), "the user's own");
        }
    }
}

TEST_F(FileDialogUtilitiesTest, SaveFileAsCopiesAfterAskingAndProposesTheSourceName)
{
    writeFile(path(u"from/Call.wav"_s), "recording");
    writeFile(path(u"Sound/Taken.wav"_s), "older");
    // Answers in order: a fresh name, an existing file, then a cancel.
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"Sound/Copy.wav"_s))
                        << ScriptedDialogs::choose(path(u"Sound/Taken.wav"_s)) << FileDialogResult{};
    SaveFileAs(common, path(u"from/Call.wav"_s), &owner, u"wav"_s, false);
    SaveFileAs(common, path(u"from/Call.wav"_s), &owner, u"wav"_s, false);
    SaveFileAs(common, path(u"from/Call.wav"_s), &owner, u"wav"_s, false);
    EXPECT_EQ(readFile(path(u"Sound/Copy.wav"_s)), "recording");
    // Taken.wav is overwritten with no message box; the request itself carries confirmOverwrite.
    EXPECT_EQ(readFile(path(u"Sound/Taken.wav"_s)), "recording");
    EXPECT_EQ(QDir(path(u"Sound"_s)).entryList(QDir::Files), (QStringList{u"Copy.wav"_s, u"Taken.wav"_s}));

    ASSERT_EQ(dialogs.fileRequests.size(), 3);
    const FileDialogRequest& request = dialogs.fileRequests[0];
    EXPECT_EQ(request.kind, FileDialogRequest::Save);
    EXPECT_EQ(request.title, u"Save");
    // The proposed name is the source's own file name.
    EXPECT_EQ(request.startName, u"Call.wav");
    EXPECT_EQ(request.nameFilters, QStringList{u"wav (*.wav)"_s});
    EXPECT_TRUE(request.confirmOverwrite);
    EXPECT_EQ(request.centreOn, owner.frameGeometry());
}

TEST_F(FileDialogUtilitiesTest, SaveFileAsOntoItselfLeavesTheFileAsItIs)
{
    writeFile(path(u"from/Call.wav"_s), "recording");
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"from/Call.wav"_s));
    // Saving onto the source itself must leave its content intact.
    SaveFileAs(common, path(u"from/Call.wav"_s), &owner, u"wav"_s, false);
    EXPECT_EQ(readFile(path(u"from/Call.wav"_s)), "recording");
}

TEST_F(FileDialogUtilitiesTest, SaveFileAsCreateEmptyMakesTheNamePlusTxtAndCopiesNothing)
{
    writeFile(path(u"from/Journal"_s), "lines");
    writeFile(path(u"Sound/kept.txt"_s), "already here");
    // With createEmpty set, .txt is appended to the chosen name and an empty file is made; nothing
    // is copied from the source.
    dialogs.fileAnswers << ScriptedDialogs::choose(path(u"Sound/new"_s))
                        << ScriptedDialogs::choose(path(u"Sound/kept"_s));
    SaveFileAs(common, path(u"from/Journal"_s), &owner, u"txt"_s, true);
    SaveFileAs(common, path(u"from/Journal"_s), &owner, u"txt"_s, true);
    EXPECT_EQ(readFile(path(u"Sound/new.txt"_s)), QByteArray());
    // A .txt file that already exists is left as it was.
    EXPECT_EQ(readFile(path(u"Sound/kept.txt"_s)), "already here");
    EXPECT_FALSE(QFile::exists(path(u"Sound/new"_s)));
    // In this mode the request asks for no overwrite confirmation.
    EXPECT_FALSE(dialogs.fileRequests[0].confirmOverwrite);
}

TEST_F(FileDialogUtilitiesTest, SaveFileAsWithNoSourceShowsNothing)
{
    // An empty source path returns before any dialog is requested.
    SaveFileAs(common, QString(), &owner, u"wav"_s, false);
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
}

TEST(WindowUtilitiesTest, ShowMessageAnswersAndReadsRightToLeftWithTheTranslation)
{
    TestEnvironment env;
    ResetTranslation();
    ScriptedDialogs dialogs;
    // Each call returns the next scripted code, in order.
    dialogs.messageAnswers << 1 << 6 << 7;
    EXPECT_EQ(ShowMessage(dialogs, u"Saved."_s, false), 1);
    EXPECT_EQ(ShowMessage(dialogs, u"Delete?"_s, true), 6);
    EXPECT_EQ(ShowMessage(dialogs, u"Delete?"_s, true), 7);
    ASSERT_EQ(dialogs.messageRequests.size(), 3);
    EXPECT_EQ(dialogs.messageRequests[0].title, u"Ringvale");
    EXPECT_EQ(dialogs.messageRequests[0].text, u"Saved.");
    EXPECT_FALSE(dialogs.messageRequests[0].yesNo);
    EXPECT_TRUE(dialogs.messageRequests[1].yesNo);
    // With no right-to-left table loaded, the message reads left to right.
    EXPECT_FALSE(dialogs.messageRequests[1].rightToLeft);

    ASSERT_TRUE(QDir(env.programFolder()).mkpath(u"Trans"_s));
    const QString hebrew = g_sTransPath() + u"Hebrew.txt"_s;
    // Once a new right-to-left translation is written and loaded, messages switch to right to
    // left.
    ASSERT_TRUE(TranslationFile::write(hebrew, TranslationFile::newTranslation(true)));
    ASSERT_EQ(LoadTranslation(hebrew), 0);
    ShowMessage(dialogs, u"שלום"_s, false);
    EXPECT_TRUE(dialogs.messageRequests.last().rightToLeft);
    ResetTranslation();
}

TEST(WindowUtilitiesTest, RegionIsTheUnionOfTheContainersOwnControls)
{
    QWidget form;
    form.resize(300, 200);
    auto* panel = new QWidget(&form);
    panel->setGeometry(10, 10, 200, 150);
    auto* a = new QWidget(panel);
    a->setGeometry(0, 0, 50, 20);
    auto* b = new QWidget(panel);
    b->setGeometry(40, 10, 30, 40);
    auto* inner = new QWidget(b); // inside b: no part of panel's shape
    inner->setGeometry(0, 0, 5, 5);

    SetFormRegionFromContainer(panel);
    // The mask is the union of the panel's direct children, in the panel's own coordinates; b's
    // child adds nothing.
    EXPECT_EQ(panel->mask(), QRegion(0, 0, 50, 20) + QRegion(40, 10, 30, 40));
    SetFormRegionFromContainer(&form);
    // For the form only the panel counts, not the panel's children.
    EXPECT_EQ(form.mask(), QRegion(10, 10, 200, 150));

    delete a;
    delete b;
    SetFormRegionFromContainer(panel);
    // With no children left, the mask is empty.
    EXPECT_TRUE(panel->mask().isEmpty());
    // Also called with a null container; the test only expects the call to return normally.
    SetFormRegionFromContainer(nullptr);
}

} // namespace
