#include "desktop/app/DesktopMain.h"

#include "common/ChannelMessages.h"
#include "common/Waits.h"
#include "desktop/app/DesktopRoot.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/foundation/StandardErrorNote.h"
#include "desktop/shell/DamagedStoreNotice.h"
#include "desktop/shell/DesktopWindows.h"
#include "desktop/shell/MainWindowFrame.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/mdlMain.h"
#include "platform/MessageControl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QPixmapCache>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>

namespace {

const char* const kScreenshotSwitch = "--screenshot";
// How long a screenshot run waits for the service's first line state.
constexpr qint64 kServiceListenMs = 10000;
// Qt keeps what the style and the icons draw in a pixmap cache, 10 MB
// unless told. What the desktop draws again took about 1 MB (measured under
// Xvfb: the main window, the pop-up and the balloon 0.25 MB, every other
// window and page 0.7 MB); the rest only gathered what is not drawn from
// again, such as the toolbar pictures' source files (2.1 MB, read once) or
// anything a balloon draws anew. Twice the measured figure leaves room for
// larger windows.
constexpr int kPixmapCacheKiB = 2048;

// The program's own options, off the arguments; the rest are the switches.
struct Options {
    QStringList switches;
    QString screenshot;
    QString window;
    QString page;
    QString problem; // a bad command line
};

Options takeOptions(const QStringList& arguments)
{
    Options options;
    const bool oneWindow = arguments.contains(QLatin1String("--window"));
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        QString* value = argument == QLatin1String(kScreenshotSwitch) ? &options.screenshot
            : argument == u"--window"                                 ? &options.window
            : argument == u"--page" && oneWindow                      ? &options.page
                                                                      : nullptr;
        if (!value) {
            options.switches.append(argument);
            continue;
        }
        *value = arguments.value(++i);
        if (value->isEmpty() && options.problem.isEmpty()) {
            options.problem = argument == QLatin1String(kScreenshotSwitch)
                ? QStringLiteral("--screenshot needs the name of the PNG file to write.")
                : argument + QStringLiteral(" needs a value.");
        }
    }
    return options;
}

// Under a real X server the native window's first configure can arrive after
// the layout sized it, so a grab right after show() may catch the default
// 640x480. Grab once the window is exposed and its size has held for a while.
void waitForASettledWindow(QWidget* window)
{
    constexpr qint64 kSettledMs = 60;
    constexpr qint64 kGiveUpMs = 3000;
    QTimer ticks;
    ticks.start(15);
    QElapsedTimer since;
    since.start();
    QElapsedTimer held;
    held.start();
    QSize last = window->size();
    WaitLettingEventsRun(kGiveUpMs, [&] {
        if (window->size() != last) {
            last = window->size();
            held.restart();
        }
        const QWindow* handle = window->windowHandle();
        const bool exposed
            = !handle || handle->isExposed() || QGuiApplication::platformName() == QLatin1String("offscreen");
        return (exposed && held.elapsed() >= kSettledMs) || since.elapsed() >= kGiveUpMs;
    });
}

bool writeScreenshot(QWidget* window, const QString& path)
{
    QApplication::processEvents();
    waitForASettledWindow(window);
    QString error;
    if (SaveWindowScreenshot(window, path, &error))
        return true;
    SayOnStandardError(
        QStringLiteral("cannot write the screenshot %1: %2").arg(QFileInfo(path).absoluteFilePath(), error));
    return false;
}

// The window shows the line as the service has it, not as it was at the
// load: a screenshot waits for the service's first line state.
void waitForTheLineState(const ServiceClient& client)
{
    if (!WaitLettingEventsRun(kServiceListenMs, [&] { return client.lineStatusCount() > 0; }))
        SayOnStandardError(
            QStringLiteral("the service did not report the line state in time; the screenshot shows the line "
                           "as the window loaded it."));
}

int ShowOneWindow(DesktopRoot& root, const Options& options, QMessageBox* notice)
{
    LoadChosenTranslation(root.translation());
    DesktopWindows& windows = root.windowRegistry();
    QWidget* window = windows.loadAlone(options.window, options.page);
    if (!window) {
        SayOnStandardError(QStringLiteral("--window: no window is named \"%1\".").arg(options.window));
        windows.unloadAll();
        return 2;
    }
    int status = 0;
    if (options.screenshot.isEmpty()) {
        ShowDamagedStoreNotice(notice, nullptr);
        windows.runAlone(options.window);
    } else {
        window->show();
        status = writeScreenshot(window, options.screenshot) ? 0 : 1;
    }
    windows.unloadAll();
    return status;
}

int StartNormally(DesktopRoot& root, const Options& options, QMessageBox* notice)
{
    DesktopState& state = root.state();
    // A screenshot run ends only the service it started itself.
    const bool serviceWasThere
        = !options.screenshot.isEmpty() && root.client().udiProc.Channel(ChannelNumber::ProcChannel);
    mdlMain start(state, root.windows(), root.client());
    int status = 0;
    const bool running = start.Main(options.switches) == mdlMain::Outcome::Running && !state.bExiting;
    if (!options.screenshot.isEmpty()) {
        MainWindowFrame* frame = root.windows().loaded();
        auto* window = dynamic_cast<QWidget*>(frame);
        ServiceLink* link = frame ? frame->link() : nullptr;
        if (running && window && link) {
            waitForTheLineState(link->client);
            status = writeScreenshot(window, options.screenshot) ? 0 : 1;
            if (!serviceWasThere)
                frame->ExitApp();
        } else {
            SayOnStandardError(QStringLiteral("no screenshot: the main window was not loaded."));
            status = 1;
        }
    } else if (running) {
        ShowDamagedStoreNotice(notice, dynamic_cast<QWidget*>(root.windows().loaded()));
        status = QApplication::exec();
    }
    // An exit soon after the start may have come before the service listened.
    if (const MainWindowFrame* frame = root.windows().loaded(); frame && frame->link())
        frame->link()->SendOwedUnload();
    root.windows().unload();
    return status;
}

} // namespace

bool AsksForHelp(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

void PrintDesktopHelp()
{
    const QString text
        = QStringLiteral("usage: Ringvale [-st | -uia | -uis]\n"
                         "       Ringvale --window NAME [--page KEY] [--screenshot FILE]\n"
                         "       Ringvale --screenshot FILE\n"
                         "\n"
                         "The desktop program of Ringvale: the calls, the contacts and the settings,\n"
                         "beside the line service RingvaleSvc, which it starts.\n"
                         "\n"
                         "  (none)                  start; a desktop already running stays the only one\n"
                         "  -st                     start hidden in the system tray\n"
                         "  -uia                    end the running desktop\n"
                         "  -uis                    stop and remove the service's systemd user unit\n"
                         "  --window NAME           one window alone, over this installation's data;\n"
                         "                          NAME is one of:\n"
                         "                          %1\n"
                         "  --page KEY              with --window: the page (tab) to show first\n"
                         "  --screenshot FILE       write the main window, or the --window one, as PNG\n"
                         "                          and end\n"
                         "  --help                  this text\n"
                         "\n"
                         "RINGVALE_HOME names the program folder (else the executable's folder);\n"
                         "RINGVALE_REGISTRY the settings folder (else $XDG_CONFIG_HOME/Ringvale).\n");
    DesktopState state;
    const DesktopWindows windows(state);
    std::fputs(text.arg(windows.names().join(QStringLiteral("\n                          ")))
                   .toLocal8Bit()
                   .constData(),
        stdout);
    std::fflush(stdout);
}

void PrepareDesktopPlatform(int argc, char* argv[])
{
    // They open no window: from ssh, cron or a script they must work without
    // a display, whatever platform the environment names.
    if (argc == 2 && (std::strcmp(argv[1], "-uia") == 0 || std::strcmp(argv[1], "-uis") == 0)) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return;
    }
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kScreenshotSwitch) == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
}

bool SaveWindowScreenshot(QWidget* window, const QString& path, QString* error)
{
    const QPixmap picture = window->grab();
    QImageWriter writer(path, "png");
    if (writer.write(picture.toImage()))
        return true;
    if (error)
        *error = writer.errorString();
    return false;
}

int DesktopMain(const QStringList& arguments)
{
    const Options options = takeOptions(arguments);
    if (!options.problem.isEmpty()) {
        SayOnStandardError(options.problem);
        return 2;
    }
    QPixmapCache::setCacheLimit(kPixmapCacheKiB);
    // Before anything reads the settings.
    const QPointer<QMessageBox> notice = RepairDamagedStore();
    int status = 0;
    {
        DesktopRoot root;
        status = options.window.isEmpty() ? StartNormally(root, options, notice)
                                          : ShowOneWindow(root, options, notice);
    }
    delete notice.data();
    return status;
}
