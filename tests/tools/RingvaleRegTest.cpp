#include "common/RegistryRoutines.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kGeneral = u"HKLM\\SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabGeneral"_s;

} // namespace

// Scripts test the exit status; a person reads standard error. Neither is
// left guessing why nothing came back.
TEST(RingvaleReg, EveryFailureSaysWhatIsMissing)
{
    TestEnvironment env;
    env.installDefaults();
    const struct {
        const char* name;
        QStringList args;
        int exitCode;
        QString out;
        QString err; // what standard error holds; empty: nothing at all
    } rows[] = {
        {"value that is set", {u"get"_s, kGeneral, u"txtlNumOfItemsInLast"_s}, 0, u"30\n"_s, {}},
        {"value that is empty", {u"set"_s, kGeneral, u"Empty"_s, QString()}, 0, {}, {}},
        {"empty reads as empty", {u"get"_s, kGeneral, u"Empty"_s}, 0, u"\n"_s, {}},
        {"missing value", {u"get"_s, kGeneral, u"NoSuchValue"_s}, 1, {},
            u"ringvale-reg: no value NoSuchValue in "_s + kGeneral + u'\n'},
        {"missing key", {u"get"_s, kGeneral + u"\\Nowhere"_s, u"ChkRunAsProc"_s}, 1, {},
            u"ringvale-reg: no key "_s + kGeneral + u"\\Nowhere\n"_s},
        {"delete of a missing value", {u"delete"_s, kGeneral, u"NoSuchValue"_s}, 1, {},
            u"ringvale-reg: cannot delete NoSuchValue in "_s + kGeneral + u" (is it there?)\n"_s},
        {"set into a missing key makes it", {u"set"_s, kGeneral + u"\\Nowhere"_s, u"A"_s, u"1"_s}, 0, {}, {}},
        {"and the value is stored", {u"get"_s, kGeneral + u"\\Nowhere"_s, u"A"_s}, 0, u"1\n"_s, {}},
        {"unknown root", {u"get"_s, u"HKXX\\Foo"_s, u"A"_s}, 2, {}, u"usage: ringvale-reg "_s},
        {"unreadable import", {u"import"_s, env.programFolder() + u"/none.reg"_s}, 2, {},
            u"ringvale-reg: cannot read "_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QProcess reg;
        reg.setProcessEnvironment(env.processEnvironment());
        reg.start(TestEnvironment::binary(u"ringvale-reg"_s), row.args);
        ASSERT_TRUE(reg.waitForFinished(testTimeout(10000)));
        EXPECT_EQ(reg.exitCode(), row.exitCode);
        EXPECT_EQ(QString::fromUtf8(reg.readAllStandardOutput()), row.out);
        const QString err = QString::fromUtf8(reg.readAllStandardError());
        if (row.err.isEmpty()) {
            EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        } else {
            EXPECT_TRUE(err.startsWith(row.err)) << err.toStdString();
        }
    }
}

// An import file whose key line was damaged in place, or joined to the line
// above by bytes no text holds (a NUL run, a form feed, a byte-order mark
// where a line end was lost): the values after it are refused, each said
// with its line, and none goes into the key above.
TEST(RingvaleReg, ImportFilesNoValueUnderTheKeyAboveADamagedKeyLine)
{
    TestEnvironment env;
    env.installDefaults();
    const QString webKey = kGeneral + u"\\Web"_s;
    const QByteArray web = "[" + webKey.toUtf8() + "]\n";
    const struct {
        const char* name;
        QByteArray keyLine; // the web key's line as damaged, after line 2
        QList<int> refused; // the lines said as no value
    } rows[] = {
        {"a NUL before its [", QByteArray(1, '\0') + web, {3, 4}},
        {"a form feed before its [", "\f" + web, {3, 4}},
        {"its [ gone", web.mid(1), {3, 4}},
        {"a value joined to it by NULs", "Subject=call" + QByteArray(4, '\0') + web, {3, 4}},
        {"a value joined to it by a form feed", "Subject=call\f" + web, {3, 4}},
        {"a value joined to it by a byte-order mark", "Subject=call\xEF\xBB\xBF" + web, {3, 4}},
        {"a comment joined to it by NULs", "; the web" + QByteArray(2, '\0') + web, {3, 4}},
        // Where two files were put together: the key line as it stands.
        {"a byte-order mark at its start", "\xEF\xBB\xBF" + web, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = env.programFolder() + u"/damaged.reg"_s;
        QFile reg(file);
        ASSERT_TRUE(reg.open(QIODevice::WriteOnly | QIODevice::Truncate));
        reg.write("[" + kGeneral.toUtf8() + "]\nImported=1\n" + row.keyLine + "txtWWWPort=8080\n");
        reg.close();
        const RegistryRoutines general(RegistryRoutines::HKEY_LOCAL_MACHINE, kGeneral.mid(5), QString());
        const RegistryRoutines webValues(RegistryRoutines::HKEY_LOCAL_MACHINE, webKey.mid(5), QString());
        static_cast<void>(webValues.DeleteValue(u"txtWWWPort"_s));
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-reg"_s), {u"import"_s, file});
        ASSERT_TRUE(tool.waitForFinished(testTimeout(10000)));
        EXPECT_EQ(tool.exitCode(), row.refused.isEmpty() ? 0 : 1);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_EQ(err.count(u": not a value line"_s), row.refused.size()) << err.toStdString();
        for (const int number : row.refused)
            EXPECT_TRUE(err.contains(u"%1:%2: not a value line"_s.arg(file).arg(number)))
                << err.toStdString();
        EXPECT_EQ(general.getString(u"Imported"_s), u"1"_s);
        EXPECT_FALSE(general.hasValue(u"txtWWWPort"_s));
        EXPECT_FALSE(general.hasValue(u"Subject"_s));
        EXPECT_EQ(webValues.hasValue(u"txtWWWPort"_s), row.refused.isEmpty());
    }
}

// A settings store kept among one's dotfiles and linked into place: a write
// puts a file of its own at the store's name and never writes where the
// link leads, and says so once, naming both, so the person knows the
// dotfiles copy no longer follows.
TEST(RingvaleReg, AWriteThatReplacesALinkAtTheStoreSaysSoOnce)
{
    TestEnvironment env;
    env.installDefaults();
    const QString store = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    const QString dotfiles = env.programFolder() + u"/dotfiles/ringvale.ini"_s;
    const struct {
        const char* name;
        bool leadsNowhere;
        QStringList args;
        QString said; // after "ringvale-reg: The settings store STORE was a link to DOTFILES"
    } rows[] = {
        {"a link to the store", false, {u"set"_s, kGeneral, u"Written"_s, u"1"_s},
            u"; it is now a file of its own, and "_s + dotfiles
                + u" keeps the settings as they were before.\n"_s},
        {"a link to nothing", true, {u"create"_s, kGeneral},
            u", which does not exist; it is now a file of its own.\n"_s},
    };
    ASSERT_TRUE(QDir().mkpath(env.programFolder() + u"/dotfiles"_s));
    ASSERT_TRUE(QFile::rename(store, dotfiles));
    QFile kept(dotfiles);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray settings = kept.readAll();
    kept.close();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(store);
        QFile::remove(dotfiles);
        if (!row.leadsNowhere) {
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write(settings) == settings.size());
            kept.close();
        }
        ASSERT_TRUE(QFile::link(dotfiles, store));
        const auto run = [&] {
            QProcess reg;
            reg.setProcessEnvironment(env.processEnvironment());
            reg.start(TestEnvironment::binary(u"ringvale-reg"_s), row.args);
            EXPECT_TRUE(reg.waitForFinished(testTimeout(10000)));
            EXPECT_EQ(reg.exitCode(), 0);
            return QString::fromUtf8(reg.readAllStandardError());
        };

        EXPECT_EQ(run(),
            u"ringvale-reg: The settings store "_s + store + u" was a link to "_s + dotfiles + row.said);
        // Said once: the store is a file of its own from then on.
        EXPECT_EQ(run(), QString());

        EXPECT_FALSE(QFileInfo(store).isSymLink());
        EXPECT_TRUE(QFileInfo(store).isFile());
        if (row.leadsNowhere) {
            EXPECT_FALSE(QFileInfo::exists(dotfiles));
            continue;
        }
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), settings) << "what the link led to stays byte for byte";
        kept.close();
        const RegistryRoutines general(RegistryRoutines::HKEY_LOCAL_MACHINE, kGeneral.mid(5), QString());
        EXPECT_EQ(general.getString(u"Written"_s), u"1"_s);
        EXPECT_EQ(general.getString(u"txtlNumOfItemsInLast"_s), u"30"_s) << "the settings it held are kept";
    }
}
