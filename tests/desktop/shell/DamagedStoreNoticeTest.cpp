#include "desktop/shell/DamagedStoreNotice.h"

#include "platform/SettingsStoreCheck.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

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
