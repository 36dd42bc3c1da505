#include "common/RecordFile.h"
#include "common/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kSize = 8;

QByteArray rec(char c)
{
    return QByteArray(kSize, c);
}

// Catches the warnings said while it lives, those of a module's own
// category too.
class WarningsCaught {
public:
    explicit WarningsCaught(QStringList& into)
    {
        s_into = &into;
        m_previous = qInstallMessageHandler(&keep);
    }
    ~WarningsCaught()
    {
        qInstallMessageHandler(m_previous);
        s_into = nullptr;
    }
    WarningsCaught(const WarningsCaught&) = delete;
    WarningsCaught& operator=(const WarningsCaught&) = delete;

private:
    static void keep(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg && s_into)
            s_into->append(text);
    }
    static inline QStringList* s_into = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class RecordFileTest : public ::testing::Test {
protected:
    void write(const QByteArray& data)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(data), data.size());
    }
    QByteArray contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Data"));
    RecordFile file{path, kSize};
};

TEST_F(RecordFileTest, AppendCreatesFolderAndFileAndNumbersFromOne)
{
    const RecordFile nested(dir.filePath(QStringLiteral("Log/2026/12/10/Data")), kSize);
    EXPECT_EQ(nested.append(rec('a')), 1);
    EXPECT_EQ(nested.append(rec('b')), 2);
    EXPECT_EQ(nested.count(), 2);
    EXPECT_EQ(nested.read(2), rec('b'));
}

TEST_F(RecordFileTest, TornTailIsNotCountedAndTheNextAppendCutsIt)
{
    write(rec('a') + rec('b') + QByteArray("xyz"));
    EXPECT_EQ(file.count(), 2);
    EXPECT_FALSE(file.read(3));
    EXPECT_EQ(file.append(rec('c')), 3);
    EXPECT_EQ(contents(), rec('a') + rec('b') + rec('c'));
}

TEST_F(RecordFileTest, ReadRefusesNumbersOutsideTheFile)
{
    write(rec('a') + rec('b'));
    for (qint32 n : {-1, 0, 3})
        EXPECT_FALSE(file.read(n)) << n;
    EXPECT_EQ(file.read(1), rec('a'));
}

TEST_F(RecordFileTest, ScanStopsAtTheFirstMatchAndLeavesAMissingFileMissing)
{
    int visited = 0;
    EXPECT_EQ(file.scan([&](const QByteArray&) { return ++visited, true; }), -1);
    EXPECT_EQ(visited, 0);
    EXPECT_FALSE(QFile::exists(path));

    write(rec('a') + rec('b') + rec('b') + QByteArray("bbbb"));
    EXPECT_EQ(file.scan([&](const QByteArray& r) { return ++visited, r == rec('b'); }), 2);
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(file.scan([](const QByteArray& r) { return r == rec('z'); }), -1);
}

TEST_F(RecordFileTest, RemoveMovesLaterRecordsDownAndRefusesNumbersOutsideTheFile)
{
    write(rec('1') + rec('2') + rec('3') + rec('4') + rec('5'));
    for (qint32 n : {-1, 0, 6}) {
        EXPECT_FALSE(file.remove(n)) << n;
        EXPECT_EQ(contents().size(), 5 * kSize) << "a refused delete cut the file";
    }
    EXPECT_TRUE(file.remove(2));
    EXPECT_EQ(contents(), rec('1') + rec('3') + rec('4') + rec('5'));
    EXPECT_TRUE(file.remove(4)); // the last one
    EXPECT_EQ(contents(), rec('1') + rec('3') + rec('4'));
}

TEST_F(RecordFileTest, RemovingTheOnlyRecordLeavesAnEmptyFile)
{
    write(rec('1'));
    EXPECT_TRUE(file.remove(1));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(contents().size(), 0);
    EXPECT_FALSE(file.remove(1));
}

TEST_F(RecordFileTest, ReplaceRewritesOneRecordAndRefusesNumbersOutsideTheFile)
{
    write(rec('1') + rec('2') + QByteArray("tail"));
    EXPECT_FALSE(file.replace(3, rec('x')));
    EXPECT_FALSE(file.replace(1, QByteArray("short")));
    EXPECT_TRUE(file.replace(2, rec('x')));
    EXPECT_EQ(contents(), rec('1') + rec('x'));
}

TEST_F(RecordFileTest, MissingFileIsNeitherRewrittenNorCreated)
{
    EXPECT_EQ(file.count(), 0);
    EXPECT_FALSE(file.remove(1));
    EXPECT_FALSE(file.replace(1, rec('x')));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(RecordFileTest, RewriteKeepsTheFilesPermissions)
{
    write(rec('1') + rec('2'));
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(file.remove(1));
    // Owner, group and other bits; Qt's "user" bits mirror whoever runs the test.
    const QFileDevice::Permissions mode = QFile::permissions(path) & QFileDevice::Permissions(0x7077);
    EXPECT_EQ(mode, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

// A record goes into the file at its name and never through a link put
// there (a call stored in someone's other file, a torn tail cut off their
// file's end, or a file made where a link to nothing leads), nor into
// another name of the file (a hard link someone made, or a backup of hard
// links): the name first becomes a file of its own holding the whole
// records it held, said once, and the record goes there; what the link led
// to stays byte for byte.
TEST_F(RecordFileTest, ALinkAtTheNameBecomesAFileOfItsOwnBeforeARecordGoesIn)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    const QByteArray theirs = rec('a') + rec('b') + QByteArray("torn");
    enum class Link { Symbolic, Hard };
    const struct {
        const char* name;
        Link link;
        std::function<bool()> makeTarget; // false: failed
        QByteArray before; // the whole records the name held
        QByteArray says;
    } rows[] = {
        {"a symbolic link to a file of records", Link::Symbolic,
            [&] {
                QFile other(elsewhere);
                return other.open(QIODevice::WriteOnly) && other.write(theirs) == theirs.size();
            },
            rec('a') + rec('b'), "was replaced by a file of its own holding what"},
        {"a hard link, as a backup makes", Link::Hard,
            [&] {
                QFile other(elsewhere);
                return other.open(QIODevice::WriteOnly) && other.write(theirs) == theirs.size();
            },
            rec('a') + rec('b'), "names (a hard link); it is now a file of its own"},
        {"a symbolic link to nothing", Link::Symbolic, [] { return true; }, {}, "which does not exist"},
        // Nothing is read from it, and nothing waits for a writer.
        {"a symbolic link to a FIFO", Link::Symbolic,
            [&] { return ::mkfifo(QFile::encodeName(elsewhere).constData(), 0600) == 0; }, {},
            "which is no regular file"},
        {"a symbolic link to a folder", Link::Symbolic, [&] { return QDir().mkdir(elsewhere); }, {},
            "which is no regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path);
        QFile::remove(elsewhere);
        QDir().rmdir(elsewhere);
        ASSERT_TRUE(row.makeTarget());
        const auto snapshot = [&] {
            QFile other(elsewhere);
            return other.open(QIODevice::ReadOnly) ? std::optional(other.readAll()) : std::nullopt;
        };
        const std::optional<QByteArray> targetBefore
            = QFileInfo(elsewhere).isFile() ? snapshot() : std::nullopt;
        struct stat before { };
        const std::optional<mode_t> targetKind
            = ::lstat(QFile::encodeName(elsewhere).constData(), &before) == 0
            ? std::optional<mode_t>(before.st_mode & S_IFMT)
            : std::nullopt;
        if (row.link == Link::Hard) {
            ASSERT_EQ(
                ::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::link(elsewhere, path));
        }
        QStringList warned;
        {
            const WarningsCaught caught(warned);
            EXPECT_EQ(file.append(rec('c')), qint32(row.before.size() / kSize) + 1)
                << SharedFile::lastWriteFailure().toStdString();
            EXPECT_EQ(file.append(rec('d')), qint32(row.before.size() / kSize) + 2);
        }
        // Looked at without following a link, so nothing waits on a FIFO.
        struct stat st { };
        EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_nlink, 1u);
        if (S_ISREG(st.st_mode)) {
            EXPECT_EQ(contents(), row.before + rec('c') + rec('d'));
        }
        EXPECT_EQ(warned.size(), 1) << warned.join(u'\n').toStdString();
        for (const QString& said : warned) {
            EXPECT_TRUE(said.contains(path) && said.contains(QLatin1StringView(row.says)))
                << said.toStdString();
        }
        if (targetBefore) {
            EXPECT_EQ(snapshot(), targetBefore);
        }
        // What it led to is as it was: its kind, and a file's bytes.
        struct stat after { };
        const bool there = ::lstat(QFile::encodeName(elsewhere).constData(), &after) == 0;
        EXPECT_EQ(there, targetKind.has_value());
        if (there && targetKind) {
            EXPECT_EQ(after.st_mode & S_IFMT, *targetKind);
        }
    }
}

// A FIFO or a socket at the name holds no record: an empty file of its own
// takes its place, said once, and the record is kept instead of lost;
// nothing waits on the FIFO.
TEST_F(RecordFileTest, AFifoOrASocketAtTheNameBecomesAFileOfItsOwn)
{
    const struct {
        const char* name;
        std::function<bool()> make;
        const char* says;
    } rows[] = {
        {"a FIFO", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, "was a FIFO"},
        {"a socket",
            [&] {
                const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const QByteArray name = QFile::encodeName(path);
                if (fd < 0 || size_t(name.size()) >= sizeof(address.sun_path))
                    return false;
                std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
                const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
                ::close(fd);
                return bound;
            },
            "was a socket"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path);
        ASSERT_TRUE(row.make());
        QStringList warned;
        {
            const WarningsCaught caught(warned);
            EXPECT_EQ(file.append(rec('a')), 1) << SharedFile::lastWriteFailure().toStdString();
            EXPECT_EQ(file.append(rec('b')), 2);
        }
        // Looked at without opening it: a FIFO left there would hold the reader.
        struct stat st { };
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        ASSERT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(contents(), rec('a') + rec('b'));
        ASSERT_EQ(warned.size(), 1) << warned.join(u'\n').toStdString();
        EXPECT_TRUE(warned.first().contains(QLatin1StringView(row.says))) << warned.first().toStdString();
    }
}

// A whole rewrite (a delete) reads where a link at the name leads and puts
// a file of its own in the link's place.
TEST_F(RecordFileTest, ARewriteThroughALinkPutsAFileOfItsOwnInItsPlace)
{
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
    QFile other(elsewhere);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_EQ(other.write(rec('a') + rec('b')), 2 * kSize);
    other.close();
    ASSERT_TRUE(QFile::link(elsewhere, path));

    EXPECT_TRUE(file.remove(1));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(contents(), rec('b'));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), rec('a') + rec('b'));
}
