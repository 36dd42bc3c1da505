#include "platform/DamagedCopies.h"

#include "platform/IniRegistry.h"
#include "tests/support/TestClock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kCopiesRoot = qint32(0x80000002);

QByteArray copyContent(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Puts a line no program can read, numbered, at the end of the store, as a
// person typing into it might; the next write sets it aside.
void appendBadLine(const QString& store, int number)
{
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("bad line " + QByteArray::number(number) + "\n");
}

} // namespace

// Each write after a new bad line keeps one copy of the store as it was,
// which may hold an old password: only the newest ten stay. The clock stands
// still here, so every copy is of one second and their numbers order them.
TEST(DamagedCopies, EachWriteKeepsOneCopyAndOnlyTheNewestTenStay)
{
    QTemporaryDir folder;
    TestClock clock;
    IniRegistry store(folder.path());
    ASSERT_TRUE(store.createKey(kCopiesRoot, u"Soft"_s));
    const QString file = store.fileFor(kCopiesRoot);
    // Not copies of ours: a link to a file outside, and a folder, named as
    // copies are. Neither is counted nor removed.
    QTemporaryDir outside;
    const QString kept = outside.filePath(u"kept"_s);
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("someone's file");
    keptFile.close();
    ASSERT_TRUE(QFile::link(kept, file + u".damaged-20000101-000000"_s));
    ASSERT_TRUE(QDir().mkdir(file + u".damaged-20000101-000001"_s));

    constexpr int kWrites = 13;
    for (int write = 1; write <= kWrites; ++write) {
        SCOPED_TRACE(write);
        appendBadLine(file, write);
        ASSERT_EQ(store.setValue(kCopiesRoot, u"Soft"_s, u"n"_s, {1, QByteArray::number(write) + '\0'}),
            RegistryBackend::Success);
        const QStringList copies = DamagedCopies::list(file);
        ASSERT_EQ(copies.size(), std::min<qsizetype>(write, DamagedCopies::kKept));
        // This write's line is in the newest copy; the oldest copy kept holds
        // the line of the ninth write before it.
        EXPECT_TRUE(copyContent(copies.last()).contains(QByteArray("bad line " + QByteArray::number(write))));
        const int oldest = std::max<int>(1, write - int(DamagedCopies::kKept) + 1);
        EXPECT_TRUE(
            copyContent(copies.first()).contains(QByteArray("bad line " + QByteArray::number(oldest))))
            << copies.first().toStdString();
    }
    EXPECT_TRUE(QFileInfo(file + u".damaged-20000101-000000"_s).isSymLink());
    EXPECT_EQ(copyContent(kept), "someone's file");
    EXPECT_TRUE(QFileInfo(file + u".damaged-20000101-000001"_s).isDir());
}
