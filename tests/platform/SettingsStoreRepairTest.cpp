#include "platform/SettingsStoreRepair.h"

#include "common/RegistryRoutines.h"
#include "common/SettingsTable.h"
#include "platform/SettingsStoreCheck.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

mode_t modeOf(const QString& path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

const QString kCopyName = u"HKEY_LOCAL_MACHINE.ini.damaged-20261210-093000"_s;

} // namespace

// What cannot be used is kept beside the store, byte for byte and private,
// and the shipped defaults take its place; what can, or what is no file of
// settings at all, is left alone.
TEST(SettingsStoreRepair, KeepsADamagedStoreAsideAndWritesTheShippedDefaults)
{
    QByteArray shipped;
    {
        TestEnvironment env;
        env.installShippedDefaults();
        shipped = readAll(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    }
    ASSERT_TRUE(shipped.contains("[SOFTWARE\\Brask\\Ringvale 1.1"));
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file
        bool folder;
        bool repaired;
    } rows[] = {
        {"random bytes", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe garbage\n", 27), false, true},
        {"empty", QByteArray(), false, true},
        // The product's key is there, then lines no write leaves.
        {"cut short with garbage after it",
            shipped.left(shipped.size() / 2) + "\x93\xff\x01 no=setting\n\x02]x\n", false, true},
        {"another product's keys only", "[SOFTWARE\\Other]\nA=sz:1\n", false, true},
        {"the shipped defaults", shipped, false, false},
        // A copy cut in its last line runs with a warning (SettingsStoreCheck).
        {"cut short in its last line", shipped.left(shipped.size() - 3), false, false},
        {"no store", std::nullopt, false, false},
        {"a folder", std::nullopt, true, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        TestClock clock;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        if (row.folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        if (row.content)
            writeAll(path, *row.content);

        const SettingsStoreRepair::Outcome outcome = SettingsStoreRepair::repairIfDamaged();
        EXPECT_EQ(outcome.repaired, row.repaired);
        EXPECT_TRUE(outcome.failure.isEmpty()) << outcome.failure.toStdString();
        const QStringList copies = QDir(env.registryFolder()).entryList({u"*.damaged-*"_s});
        if (!row.repaired) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(outcome.message().isEmpty());
            if (row.content) {
                EXPECT_EQ(readAll(path), *row.content);
            }
            continue;
        }
        ASSERT_EQ(copies, QStringList{kCopyName});
        const QString copy = env.registryFolder() + u'/' + kCopyName;
        EXPECT_EQ(outcome.damagedCopy, copy);
        EXPECT_EQ(readAll(copy), *row.content);
        EXPECT_EQ(modeOf(copy), 0600u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_TRUE(outcome.message().contains(copy)) << outcome.message().toStdString();
        // The shipped defaults, as `make run` imports them.
        EXPECT_TRUE(SettingsStoreCheck::check().usable());
        EXPECT_EQ(SettingText(Setting::Select), u"English.txt");
        EXPECT_EQ(SettingText(Setting::txtlNumOfItemsInLast), u"30");
        EXPECT_TRUE(RegistryRoutines::forProduct(u"Dater"_s).KeyExists()) << "keys without values too";
        // The web pages, on by default, get a password of their own.
        EXPECT_EQ(SettingText(Setting::chkAllowWWWRemoteAccess), u"1");
        EXPECT_EQ(SettingText(Setting::chkWWWProtect), u"1");
        EXPECT_EQ(SettingText(Setting::txtWWWPass).size(), 20);
        EXPECT_TRUE(SettingText(Setting::txtWWWUserName).startsWith(u"ringvale-"));
    }
}

// A second damage in the same second keeps both copies.
TEST(SettingsStoreRepair, ASecondCopyInTheSameSecondGetsANameOfItsOwn)
{
    TestEnvironment env;
    TestClock clock;
    const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    writeAll(path, "first garbage\n");
    ASSERT_TRUE(SettingsStoreRepair::repairIfDamaged().repaired);
    writeAll(path, "second garbage\n");
    const SettingsStoreRepair::Outcome second = SettingsStoreRepair::repairIfDamaged();
    ASSERT_TRUE(second.repaired);
    EXPECT_EQ(second.damagedCopy, env.registryFolder() + u'/' + kCopyName + u"-2"_s);
    EXPECT_EQ(readAll(env.registryFolder() + u'/' + kCopyName), "first garbage\n");
    EXPECT_EQ(readAll(second.damagedCopy), "second garbage\n");
    // The repaired store is left alone.
    EXPECT_FALSE(SettingsStoreRepair::repairIfDamaged().repaired);
}
