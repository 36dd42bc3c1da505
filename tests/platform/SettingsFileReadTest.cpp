/*
 * Tests SettingsFileRead::read on each kind of thing that can sit at the store's path. Every row
 * builds it in a fresh temporary folder, reads it with a 16-byte bound, and compares the state,
 * the reason text and the bytes read. Each read goes through readInTime, so a read that blocks, as
 * one on a FIFO can, fails its row instead of hanging the run.
 */
#include "platform/SettingsFileRead.h"

#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using ReadState = SettingsFileRead::Result::State;

// The read on a thread of its own: its result, or nothing when it did not
// come back in time. Then a writer opens the path, which lets a read that
// waits for one go on, so a test of a regression fails instead of hanging.
std::optional<SettingsFileRead::Result> readInTime(const QString& path, qint64 bound)
{
    std::promise<SettingsFileRead::Result> promise;
    std::future<SettingsFileRead::Result> result = promise.get_future();
    // The thread captures by reference; the join below keeps the promise and the path alive until
    // it has set its value.
    std::thread reader([&] { promise.set_value(SettingsFileRead::read(path, bound)); });
    const bool inTime
        = result.wait_for(std::chrono::milliseconds(testTimeout(2000))) == std::future_status::ready;
    if (!inTime) {
        // O_NONBLOCK lets this open return at once even when nothing reads; a read blocked in
        // opening a FIFO goes on once a writer has opened it.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
    }
    // Joined on both paths, because destroying a joinable std::thread calls std::terminate.
    reader.join();
    if (!inTime)
        return std::nullopt;
    return result.get();
}

bool writeStoreFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure, so no row runs on a partial file.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Only a regular file is read, through links; whatever else has the store's
// name is refused at once, saying what it is, and so is a file past the
// bound, before a byte of it is read.
TEST(SettingsFileRead, OnlyARegularFileWithinTheBoundIsRead)
{
    // With 16, the 16-byte row is read whole and the 17-byte row is refused.
    constexpr qint64 kBound = 16;
    // Lives outside the rows so the socket row can hand its listening descriptor back, to be
    // closed after the read.
    int socketFd = -1;
    const struct {
        const char* name;
        std::function<bool(const QString& path, const QString& folder)> make;
        ReadState state;
        QString why;
        QByteArray bytes;
    } rows[] = {
        {"a regular file",
            [](const QString& path, const QString&) { return writeStoreFile(path, "[A]\r\nb=sz:1\r\n"); },
            ReadState::Read, QString(), "[A]\r\nb=sz:1\r\n"},
        {"exactly the bound",
            [](const QString& path, const QString&) { return writeStoreFile(path, QByteArray(16, 'x')); },
            ReadState::Read, QString(), QByteArray(16, 'x')},
        {"a link to a regular file",
            [](const QString& path, const QString& folder) {
                return writeStoreFile(folder + u"/real"_s, "a") && QFile::link(folder + u"/real"_s, path);
            },
            ReadState::Read, QString(), "a"},
        {"nothing", [](const QString&, const QString&) { return true; }, ReadState::Missing, QString(), {}},
        {"a link to nothing",
            [](const QString& path, const QString& folder) { return QFile::link(folder + u"/gone"_s, path); },
            ReadState::Missing, QString(), {}},
        {"past the bound",
            [](const QString& path, const QString&) { return writeStoreFile(path, QByteArray(17, 'x')); },
            ReadState::Unreadable, u"it is larger than 16 bytes"_s, {}},
        {"a folder", [](const QString& path, const QString&) { return QDir().mkdir(path); },
            ReadState::Unreadable, u"it is a folder, not a regular file"_s, {}},
        {"a FIFO",
            [](const QString& path, const QString&) {
                return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
            },
            ReadState::Unreadable, u"it is a FIFO (named pipe), not a regular file"_s, {}},
        {"a link to a FIFO",
            [](const QString& path, const QString& folder) {
                return ::mkfifo(QFile::encodeName(folder + u"/fifo"_s).constData(), 0600) == 0
                    && QFile::link(folder + u"/fifo"_s, path);
            },
            ReadState::Unreadable, u"it is a FIFO (named pipe), not a regular file"_s, {}},
        {"a socket",
            [&socketFd](const QString& path, const QString&) {
                socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                const QByteArray name = QFile::encodeName(path);
                // sun_path needs room for the name and its terminating zero; the zeroed address
                // supplies the zero, and a name that does not fit fails the row.
                if (socketFd < 0 || size_t(name.size()) >= sizeof address.sun_path)
                    return false;
                std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
                // bind creates the socket file at the store's path.
                return ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
                    && ::listen(socketFd, 1) == 0;
            },
            ReadState::Unreadable, u"it is a socket, not a regular file"_s, {}},
        {"a link to a device that never ends",
            [](const QString& path, const QString&) { return QFile::link(u"/dev/zero"_s, path); },
            ReadState::Unreadable, u"it is a character device, not a regular file"_s, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir folder;
        // Every row uses the store's file name in a folder of its own, so no row sees another's
        // files.
        const QString path = folder.filePath(u"HKEY_LOCAL_MACHINE.ini"_s);
        ASSERT_TRUE(row.make(path, folder.path()));
        const std::optional<SettingsFileRead::Result> read = readInTime(path, kBound);
        // Closed before the asserts, so the descriptor is released even when one of them ends the
        // test.
        if (socketFd >= 0) {
            ::close(socketFd);
            socketFd = -1;
        }
        // No result means readInTime gave up and opened a writer to free the read.
        ASSERT_TRUE(read.has_value()) << "the read waited";
        EXPECT_EQ(read->state, row.state);
        EXPECT_EQ(read->why, row.why);
        EXPECT_EQ(read->bytes, row.bytes);
    }
}
