#include "common/ChannelMessages.h"
#include "common/RegistryRoutines.h"
#include "platform/IniRegistry.h"
#include "platform/MessageControl.h"
#include "tests/e2e/DesktopInstallation.h"
#include "tests/support/JournalFiles.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

enum class Writer { SettingsTool, ServiceOnOpenWeb, DesktopAtStart };

void PrintTo(Writer writer, std::ostream* out)
{
    *out << (writer == Writer::SettingsTool      ? "the settings tool"
            : writer == Writer::ServiceOnOpenWeb ? "the service on OPEN_WEB"
                                                 : "the desktop at start");
}

const QByteArray kLineStat = "[SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabLineStat]";
const QByteArray kComment = "# the line opens in the evening";
const QByteArray kUnreadable = "cmbLineStat=dword:1x";

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every value of a store file, for comparing two of them.
QMap<QString, QByteArray> valuesOf(const QByteArray& text)
{
    QMap<QString, QByteArray> values;
    const IniRegistry::Tree tree = IniRegistry::parse(text);
    for (auto key = tree.cbegin(); key != tree.cend(); ++key) {
        values.insert(key.key() + u'\\', QByteArray());
        for (const IniRegistry::NamedValue& value : key->values)
            values.insert(key.key() + u'\\' + value.name.toLower(), value.value.data);
    }
    return values;
}

// A store a person edited by hand (a comment, a blank line and a line no
// program can read, typed into the line's key) and the first program that
// writes it: the settings tool, the service when told to open the web page,
// or the desktop as it starts. Each keeps the comment and the blank line
// where they were, keeps the store as it was beside it, private, says the
// unreadable line's number where its messages go, and keeps every value.
class HandEditedStore : public DesktopInstallation, public ::testing::WithParamInterface<Writer> {
protected:
    QString store() const { return env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s; }

    // Puts the three lines below the line's key; the unreadable line's number.
    qsizetype editByHand()
    {
        QList<QByteArray> lines = contentOf(store()).split('\n');
        const qsizetype header = lines.indexOf(kLineStat);
        EXPECT_GE(header, 0);
        lines.insert(header + 1, kComment);
        lines.insert(header + 2, kUnreadable);
        lines.insert(header + 3, QByteArray());
        edited = lines.join('\n');
        QFile file(store());
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        EXPECT_EQ(file.write(edited), edited.size());
        return header + 3;
    }

    QString systemJournal() const
    {
        QString text;
        for (const QFileInfo& day : QDir(env.programFolder() + u"/Journal"_s).entryInfoList({u"*_Sys.txt"_s}))
            text += journalEntries(day.filePath()).join(u'\n');
        return text;
    }

    QByteArray edited;
};

TEST_P(HandEditedStore, TheFirstWriteKeepsCommentsAndSetsTheUnreadableLineAside)
{
    const QString lineStat = u"Properties\\TabLineStat"_s;
    const QString access = u"RemoteAccess\\TabInternetAccess"_s;
    ASSERT_NO_FATAL_FAILURE(set(access, u"chkAllowWWWRemoteAccess"_s, u"0"_s));
    ASSERT_NO_FATAL_FAILURE(set(lineStat, u"txtTimeOn"_s, u"16:30:00"_s));
    QString said;
    QString written; // the value the writer was asked to write, as "key\name"
    QByteArray writtenData;
    QString journal; // the service's system journal
    qsizetype line = 0;

    switch (GetParam()) {
    case Writer::SettingsTool: {
        line = editByHand();
        QProcess tool;
        tool.setProcessEnvironment(env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-reg"_s),
            {u"set"_s, u"HKLM\\"_s + RegistryRoutines::productKey() + u'\\' + lineStat, u"txtTimeOn"_s,
                u"17:15:00"_s});
        ASSERT_TRUE(tool.waitForFinished(testTimeout(10000)));
        EXPECT_EQ(tool.exitCode(), 0);
        said = QString::fromUtf8(tool.readAllStandardError());
        EXPECT_TRUE(said.startsWith(u"ringvale-reg: The settings store "_s)) << said.toStdString();
        written = lineStat.toLower() + u"\\txttimeon"_s;
        writtenData = QByteArray("17:15:00", 9);
        break;
    }
    case Writer::ServiceOnOpenWeb: {
        // Edited while it runs: its start found nothing to repair.
        Svc svc(env, {u"-gc"_s}, std::nullopt, true);
        ASSERT_TRUE(svc.waitForLoaded()) << svc.userStderr().constData();
        line = editByHand();
        MessageControl proc;
        ASSERT_TRUE(waitUntil([&] { return proc.Channel(ChannelNumber::ProcChannel); }));
        proc.Send(MessageName::OpenWeb.toString());
        ASSERT_TRUE(proc.Flush(3000));
        ASSERT_TRUE(svc.waitForLine("RingvaleSvc: The settings store ", 10000).has_value())
            << svc.userStderr().constData();
        EXPECT_TRUE(waitUntil([&] {
            return RegistryRoutines::forProduct(access).getString(u"chkAllowWWWRemoteAccess"_s) == u"1";
        }));
        proc.Send(MessageName::Unload.toString());
        ASSERT_TRUE(proc.Flush(3000));
        EXPECT_EQ(svc.waitForExit(10000), 0);
        said = QString::fromUtf8(svc.userStderr());
        // The system journal says it too.
        journal = systemJournal();
        written = access.toLower() + u"\\chkallowwwwremoteaccess"_s;
        writtenData = QByteArray("1", 2);
        break;
    }
    case Writer::DesktopAtStart: {
        line = editByHand();
        QTemporaryDir out;
        startDesktop({u"--screenshot"_s, out.filePath(u"main.png"_s)});
        ASSERT_TRUE(desktop.waitForFinished(testTimeout(30000)));
        said = QString::fromUtf8(this->said());
        EXPECT_EQ(desktop.exitCode(), 0) << said.toStdString();
        EXPECT_TRUE(waitUntil(serviceEnded, 20000));
        break;
    }
    }

    EXPECT_EQ(said.count(u"lines that are no settings"_s), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(u"(line %1)"_s.arg(line))) << said.toStdString();
    const QStringList copies = QDir(env.registryFolder()).entryList({u"HKEY_LOCAL_MACHINE.ini.damaged-*"_s});
    ASSERT_EQ(copies.size(), 1);
    const QString copy = env.registryFolder() + u'/' + copies.first();
    EXPECT_TRUE(said.contains(copy)) << said.toStdString();
    if (GetParam() == Writer::ServiceOnOpenWeb) {
        EXPECT_TRUE(journal.contains(u"(line %1)"_s.arg(line))) << journal.toStdString();
        EXPECT_TRUE(journal.contains(copy)) << journal.toStdString();
    }
    EXPECT_EQ(contentOf(copy), edited);
    struct stat info { };
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "it may hold passwords";

    // The comment and the blank line where they were, without the line
    // between them.
    const QByteArray after = contentOf(store());
    EXPECT_TRUE(after.contains(QByteArray(kLineStat + "\n" + kComment + "\n\n"))) << after.constData();
    EXPECT_FALSE(after.contains(kUnreadable)) << after.constData();
    // Every value, the written one changed.
    QMap<QString, QByteArray> expected = valuesOf(edited);
    if (!written.isEmpty())
        expected[u"software\\brask\\ringvale 1.1\\"_s + written] = writtenData;
    const QMap<QString, QByteArray> values = valuesOf(after);
    for (auto value = expected.cbegin(); value != expected.cend(); ++value)
        EXPECT_EQ(values.value(value.key(), "<missing>"), value.value()) << value.key().toStdString();
}

INSTANTIATE_TEST_SUITE_P(EachWriter, HandEditedStore,
    ::testing::Values(Writer::SettingsTool, Writer::ServiceOnOpenWeb, Writer::DesktopAtStart),
    [](const ::testing::TestParamInfo<Writer>& info) {
        return info.param == Writer::SettingsTool    ? std::string("SettingsTool")
            : info.param == Writer::ServiceOnOpenWeb ? std::string("ServiceOnOpenWeb")
                                                     : std::string("DesktopAtStart");
    });

} // namespace
