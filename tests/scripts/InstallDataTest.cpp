/*
 * Runs scripts/install-data through bash in fresh TestEnvironment installations, reading and
 * writing the web-access settings with RegistryRoutines. A first install must generate a user name
 * and a 20-character password, switch protection and remote access on, and print where the
 * password is kept without ever printing the password. It must also leave the settings store
 * readable only by its owner, keep the password out of every file of the program folder, and keep
 * the same values on the next run. A table of existing stores checks which values a later install
 * keeps, fills in or switches on.
 */
#include "common/RegistryRoutines.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Key of the web-access values, relative to the product as forProduct takes it; passwordHint
// spells out the full key.
const QString kWeb = u"RemoteAccess\\TabInternetAccess"_s;

// An exitCode of -1 stands for a run that timed out or did not exit normally.
struct Install {
    int exitCode = -1;
    QString out;
    QString err;
};

// scripts/install-data as `make run` calls it.
Install install(const TestEnvironment& env)
{
    // The process gets the environment's variables, and the script is given the program folder and
    // the path of the settings tool.
    QProcess process;
    process.setProcessEnvironment(env.processEnvironment());
    process.start(u"bash"_s,
        {QStringLiteral(RINGVALE_SOURCE_DIR "/scripts/install-data"), env.programFolder(),
            TestEnvironment::binary(u"ringvale-reg"_s)});
    // A run that did not end counts as failed, never as the exit code 0 of
    // a process that has not ended yet.
    if (!process.waitForFinished(testTimeout(30000))) {
        // The process is killed and then reaped before its output is read.
        process.kill();
        process.waitForFinished();
        return {-1, QString::fromUtf8(process.readAllStandardOutput()), u"did not end in time"_s};
    }
    // A run that crashed counts as -1 instead of whatever exitCode reports for it.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardOutput()),
        QString::fromUtf8(process.readAllStandardError())};
}

// Takes no environment: the test expects it to read the store of the TestEnvironment made last, as
// the read after the second installation is made shows.
QString web(const char* name)
{
    return RegistryRoutines::forProduct(kWeb).getString(QString::fromLatin1(name));
}

// A null value deletes the name, and the result of DeleteValue is ignored because the name may
// already be absent; a failed ASSERT returns only from this helper.
void setWeb(const char* name, const char* value)
{
    const RegistryRoutines reg = RegistryRoutines::forProduct(kWeb);
    if (value)
        ASSERT_TRUE(reg.setString(QString::fromLatin1(name), QString::fromLatin1(value)));
    else
        static_cast<void>(reg.DeleteValue(QString::fromLatin1(name))); // missing already is fine
}

// The line install-data prints in place of the password, with two leading spaces and a trailing
// newline: a command that reads the password back from the store.
QString passwordHint()
{
    return u"  password:  "_s + TestEnvironment::binary(u"ringvale-reg"_s)
        + u" get 'HKLM\\SOFTWARE\\Brask\\Ringvale 1.1\\RemoteAccess\\TabInternetAccess' txtWWWPass\n"_s;
}

} // namespace

TEST(InstallData, FirstInstallProtectsThePagesWithAGeneratedPassword)
{
    TestEnvironment env;
    const Install first = install(env);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString user = web("txtWWWUserName");
    const QString password = web("txtWWWPass");
    EXPECT_EQ(web("chkWWWProtect"), u"1"_s);
    EXPECT_EQ(web("chkAllowWWWRemoteAccess"), u"1"_s);
    // The user name is "ringvale-" followed by six lower-case letters or digits; the password is
    // exactly 20 letters or digits.
    EXPECT_TRUE(QRegularExpression(u"^ringvale-[a-z0-9]{6}$"_s).match(user).hasMatch()) << user.toStdString();
    EXPECT_TRUE(QRegularExpression(u"^[A-Za-z0-9]{20}$"_s).match(password).hasMatch());

    // The address, the user name and how to read the password; never the password.
    EXPECT_TRUE(first.out.contains(u"Web page: http://localhost:8080/"_s)) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(u"  user name: "_s + user + u'\n')) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(passwordHint())) << first.out.toStdString();
    // The password must appear in neither stdout nor stderr.
    EXPECT_FALSE(first.out.contains(password));
    EXPECT_FALSE(first.err.contains(password));

    // Kept only in the settings store, which no one else may read; nothing
    // with it in the program folder.
    struct stat store { };
    ASSERT_EQ(
        ::stat(QFile::encodeName(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s).constData(), &store),
        0);
    // Masking with 07777 also keeps the setuid, setgid and sticky bits, so the mode must be
    // exactly owner read and write.
    EXPECT_EQ(store.st_mode & 07777, 0600u);
    // Every file under the program folder is read, subfolders included.
    QDirIterator files(env.programFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains(password.toUtf8())) << file.fileName().toStdString();
    }

    // The next make run keeps them.
    const Install second = install(env);
    ASSERT_EQ(second.exitCode, 0);
    EXPECT_EQ(web("txtWWWUserName"), user);
    EXPECT_EQ(web("txtWWWPass"), password);
    // A second run makes no new user name and says nothing about making one, but still shows the
    // kept name.
    EXPECT_FALSE(second.out.contains(u"made a web user name"_s));
    EXPECT_TRUE(second.out.contains(u"  user name: "_s + user + u'\n'));

    // Another installation gets other ones.
    TestEnvironment other;
    ASSERT_EQ(install(other).exitCode, 0);
    // A second installation must draw a different password.
    EXPECT_NE(web("txtWWWPass"), password);
}

TEST(InstallData, StoresThatAlreadyExistAreRespected)
{
    // One row per kind of existing store. allow, protect, user and password are written over the
    // shipped defaults (a null value deletes the name); protectAfter is the chkWWWProtect expected
    // afterwards; generated means a new password is expected; says is text the output must
    // contain. For example, the earlier-defaults row has protection 0 and no credentials, so
    // protection becomes 1 and the name is generated, while an unreadable "no" is left as it is.
    const struct {
        const char* name;
        const char* allow;
        const char* protect;
        const char* user; // nullptr: missing
        const char* password;
        const char* protectAfter;
        bool generated;
        QString says;
    } rows[] = {
        // Protection off and no password is what earlier defaults left.
        {"earlier defaults, open to all", "1", "0", nullptr, nullptr, "1", true, u"  user name: ringvale-"_s},
        {"an empty password counts as none", "1", "1", "ann", "", "1", false, u"  user name: ann\n"_s},
        {"the user's own password, protection off by choice", "1", "0", "ann", "pw", "0", false,
            u"  no password asked (chkWWWProtect is 0)\n"_s},
        {"the user's own credentials", "1", "1", "ann", "pw", "1", false, u"  user name: ann\n"_s},
        // The service asks for the password unless "0" is stored.
        {"protection unreadable", "1", "no", "ann", "pw", "no", false, u"  user name: ann\n"_s},
        {"remote access off", "0", "1", "ann", "pw", "1", false,
            u"Web page: off (chkAllowWWWRemoteAccess is not 1)\n"_s},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestEnvironment env;
        env.installShippedDefaults();
        setWeb("chkAllowWWWRemoteAccess", row.allow);
        setWeb("chkWWWProtect", row.protect);
        setWeb("txtWWWUserName", row.user);
        setWeb("txtWWWPass", row.password);

        const Install result = install(env);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_EQ(web("chkWWWProtect"), QString::fromLatin1(row.protectAfter));
        EXPECT_EQ(web("chkAllowWWWRemoteAccess"), QString::fromLatin1(row.allow));
        // The user name is compared only when the row stores one; a generated name is checked
        // through says instead.
        if (row.user) {
            EXPECT_EQ(web("txtWWWUserName"), QString::fromLatin1(row.user));
        }
        // A stored empty password counts as none, so a new 20-character one is expected even where
        // generated is false; QByteArray of a null pointer is empty too, which also covers the
        // first row.
        if (row.generated || QByteArray(row.password).isEmpty()) {
            EXPECT_EQ(web("txtWWWPass").size(), 20);
        } else {
            EXPECT_EQ(web("txtWWWPass"), QString::fromLatin1(row.password));
        }
        EXPECT_TRUE(result.out.contains(row.says)) << result.out.toStdString();
    }
}
