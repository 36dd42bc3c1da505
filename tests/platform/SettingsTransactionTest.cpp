/*
 * Checks that a SettingsTransaction gathers sets and removes across several registry groups and
 * stores them in one commit: one locked read and one replace of the store file, after which the
 * transaction is empty. Each test starts from the default settings that the fixture installs. The
 * store file is found through IniRegistry for the HKEY_LOCAL_MACHINE root. The failure cases (a
 * full disk, a lock that cannot be taken) expect commit to return false, failure() to give the
 * reason, and the store file's bytes to stay exactly as they were.
 */
#include "common/SettingsTransaction.h"
#include "common/RegistryRoutines.h"
#include "common/SharedFile.h"
#include "platform/IniRegistry.h"
#include "tests/support/FileOpens.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The root whose store file these tests read, count opens of and compare.
constexpr qint32 kStoreRoot = RegistryRoutines::HKEY_LOCAL_MACHINE;

QByteArray storeBytes(const QString& path)
{
    QFile file(path);
    // The "missing" marker makes a before/after comparison fail plainly when the file cannot be
    // opened, instead of comparing two empty arrays.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
}

class SettingsTransactionTest : public ::testing::Test {
protected:
    // Defaults give groups such as Properties\TabDevices values that can be checked as untouched
    // after a commit.
    void SetUp() override { env.installDefaults(); }
    QString storeFile() const { return IniRegistry(env.registryFolder()).fileFor(kStoreRoot); }

    TestEnvironment env;
};

TEST_F(SettingsTransactionTest, OneCommitStoresSetsAndDeletesOfSeveralGroupsInOneRead)
{
    // Seeds a stored TTSVoices value so that the transaction's remove has something to delete.
    ASSERT_TRUE(WriteSetting(Setting::TTSVoices, u"3"_s));
    // Opens are counted only from here on, so the seeding write above is not included.
    FileOpens opens(env.registryFolder(), "HKEY_LOCAL_MACHINE.ini");
    ASSERT_TRUE(opens.isWatching());
    SettingsTransaction changes;
    changes.set(Setting::chkICViewCD, u"1"_s);
    changes.set(Setting::picBG, u"&H00FF00&"_s);
    changes.set(Setting::txtlNumOfItemsInLast, u"12"_s);
    changes.remove(Setting::TTSVoices);
    changes.remove(Setting::sldrTTS); // missing: no change, no failure
    // A later set of the same value wins, as separate writes would.
    changes.set(Setting::chkICViewCD, u"2"_s);
    ASSERT_TRUE(changes.commit()) << changes.failure().toStdString();
    EXPECT_EQ(opens.take(), 1) << "one locked read, then one replace";
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(SettingText(Setting::chkICViewCD), u"2");
    EXPECT_EQ(SettingText(Setting::picBG), u"&H00FF00&");
    EXPECT_EQ(SettingText(Setting::txtlNumOfItemsInLast), u"12");
    EXPECT_FALSE(StoredSettingText(Setting::TTSVoices));
    // Other values of the same groups stay.
    EXPECT_EQ(SettingText(Setting::cmbModemDev),
        RegistryRoutines::forProduct(u"Properties\\TabDevices"_s).getString(u"cmbModemDev"_s));
}

TEST_F(SettingsTransactionTest, AMissingKeyIsCreated)
{
    const QString group = RegistryRoutines::productKey() + u"\\Dater"_s;
    // Deleting Dater first means the commit must create the key's group, not just fill it.
    ASSERT_TRUE(RegistryRoutines(kStoreRoot, RegistryRoutines::productKey(), {}).DeleteKey(u"Dater"_s) == 0);
    ASSERT_FALSE(IniRegistry(env.registryFolder()).keyExists(kStoreRoot, group));
    SettingsTransaction place;
    place.set(Setting::DaterLeft, u"120"_s);
    place.set(Setting::DaterTop, u"240"_s);
    ASSERT_TRUE(place.commit()) << place.failure().toStdString();
    EXPECT_EQ(SettingText(Setting::DaterLeft), u"120");
    EXPECT_EQ(SettingText(Setting::DaterTop), u"240");
}

TEST_F(SettingsTransactionTest, NothingToStoreTouchesNothing)
{
    FileOpens opens(env.registryFolder(), "HKEY_LOCAL_MACHINE.ini");
    SettingsTransaction nothing;
    EXPECT_TRUE(nothing.commit());
    // A commit with no changes succeeds without opening the store file at all.
    EXPECT_EQ(opens.take(), 0);
}

// A full disk: the store keeps every byte and the failure says why.
TEST_F(SettingsTransactionTest, OnAFullDiskNothingIsWrittenAndTheReasonIsSaid)
{
    const QString folder = env.registryFolder() + u"/disk"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    FullDisk disk(folder, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    // Pointing RINGVALE_REGISTRY at the small disk's folder and installing the defaults again
    // places the store there; its bytes are captured before the disk is filled.
    qputenv("RINGVALE_REGISTRY", QFile::encodeName(folder));
    env.installDefaults();
    const QString file = IniRegistry(folder).fileFor(kStoreRoot);
    const QByteArray before = storeBytes(file);
    ASSERT_NE(before, "missing");
    ASSERT_TRUE(disk.fill());
    SettingsTransaction changes;
    for (const StoredSetting& setting : Setting::all())
        changes.set(setting, QString(200, u'x'));
    EXPECT_FALSE(changes.commit());
    EXPECT_TRUE(changes.failure().contains(u"No space left on device"_s)) << changes.failure().toStdString();
    EXPECT_EQ(storeBytes(file), before);
    disk.free();
    // The store works again once there is room.
    changes.set(Setting::chkAnimate, u"1"_s);
    EXPECT_TRUE(changes.commit()) << changes.failure().toStdString();
    EXPECT_EQ(SettingText(Setting::chkAnimate), u"1");
}

// A lock that cannot be taken (its file is a folder): refused, with the reason.
TEST_F(SettingsTransactionTest, AStoreThatCannotBeLockedIsNotWritten)
{
    const QString file = storeFile();
    const QByteArray before = storeBytes(file);
    const QString lock = SharedFileLock::lockPathFor(file);
    // Removing any lock file and making a folder at its path leaves a lock that cannot be taken.
    QFile::remove(lock);
    ASSERT_TRUE(QDir().mkpath(lock));
    SettingsTransaction changes;
    changes.set(Setting::chkAnimate, u"1"_s);
    EXPECT_FALSE(changes.commit());
    EXPECT_TRUE(changes.failure().contains(u"lock"_s)) << changes.failure().toStdString();
    EXPECT_EQ(storeBytes(file), before);
}

} // namespace
