/*
 * Checks that four settings windows stay usable when an OK cannot save for lack of disk space.
 * Each case builds its window through a lambda and gets back a FilledWindow: the window, the one
 * box the test types into, and that window's OK button. The store folder's files are copied out, a
 * small disk is mounted over the folder, and the copies are written back onto it. The windows
 * therefore read their usual settings but can be made to run out of room. In each case the disk is
 * filled before the first OK and freed before the second.
 */
#include "desktop/settings/frmAccess.h"
#include "desktop/settings/frmForward.h"
#include "desktop/settings/frmMailDetails.h"
#include "desktop/settings/frmSmtp.h"
#include "tests/desktop/settings/ForwardFixture.h"
#include "tests/desktop/settings/SettingsGroups.h"
#include "tests/support/FullDisk.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One settings window as a person fills it: the box typed into, and its OK.
struct FilledWindow {
    // Held as a QDialog so windows of different classes fit one case table; it owns the window,
    // while box and ok point into it.
    std::unique_ptr<QDialog> window;
    QLineEdit* box = nullptr;
    QPushButton* ok = nullptr;
};

template<typename Window>
FilledWindow filledWindow(std::unique_ptr<Window> window, QLineEdit* Window::*box)
{
    // Both pointers are read before the window is moved into the result, because the unique_ptr is
    // empty after the move.
    QLineEdit* typedInto = window.get()->*box;
    QPushButton* ok = window->cmdOK;
    return FilledWindow{std::move(window), typedInto, ok};
}

using SettingsSaveFailureTest = ForwardFixture;

// The store's files, to be put back once a small disk is mounted over them.
QMap<QString, QByteArray> readStoreFiles(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) {
        QFile in(file.filePath());
        // A file that cannot be opened is still kept under its name, with empty contents, so it is
        // recreated when the files are written back.
        files.insert(file.fileName(), in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray());
    }
    return files;
}

bool writeStoreFiles(const QString& folder, const QMap<QString, QByteArray>& files)
{
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile out(folder + u'/' + it.key());
        // Stops at the first file that cannot be opened or is written short, for example on a full
        // disk; files already written stay as they are.
        if (!out.open(QIODevice::WriteOnly) || out.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

} // namespace

// OK that cannot store keeps the window open with what was typed; the
// message says why, and the next OK, with room again, stores it and closes.
TEST_F(SettingsSaveFailureTest, OkThatCannotStoreKeepsTheWindowAndTheTypedText)
{
    store(kSmtp, u"MAPI"_s, u"1"_s); // the forwarding window then needs no server
    struct Case {
        const char* window;
        QString group;
        QString name;
        QString typed;
        std::function<FilledWindow()> open;
    };
    const Case cases[] = {
        {"frmForward", u"Forward\\Mail"_s, u"txtMailTo"_s, u"ann@example.org"_s,
            [&] {
                auto w = std::make_unique<frmForward>(state.services, state.stores, &queue);
                w->chkSendToMail->setChecked(true);
                return filledWindow(std::move(w), &frmForward::txtMailTo);
            }},
        {"frmMailDetails", kMailDetails, u"txtSubject"_s, u"A call came"_s,
            [&] {
                return filledWindow(
                    std::make_unique<frmMailDetails>(state.services), &frmMailDetails::txtSubject);
            }},
        {"frmSmtp", kSmtp, u"txtSMTP"_s, u"smtp.example.org:587"_s,
            [&] {
                auto w = std::make_unique<frmSmtp>(state.services);
                w->ptnAppSMTP->setChecked(true);
                return filledWindow(std::move(w), &frmSmtp::txtSMTP);
            }},
        {"frmAccess", u"RemoteAccess\\TabInternetAccess"_s, u"txtWWWPort"_s, u"8090"_s,
            [&] {
                return filledWindow(
                    std::make_unique<frmAccess>(state.services, nullptr), &frmAccess::txtWWWPort);
            }},
    };
    const QString folder = env.registryFolder();
    const QMap<QString, QByteArray> files = readStoreFiles(folder);
    ASSERT_FALSE(files.isEmpty());
    // Mounting hides the files just read, which is why they are written back once the disk is in
    // place.
    FullDisk disk(folder, 256 * 1024);
    REQUIRE_FULL_DISK(disk);
    ASSERT_TRUE(writeStoreFiles(folder, files));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        FilledWindow f = c.open();
        f.window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f.window.get()));
        f.box->setText(c.typed);
        // Counted before OK so the check below sees exactly one new message from this case,
        // whatever earlier cases added.
        const qsizetype messages = dialogs.messageRequests.size();
        ASSERT_TRUE(disk.fill());
        f.ok->click();
        ASSERT_EQ(dialogs.messageRequests.size(), messages + 1);
        EXPECT_TRUE(dialogs.messageRequests.constLast().text.contains(u"No space left on device"_s))
            << dialogs.messageRequests.constLast().text.toStdString();
        EXPECT_TRUE(f.window->isVisible());
        EXPECT_EQ(f.box->text(), c.typed);
        // Compared only against the typed text, so whatever the store held before for this name
        // may still be there.
        EXPECT_NE(stored(c.group, c.name), c.typed);

        disk.free();
        f.ok->click();
        EXPECT_FALSE(f.window->isVisible());
        EXPECT_EQ(stored(c.group, c.name), c.typed);
        // The successful OK adds no message, so the count is still the one left by the failed
        // save.
        EXPECT_EQ(dialogs.messageRequests.size(), messages + 1);
    }
}
