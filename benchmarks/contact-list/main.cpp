// Times the contact list with many contacts, offscreen: opening the window
// until its rows are filled, sorting by Contact both ways and by Caller
// Number, and deleting the middle contact with the rebuild that follows.
//   bench-contact-list [--contacts N] [--rounds N]      (default 10000, 20 rounds)
// Works in a throw-away program folder; prints the median and worst of each.
#include "common/ContactFile.h"
#include "common/ContactRecord.h"
#include "desktop/contacts/frmContactList.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/DialogProvider.h"
#include "desktop/foundation/WindowRegistry.h"
#include "platform/grid/vbalGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Mixed modes, a tenth with pictures, names in several scripts, in no order.
QByteArray contactFile(int count)
{
    // Seven names picked by i % 7 for the contact and (i + 3) % 7, upper-cased, for the caller, so
    // neighbouring records differ in script and the file is not already sorted.
    static const QString names[] = {QStringLiteral("Zoë Öberg"), QStringLiteral("Ann Lee"),
        QStringLiteral("Émile Dubois"), QStringLiteral("Ünal Çelik"), QStringLiteral("Дмитрий Орлов"),
        QStringLiteral("李小龍"), QStringLiteral("Bob Stone")};
    QByteArray bytes;
    bytes.reserve(qsizetype(count) * ContactRecord::Size);
    for (int i = 0; i < count; ++i) {
        // Scatters the numeric suffixes: with count 10000, i = 1 gives 7919 and i = 2 gives 15838
        // % 10000 = 5838.
        const int key = (i * 7919) % count;
        ContactRecord record;
        record.ContactName = names[i % 7] + QStringLiteral(" %1").arg(key);
        record.PictureFile = i % 10 == 0 ? QStringLiteral("face%1.jpg").arg(i) : QString();
        record.CallerName = names[(i + 3) % 7].toUpper();
        // Derived from key so the number order differs from the name order; key 7919 gives 245489
        // % 10000 = 5489, written as 5550005489.
        record.CallerNumber = QStringLiteral("555%1").arg((key * 31) % count, 7, 10, QLatin1Char('0'));
        record.CallHandling = QString::number(1 + i % 4);
        record.EmergencyMark = i % 17 == 0 ? QStringLiteral("1") : QStringLiteral("0");
        record.EventsMode = QString::number(1 + i % 3);
        record.ActionsMode = QString::number(1 + (i / 3) % 3);
        bytes += record.toBytes();
    }
    return bytes;
}

bool writeFile(const QByteArray& bytes)
{
    const QString path = ContactFile::path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Truncate makes each round start from exactly these bytes; a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every question answered Yes.
class AnswerYes : public QtDialogProvider {
public:
    // Returns 6 for every message box, whatever it asks.
    qint16 messageBox(const MessageBoxRequest&) override { return 6; }
};

// The list's New, Edit, Dialer and Search are not timed: nothing opens.
class NoWindows final : public WindowRegistry {
public:
    // Every request is swallowed, and loaded reports no window.
    void open(const QString&, const WindowRequest&) override { }
    void load(const QString&) override { }
    QWidget* loaded(const QString&) const override { return nullptr; }
    void unloadAll() override { }
};

// Milliseconds as a double, from the nanosecond count.
double timed(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e6;
}

// Takes the list by value, so sorting leaves the caller's list alone; the median is the element at
// size / 2, the upper middle for an even count (20 values give index 10).
void report(const char* what, QList<double> values)
{
    std::sort(values.begin(), values.end());
    std::printf(
        "%-32s median %7.1f ms   worst %7.1f ms\n", what, values.at(values.size() / 2), values.last());
}

} // namespace

int main(int argc, char* argv[])
{
    // Must be set before QApplication exists, so show() works without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    // Set before DesktopState and the list read paths, so ContactFile::path() lands in the
    // temporary folder.
    qputenv("RINGVALE_HOME", QFile::encodeName(home.path()));
    AnswerYes yes;
    DesktopState state;
    state.services.dialogs = &yes;
    NoWindows windows;

    int count = 10000;
    int rounds = 20;
    const QStringList args = app.arguments().mid(1);
    // Arguments are read in pairs; an unknown flag, a missing value (args.value gives an empty
    // string) or a value below 1 stops with exit code 2.
    for (qsizetype i = 0; i < args.size(); i += 2) {
        bool ok = false;
        const int value = args.value(i + 1).toInt(&ok);
        if (!ok || value < 1 || (args[i] != u"--contacts" && args[i] != u"--rounds")) {
            std::fputs("usage: bench-contact-list [--contacts N] [--rounds N]\n", stderr);
            return 2;
        }
        (args[i] == u"--contacts" ? count : rounds) = value;
    }

    // Built once; only the writing is repeated.
    const QByteArray bytes = contactFile(count);
    QList<double> opens, ascending, descending, byNumber, rebuilds, deletes;
    for (int r = 0; r < rounds; ++r) {
        // Rewritten each round because the previous round's delete left count - 1 contacts.
        if (!writeFile(bytes)) {
            std::fputs("cannot write the contact file\n", stderr);
            return 1;
        }
        // Declared inside the loop, so each round's window is destroyed before the next is opened.
        std::unique_ptr<frmContactList> list;
        opens << timed([&] {
            list = std::make_unique<frmContactList>(state.services, state.stores, windows);
            list->show();
            // Lets queued work run inside the timing, so the figure covers filling the rows, not
            // just constructing the window.
            QApplication::processEvents();
        });
        if (list->GridContactList->Rows() != count) {
            std::fputs("the list did not show every contact\n", stderr);
            return 1;
        }
        const auto sort = [&](qint32 column) {
            return timed([&] {
                list->GridContactList_ColumnClick(column);
                QApplication::processEvents();
            });
        };
        // The same column is clicked twice; the second click is the one reported as descending.
        ascending << sort(frmContactList::colContactName);
        descending << sort(frmContactList::colContactName);
        byNumber << sort(frmContactList::colCallerNumber);
        rebuilds << timed([&] {
            // Rebuilds the already open list with count / 2 as its argument.
            list->CreateList(count / 2);
            QApplication::processEvents();
        });
        deletes << timed([&] {
            // The delete's question is answered by AnswerYes, so it proceeds; the row check below
            // confirms one row fewer.
            list->cToolbar1_ButtonClick(frmContactList::btnDelete);
            QApplication::processEvents();
        });
        if (list->GridContactList->Rows() != count - 1) {
            std::fputs("the delete did not take\n", stderr);
            return 1;
        }
    }
    std::printf("%d contacts, %d rounds\n", count, rounds);
    report("open until filled", opens);
    report("sort by Contact ascending", ascending);
    report("sort by Contact descending", descending);
    report("sort by Caller Number", byNumber);
    report("rebuild of the open list", rebuilds);
    report("delete the middle and rebuild", deletes);
    return 0;
}
