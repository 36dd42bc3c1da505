// Without a folder of the user's own named by XDG_RUNTIME_DIR the real
// service, the tools and the desktop's channels meet in a runtime folder in
// the user's own cache folder. Another user cannot take that name first;
// the name the programs once used in the shared temporary folder anyone
// could, and a folder there changes nothing.
#include "common/ChannelMessages.h"
#include "platform/MessageControl.h"
#include "tests/support/LineEventTexts.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedWorkingFolder.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr uid_t kOtherUid = 65534;

// A folder of another user's at a path, removed at the end.
class PlantedFolder {
public:
    explicit PlantedFolder(const QString& path)
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkdir(m_path.constData(), 0755) == 0 && ::chmod(m_path.constData(), 0755) == 0
            && ::chown(m_path.constData(), kOtherUid, kOtherUid) == 0;
    }
    ~PlantedFolder() { ::rmdir(m_path.constData()); }
    PlantedFolder(const PlantedFolder&) = delete;
    PlantedFolder& operator=(const PlantedFolder&) = delete;

    bool made() const { return m_made; }

private:
    QByteArray m_path;
    bool m_made = false;
};

struct Ran {
    int exitCode = -1;
    QByteArray err;
};

Ran runTool(const QProcessEnvironment& environment, const QString& tool, const QStringList& arguments,
    const QString& workingFolder = QString())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.start(TestEnvironment::binary(tool), arguments);
    if (!process.waitForFinished(testTimeout(10000)))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        process.readAllStandardError()};
}

// The runtime folder's name for a program folder.
QString runtimeFolderName(const QString& programFolder)
{
    return u"ringvale-"_s + QString::number(getuid()) + u'-'
        + QString::fromLatin1(QCryptographicHash::hash(
            QFileInfo(programFolder).canonicalFilePath().toUtf8(), QCryptographicHash::Sha256)
                                  .toHex()
                                  .left(16));
}

} // namespace

// Started from different working folders, with the environment naming a
// relative folder or one that everyone can write into (where another user
// made the runtime folder's name first), the service, the tools and the
// desktop's channels still meet, in the user's own cache folder, and the
// service says which folder it passed over.
TEST(RuntimeFolderPassedOver, ProgramsStartedFromDifferentFoldersMeetInTheUsersOwn)
{
    TestEnvironment env;
    env.installDefaults();
    const QString name = runtimeFolderName(env.programFolder());
    const struct {
        const char* name;
        const char* runtime; // XDG_RUNTIME_DIR, below the scratch folder unless relative
        const char* cache; // XDG_CACHE_HOME, the same
        bool relative;
    } rows[] = {
        {"a relative XDG_RUNTIME_DIR", "run", nullptr, true},
        {"XDG_RUNTIME_DIR open to everyone", "shared", nullptr, false},
        {"XDG_CACHE_HOME open to everyone", nullptr, "shared", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Short: the runtime folder's path must fit a socket path.
        QTemporaryDir scratch(QDir::tempPath() + u"/rf-XXXXXX"_s);
        ASSERT_TRUE(scratch.isValid());
        const QString s = scratch.path();
        const QString home = s + u"/h"_s;
        const QString shared = s + u"/shared"_s;
        ASSERT_TRUE(QDir().mkpath(home) && QDir().mkpath(shared));
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        // Each program starts in a folder of its own, each with a "run" in it.
        for (const char* folder : {"desktop/run", "service/run", "tool/run"})
            ASSERT_TRUE(QDir(s).mkpath(QString::fromLatin1(folder)));
        std::optional<PlantedFolder> planted;
        if (getuid() == 0 && !row.relative) {
            planted.emplace(shared + u'/' + name);
            ASSERT_TRUE(planted->made());
        }
        const auto value = [&](const char* path) -> std::optional<QByteArray> {
            if (!path)
                return std::nullopt;
            return row.relative ? QByteArray(path) : QFile::encodeName(s + u'/' + QString::fromLatin1(path));
        };
        const ScopedEnv runtime("XDG_RUNTIME_DIR", value(row.runtime));
        const ScopedEnv cache("XDG_CACHE_HOME", value(row.cache));
        const ScopedEnv homeFolder("HOME", QFile::encodeName(home));
        QProcessEnvironment environment = env.processEnvironment();
        environment.remove(u"XDG_RUNTIME_DIR"_s);
        environment.remove(u"XDG_CACHE_HOME"_s);
        for (const auto& [variable, path] :
            {std::pair{u"XDG_RUNTIME_DIR"_s, row.runtime}, std::pair{u"XDG_CACHE_HOME"_s, row.cache}}) {
            if (const std::optional<QByteArray> set = value(path))
                environment.insert(variable, QFile::decodeName(*set));
        }
        environment.insert(u"HOME"_s, home);
        environment.insert(u"PULSE_RUNTIME_PATH"_s, home + u"/pulse"_s);
        environment.insert(u"RINGVALE_AUDIO_SINK"_s, home + u"/sink"_s);

        const QString folder = home + u"/.cache/"_s + name;
        MessageControl events;
        QStringList received;
        {
            const ScopedWorkingFolder desktop(s + u"/desktop"_s);
            events.Channel(ChannelNumber::EventChannel);
        }
        QObject::connect(
            &events, &MessageControl::MessageArrived, [&](const QString& text) { received.append(text); });
        if (events.socketPath().section(u'/', 0, -2) != folder) {
            ADD_FAILURE() << "the desktop's channel is in " << events.socketPath().toStdString();
            continue;
        }

        QProcess service;
        service.setProcessEnvironment(environment);
        service.setWorkingDirectory(s + u"/service"_s);
        service.start(TestEnvironment::binary(u"RingvaleSvc"_s), {u"-gc"_s});
        ASSERT_TRUE(
            waitUntil([&] { return received.contains(kOpen) || service.state() == QProcess::NotRunning; }));
        ASSERT_TRUE(received.contains(kOpen)) << service.readAllStandardError().constData();

        const QString tool = s + u"/tool"_s;
        const Ran status = runTool(environment, u"ringvale-line"_s, {u"status"_s}, tool);
        EXPECT_EQ(status.exitCode, 0) << status.err.constData();
        const Ran unload = runTool(environment, u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s}, tool);
        EXPECT_EQ(unload.exitCode, 0) << unload.err.constData();
        ASSERT_TRUE(service.waitForFinished(testTimeout(10000)));
        EXPECT_EQ(service.exitCode(), 0);
        const QString said = QString::fromUtf8(service.readAllStandardError());
        if (row.relative) {
            EXPECT_FALSE(said.contains(u"the runtime folder is in"_s)) << said.toStdString();
        } else {
            EXPECT_TRUE(said.contains(u"the runtime folder is in %1/.cache, not in %2: "_s.arg(home, shared)))
                << said.toStdString();
        }

        for (const char* run : {"desktop/run", "service/run", "tool/run"})
            EXPECT_TRUE(QDir(s + u'/' + QString::fromLatin1(run)).isEmpty()) << run;
        if (planted) {
            struct stat st { };
            ASSERT_EQ(::lstat(QFile::encodeName(shared + u'/' + name).constData(), &st), 0);
            EXPECT_EQ(st.st_uid, kOtherUid);
            EXPECT_TRUE(QDir(shared + u'/' + name).isEmpty());
        } else {
            EXPECT_FALSE(QFileInfo::exists(shared + u'/' + name));
        }
    }
}

TEST(RuntimeFolderWithoutXdg, ProgramsMeetInTheUsersCacheFolderWhateverTmpHolds)
{
    TestEnvironment env;
    env.installDefaults();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString name = u"ringvale-"_s + QString::number(getuid()) + u'-'
        + QString::fromLatin1(
            QCryptographicHash::hash(env.programFolder().toUtf8(), QCryptographicHash::Sha256)
                .toHex()
                .left(16));
    const QString oldName = QDir::tempPath() + u'/' + name;
    std::optional<PlantedFolder> planted;
    if (getuid() == 0) {
        planted.emplace(oldName);
        ASSERT_TRUE(planted->made()) << oldName.toStdString();
    }

    // As the desktop has it, and every program started from here.
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnv noCache("XDG_CACHE_HOME", std::nullopt);
    const ScopedEnv homeFolder("HOME", QFile::encodeName(home.path()));
    QProcessEnvironment environment = env.processEnvironment();
    environment.remove(u"XDG_RUNTIME_DIR"_s);
    environment.remove(u"XDG_CACHE_HOME"_s);
    environment.insert(u"HOME"_s, home.path());
    // Without XDG_RUNTIME_DIR the sound server's client keeps its own
    // folder in /tmp unless told where.
    environment.insert(u"PULSE_RUNTIME_PATH"_s, home.filePath(u"pulse"_s));
    environment.insert(u"RINGVALE_AUDIO_SINK"_s, home.filePath(u"sink"_s));

    // Bound before the service starts, as the desktop's 307.
    MessageControl events;
    events.Channel(ChannelNumber::EventChannel);
    QStringList received;
    QObject::connect(
        &events, &MessageControl::MessageArrived, [&](const QString& text) { received.append(text); });
    const QString folder = home.path() + u"/.cache/"_s + name;
    ASSERT_EQ(events.socketPath().section(u'/', 0, -2), folder);

    QProcess service;
    service.setProcessEnvironment(environment);
    service.start(TestEnvironment::binary(u"RingvaleSvc"_s), {u"-gc"_s});
    ASSERT_TRUE(
        waitUntil([&] { return received.contains(kOpen) || service.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(received.contains(kOpen)) << service.readAllStandardError().constData();
    EXPECT_TRUE(QFileInfo::exists(folder + u"/RingvaleSvc.lock"_s));

    const Ran status = runTool(environment, u"ringvale-line"_s, {u"status"_s});
    EXPECT_EQ(status.exitCode, 0) << status.err.constData();
    const Ran unload = runTool(environment, u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s});
    EXPECT_EQ(unload.exitCode, 0) << unload.err.constData();
    ASSERT_TRUE(service.waitForFinished(testTimeout(10000)));
    EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().constData();

    struct stat st { };
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    if (planted) {
        // Untouched: still the other user's, and empty.
        ASSERT_EQ(::lstat(QFile::encodeName(oldName).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, kOtherUid);
        EXPECT_TRUE(
            QDir(oldName).isEmpty(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot));
    } else {
        EXPECT_FALSE(QFileInfo::exists(oldName));
    }
}

// One program folder reached by two names (RINGVALE_HOME naming a link to
// it): a service started through one and the programs started through the
// other meet in one runtime folder. The desktop's channel hears the
// service, a second service finds the first running, and UNLOAD sent
// through the other name ends it.
TEST(RuntimeFolderOfALinkedProgramFolder, ProgramsStartedThroughTwoNamesMeet)
{
    TestEnvironment env;
    env.installDefaults();
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString link = scratch.filePath(u"prog"_s);
    ASSERT_TRUE(QFile::link(env.programFolder(), link));
    QProcessEnvironment throughLink = env.processEnvironment();
    throughLink.insert(u"RINGVALE_HOME"_s, link);

    // Bound through the folder's own name, as the desktop's 307.
    MessageControl events;
    events.Channel(ChannelNumber::EventChannel);
    QStringList received;
    QObject::connect(
        &events, &MessageControl::MessageArrived, [&](const QString& text) { received.append(text); });

    QProcess service;
    service.setProcessEnvironment(throughLink);
    service.start(TestEnvironment::binary(u"RingvaleSvc"_s), {u"-gc"_s});
    ASSERT_TRUE(
        waitUntil([&] { return received.contains(kOpen) || service.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(received.contains(kOpen)) << service.readAllStandardError().constData();

    QProcess second;
    second.setProcessEnvironment(env.processEnvironment());
    second.start(TestEnvironment::binary(u"RingvaleSvc"_s), {u"-gc"_s});
    ASSERT_TRUE(second.waitForFinished(testTimeout(10000)));
    EXPECT_TRUE(second.readAllStandardError().contains("already running for the program folder"));
    EXPECT_EQ(service.state(), QProcess::Running);

    const Ran status = runTool(env.processEnvironment(), u"ringvale-line"_s, {u"status"_s});
    EXPECT_EQ(status.exitCode, 0) << status.err.constData();
    const Ran unload
        = runTool(env.processEnvironment(), u"ringvale-chan"_s, {u"send"_s, u"305"_s, u"UNLOAD"_s});
    EXPECT_EQ(unload.exitCode, 0) << unload.err.constData();
    ASSERT_TRUE(service.waitForFinished(testTimeout(10000)));
    EXPECT_EQ(service.exitCode(), 0) << service.readAllStandardError().constData();
}
