#include "desktop/shell/DamagedStoreNotice.h"

#include "platform/SettingsStoreCheck.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

// A damaged store is said once, in a box that does not hold the start up and
// shows the kept copy's path as plain text; a healthy store says nothing.
TEST(DamagedStoreNotice, ADamagedStoreIsSaidOnceInABoxThatLeavesTheStartGoingOn)
{
    TestEnvironment env;
    env.installDefaults();
    EXPECT_EQ(RepairDamagedStore(), nullptr);

    QFile store(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("<b>not</b> settings\n\x01\x02\n");
    store.close();
    const QPointer<QMessageBox> box = RepairDamagedStore();
    ASSERT_FALSE(box.isNull());
    // Shown once the main window is: in front of it, as its dialog.
    EXPECT_FALSE(box->isVisible());
    QWidget mainWindow;
    mainWindow.resize(400, 300);
    mainWindow.show();
    ShowDamagedStoreNotice(box, &mainWindow);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(box->isWindow());
    EXPECT_EQ(box->parentWidget(), &mainWindow);
    EXPECT_GT(box->width(), 100);
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    const QStringList copies = QDir(env.registryFolder()).entryList({u"*.damaged-*"_s});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(box->text().contains(env.registryFolder() + u'/' + copies.first()))
        << box->text().toStdString();
    EXPECT_TRUE(SettingsStoreCheck::check().usable());

    // Repaired once: the next start says nothing.
    EXPECT_EQ(RepairDamagedStore(), nullptr);
    box->close();
    EXPECT_TRUE(waitUntil([&] { return box.isNull(); }));
}

// A store with one bad line: the box names that line, and the settings stay.
TEST(DamagedStoreNotice, ABadLineIsNamedByItsNumber)
{
    TestEnvironment env;
    env.installDefaults();
    QFile store(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s);
    ASSERT_TRUE(store.open(QIODevice::ReadWrite));
    const QByteArray text = store.readAll();
    const QByteArray edited = text + "cmbLineStat=dword:1x\n";
    ASSERT_TRUE(store.seek(0));
    store.write(edited);
    store.close();
    const QString line = u"(line %1)"_s.arg(text.count('\n') + 1);

    const QPointer<QMessageBox> box = RepairDamagedStore();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->text().contains(line)) << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(u"every other setting is kept"_s)) << box->text().toStdString();
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    EXPECT_EQ(store.readAll().count('\n'), text.count('\n')) << "only the bad line goes";
    delete box.data();
}

// A store that is no file of settings (here a FIFO, which a read would wait
// on for ever) is left alone and said at once, with what it is.
TEST(DamagedStoreNotice, AStoreThatIsNoRegularFileIsSaidAtOnce)
{
    TestEnvironment env;
    const QString path = env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Should the start wait on it after all, writers let each wait go on,
    // so the test fails instead of hanging.
    std::atomic<bool> done = false;
    std::thread release([&] {
        const QDeadlineTimer deadline(testTimeout(3000));
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (!deadline.hasExpired())
                continue;
            const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    });
    QElapsedTimer took;
    took.start();
    const QPointer<QMessageBox> box = RepairDamagedStore();
    const bool inTime = !took.hasExpired(testTimeout(3000));
    done = true;
    release.join();
    EXPECT_TRUE(inTime) << "the start waited on the FIFO";
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->text().startsWith(
        u"cannot read the settings store %1: it is a FIFO (named pipe), not a regular file"_s.arg(path)))
        << box->text().toStdString();
    EXPECT_TRUE(QFileInfo(path).exists()) << "left where it is";
    EXPECT_TRUE(QDir(env.registryFolder()).entryList({u"*.damaged-*"_s}).isEmpty());
    delete box.data();
}
