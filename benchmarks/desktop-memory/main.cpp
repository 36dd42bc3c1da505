// The real Ringvale's resident memory over many calls: the desktop
// (offscreen, its diagnostics on) over the RingvaleSvc it starts, calls
// offered on the simulated line one after another, every other one from a
// contact whose calls show the tray balloon, the rest from unknown numbers
// with the caller pop-up; names plain and with markup characters.
//   bench-desktop-memory [--calls N] [--mark M] [--every K] [--close] [--tray]
// Prints the desktop's VmRSS after M calls and after N (defaults 100 and
// 1,000), and every K calls between when asked. Goal: under 2 MB between
// the two. --close: each pop-up closes itself after its first second and
// the next call waits for that (a window made and destroyed per call; about
// half a second more a call). The desktop runs offscreen unless
// QT_QPA_PLATFORM says otherwise; --tray: an X server with a tray host
// (benchmarks/desktop-memory-tray.sh starts one), whose taking the
// desktop's icon the calls wait for. BENCH_DESKTOP_WRAPPER runs the desktop
// under a tool ("heaptrack -o FILE"); the figures are then the desktop's
// own, found among the tool's processes.
#include "benchmarks/support/LineBench.h"
#include "common/ChannelMessages.h"
#include "common/ContactFile.h"
#include "common/ContactRecord.h"
#include "common/SettingsTable.h"
#include "platform/IniRegistry.h"
#include "platform/MessageControl.h"
#include "platform/SimulatedLineProtocol.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

using LineBench::lineRequest;
using LineBench::run;
using LineBench::runUntil;

namespace {

const QString kContactNumber = u"5558880000"_s;
const QString kContactName = u"Balloon Contact"_s;

// A contact whose own events show its calls in the tray balloon.
bool writeBalloonContact()
{
    const QString path = ContactFile::path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    ContactRecord contact;
    contact.ContactName = kContactName;
    contact.CallerName = u"Tom & Jerry"_s;
    contact.CallerNumber = kContactNumber;
    contact.CallHandling = u"1"_s;
    contact.EmergencyMark = u"0"_s;
    contact.EventsMode = u"3"_s;
    contact.ShowCallDetails = u"1"_s;
    contact.DisplayStyle = u"1"_s;
    contact.PlayCallSound = u"0"_s;
    contact.SayText = u"0"_s;
    contact.ActionsMode = u"1"_s;
    file.write(contact.toBytes());
    return file.commit();
}

// The desktop's resident set in KiB, 0 when it cannot be read.
qint64 residentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The process running program: pid itself or one of its descendants.
qint64 runningProgram(qint64 pid, const QString& program)
{
    if (QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath() == program)
        return pid;
    const QStringList children = QString::fromLatin1([&] {
        QFile file(u"/proc/%1/task/%1/children"_s.arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }())
                                     .split(u' ', Qt::SkipEmptyParts);
    for (const QString& child : children)
        if (const qint64 found = runningProgram(child.toLongLong(), program))
            return found;
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int calls = 1000;
    int mark = 100;
    int every = 0;
    bool closing = false;
    bool tray = false;
    const QStringList args = app.arguments().mid(1);
    bool ok = true;
    for (qsizetype i = 0; ok && i < args.size(); ++i) {
        if (args[i] == u"--close" || args[i] == u"--tray") {
            (args[i] == u"--close" ? closing : tray) = true;
            continue;
        }
        int* target = args[i] == u"--calls" ? &calls
            : args[i] == u"--mark"          ? &mark
            : args[i] == u"--every"         ? &every
                                            : nullptr;
        ok = target && i + 1 < args.size();
        if (ok)
            *target = args[++i].toInt(&ok);
    }
    if (!ok || calls < 1 || mark < 1 || mark > calls || every < 0) {
        std::fprintf(
            stderr, "usage: bench-desktop-memory [--calls N] [--mark M] [--every K] [--close] [--tray]\n");
        return 2;
    }

    QTemporaryDir home;
    QTemporaryDir registry;
    QTemporaryDir runtime;
    qputenv("RINGVALE_HOME", home.path().toUtf8());
    qputenv("RINGVALE_REGISTRY", registry.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString bin = QStringLiteral(RINGVALE_BIN_DIR);
    IniRegistry::installDefault();
    if (!run(u"bash"_s,
            {QStringLiteral(RINGVALE_SOURCE_DIR "/scripts/install-data"), home.path(),
                bin + u"/ringvale-reg"_s})
        || !WriteSetting(Setting::chkAllowWWWRemoteAccess, u"0"_s) || !WriteSetting(Setting::First, u"0"_s)
        || !WriteSetting(Setting::ChkRunAsProc, u"0"_s) || !WriteSetting(Setting::chkICViewCD, u"1"_s)
        || !WriteSetting(Setting::cmbCallDisplayStyleIncomming, u"0"_s)
        || !WriteSetting(Setting::chkWhenCallerID, u"1"_s)
        || !WriteSetting(Setting::chkClosePersonalAfrter, closing ? u"1"_s : u"0"_s)
        || !WriteSetting(Setting::txtCLosePersonalAfter, u"0"_s) || !writeBalloonContact()) {
        std::fprintf(stderr, "cannot lay out the installation\n");
        return 1;
    }

    int lineStatus = 0;
    int idles = 0;
    MessageControl events;
    MessageControl idle;
    events.Channel(ChannelNumber::EventChannel);
    idle.Channel(ChannelNumber::IdleChannel);
    QObject::connect(&events, &MessageControl::MessageArrived, [&](const QString& text) {
        if (text.startsWith(u"LineStatus"))
            ++lineStatus;
    });
    QObject::connect(&idle, &MessageControl::MessageArrived, [&](const QString&) { ++idles; });

    // How many callers the desktop said it showed, by pop-up or balloon, and
    // whether the tray took its icon.
    QByteArray pending;
    int shown = 0;
    bool trayTookIcon = false;
    bool trayDidNot = false;
    QProcess desktop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Offscreen unless a platform is given (QT_QPA_PLATFORM=xcb under an X
    // server with a window manager and a tray).
    if (!environment.contains(u"QT_QPA_PLATFORM"_s))
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, u"ringvale.shell.debug=true"_s);
    desktop.setProcessEnvironment(environment);
    QObject::connect(&desktop, &QProcess::readyReadStandardError, [&] {
        pending += desktop.readAllStandardError();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            if (line.contains("caller shown: ") && !line.contains("\"UNKNOWN\""))
                ++shown;
            trayTookIcon = trayTookIcon || line.contains("tray took the icon");
            trayDidNot = trayDidNot || line.contains("did not take the icon");
            pending.remove(0, end + 1);
        }
    });
    const QString program = QFileInfo(bin + u"/Ringvale"_s).canonicalFilePath();
    QStringList wrapper
        = QString::fromLocal8Bit(qgetenv("BENCH_DESKTOP_WRAPPER")).split(u' ', Qt::SkipEmptyParts);
    if (wrapper.isEmpty()) {
        desktop.start(program, {});
    } else {
        const QString tool = wrapper.takeFirst();
        desktop.start(tool, wrapper << program);
    }
    if (!runUntil([&] { return lineStatus > 0; }, 60000)) {
        std::fprintf(stderr, "the desktop's service did not open the line\n");
        return 1;
    }
    // Without the tray's taking the icon the balloons are not the ones Qt
    // draws beside it, and the figures are not a tray's.
    if (tray && (!runUntil([&] { return trayTookIcon || trayDidNot; }, 30000) || trayDidNot)) {
        std::fprintf(stderr, "the tray host did not take the desktop's icon; run it again\n");
        return 1;
    }
    const qint64 pid = runningProgram(desktop.processId(), program);
    std::printf("desktop pid %lld, resident at the start %lld KiB\n", pid, residentKiB(pid));
    std::fflush(stdout);

    qint64 atMark = 0;
    qint64 atEnd = 0;
    bool done = true;
    for (int i = 1; done && i <= calls; ++i) {
        SimulatedLineRequest offer;
        offer.command = u"offer"_s;
        if (i % 2 == 0) {
            offer.number = kContactNumber;
            offer.name = u"Tom & Jerry"_s;
        } else {
            // A new number for each unknown call, as a day of calls brings.
            offer.number = u"555%1"_s.arg(i, 7, 10, QLatin1Char('0'));
            offer.name = i % 3 == 0 ? u"<b>Bal</b> %1"_s.arg(i) : u"Caller %1"_s.arg(i);
        }
        const int idlesBefore = idles;
        done = lineRequest(offer);
        SimulatedLineRequest callerId = offer;
        callerId.command = u"cid"_s;
        const int before = shown;
        done = done && lineRequest(callerId) && runUntil([&] { return shown > before; });
        SimulatedLineRequest hangup;
        hangup.command = u"hangup"_s;
        hangup.fast = true;
        done = done && lineRequest(hangup) && runUntil([&] { return idles > idlesBefore; });
        if (!done)
            break;
        // A pop-up that closes itself does so at the first second's tick.
        if (closing && i % 2 == 1)
            runUntil([] { return false; }, 1100);
        const bool report = i == mark || i == calls || (every > 0 && i % every == 0);
        if (!report)
            continue;
        // Let the call's end settle (the list's reload, deferred deletes).
        runUntil([] { return false; }, 300);
        const qint64 kib = residentKiB(pid);
        if (i == mark)
            atMark = kib;
        if (i == calls)
            atEnd = kib;
        std::printf("after %d calls: %lld KiB\n", i, kib);
        std::fflush(stdout);
    }
    QProcess uia;
    uia.setProcessEnvironment(environment);
    uia.start(bin + u"/Ringvale"_s, {u"-uia"_s});
    uia.waitForFinished(10000);
    if (!desktop.waitForFinished(10000))
        desktop.kill();
    if (!done || atMark == 0 || atEnd == 0) {
        std::fprintf(stderr, "a call did not go through\n");
        return 1;
    }
    std::printf("desktop resident memory: %lld KiB after %d calls, %lld KiB after %d: %+lld KiB "
                "(goal under 2048)\n",
        atMark, mark, atEnd, calls, atEnd - atMark);
    return 0;
}
