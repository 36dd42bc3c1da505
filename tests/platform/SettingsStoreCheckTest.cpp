/*
 * Tests SettingsStoreCheck::check against a store written into a TestEnvironment's registry
 * folder. Missing, empty, damaged, foreign-only and folder stores each get their own state and a
 * one-line problem that names the path and both commands that rebuild the store, while the shipped
 * defaults are Ok with no problem. A copy cut after the product key stays usable with a warning. A
 * store that is no regular file, or is past IniRegistry::kMaxFileBytes, is Unreadable with the
 * read's reason.
 */
#include "platform/SettingsStoreCheck.h"

#include "platform/IniRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using State = SettingsStoreCheck::Result::State;

// The defaults are installed in a throwaway environment that ends with this function, so only
// their bytes are kept; the result is empty if the file cannot be opened.
QByteArray shippedStore()
{
    TestEnvironment env;
    env.installShippedDefaults();
    QFile file(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SettingsStoreCheck, TellsAStoreTheProgramsCannotUseFromOneTheyCan)
{
    const QByteArray shipped = shippedStore();
    // Rows built from the shipped bytes prove nothing unless those bytes hold the product key's
    // header.
    ASSERT_TRUE(shipped.contains("[SOFTWARE\\Brask\\Ringvale 1.1"));
    const struct {
        const char* name;
        std::optional<QByteArray> content; // nothing: no file
        bool folder;
        State state;
        QString says;
    } rows[] = {
        {"no store", std::nullopt, false, State::Missing, u"no settings store at "_s},
        {"empty", QByteArray(), false, State::NoProductKey,
            u"holds no key HKLM\\SOFTWARE\\Brask\\Ringvale 1.1"_s},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR garbage", 23), false, State::NoProductKey,
            u"(empty or damaged)"_s},
        {"cut short in its first line", shipped.left(12), false, State::NoProductKey, u"holds no key"_s},
        {"another product's keys only", "[SOFTWARE\\Other]\nA=sz:1\n", false, State::NoProductKey,
            u"holds no key"_s},
        {"a folder", std::nullopt, true, State::Unreadable, u"cannot read the settings store "_s},
        {"the shipped defaults", shipped, false, State::Ok, QString()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh environment for each row, so no store is left over from the row before.
        TestEnvironment env;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        if (row.folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        if (row.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Empty content still creates the file, which is what sets "empty" apart from "no
            // store".
            file.write(*row.content);
        }
        const SettingsStoreCheck::Result result = SettingsStoreCheck::check();
        EXPECT_EQ(result.state, row.state);
        // usable() must be true for Ok and false for every other state.
        EXPECT_EQ(result.usable(), row.state == State::Ok);
        // The path is reported even when nothing is there.
        EXPECT_EQ(result.file, path);
        if (row.state == State::Ok) {
            EXPECT_TRUE(result.problem.isEmpty()) << result.problem.toStdString();
            continue;
        }
        // Where, what, and what to run; one line.
        EXPECT_TRUE(result.problem.contains(row.says)) << result.problem.toStdString();
        EXPECT_TRUE(result.problem.contains(path)) << result.problem.toStdString();
        EXPECT_TRUE(result.problem.contains(u"`make run`"_s));
        EXPECT_TRUE(result.problem.contains(u"`ringvale-reg import data/Defaults.reg`"_s));
        EXPECT_FALSE(result.problem.contains(u'\n'));
    }
}

// A copy cut in its last value still runs, but the value may be wrong: said once.
TEST(SettingsStoreCheck, StoreCutShortAfterTheProductKeyIsUsableWithAWarning)
{
    TestEnvironment env;
    env.installShippedDefaults();
    const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray shipped = file.readAll();
    file.close();
    // The untouched defaults give no warning, so the warning below comes from the cut.
    EXPECT_TRUE(SettingsStoreCheck::check().warning.isEmpty());

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Drops the last three bytes and appends a control byte, so the file ends inside a line; the
    // warning must not echo that byte.
    file.write(shipped.left(shipped.size() - 3) + "\x01");
    file.close();
    const SettingsStoreCheck::Result result = SettingsStoreCheck::check();
    // Still usable, because the product key comes before the cut.
    EXPECT_TRUE(result.usable());
    EXPECT_TRUE(result.warning.contains(u"ends in the middle of a line"_s)) << result.warning.toStdString();
    EXPECT_TRUE(result.warning.contains(path));
    EXPECT_FALSE(result.warning.contains(u'\x01'));
}

// The check reads what the store holds, as the store reads it: a regular
// file within the store's bound. Anything else cannot be read and is not
// taken as damaged, which would put the defaults in its place.
TEST(SettingsStoreCheck, AStoreThatIsNoRegularFileOrPastTheBoundIsUnreadable)
{
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        QString why;
    } rows[] = {
        {"over the bound",
            [](const QString& path) {
                QFile file(path);
                // resize grows the file one byte past the bound without writing its content.
                return file.open(QIODevice::WriteOnly) && file.resize(IniRegistry::kMaxFileBytes + 1);
            },
            u"it is larger than %1 bytes"_s.arg(IniRegistry::kMaxFileBytes)},
        {"a link to a device that never ends",
            [](const QString& path) { return QFile::link(u"/dev/zero"_s, path); },
            u"it is a character device, not a regular file"_s},
        {"a link to nothing", [](const QString& path) { return QFile::link(path + u".gone"_s, path); },
            u"it is a link to nothing"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
        ASSERT_TRUE(row.make(path));
        const SettingsStoreCheck::Result result = SettingsStoreCheck::check();
        EXPECT_EQ(result.state, State::Unreadable);
        // The problem opens with the path and the reason, then "; " and the rest.
        EXPECT_TRUE(
            result.problem.startsWith(u"cannot read the settings store %1: %2; "_s.arg(path, row.why)))
            << result.problem.toStdString();
    }
}
