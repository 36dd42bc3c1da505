#include "service/host/mdlMain.h"

#include "common/AppPaths.h"
#include "common/SettingsTable.h"
#include "platform/ServiceManagerNotifier.h"
#include "platform/SettingsStoreCheck.h"
#include "platform/SettingsStoreRepair.h"
#include "platform/SingleInstanceLock.h"
#include "platform/UnixSignalRoute.h"
#include "service/core/Journal.h"
#include "service/core/ServiceConsole.h"
#include "service/host/EndOnStopWhileStarting.h"
#include "service/host/HostLog.h"
#include "service/host/NTService.h"
#include "service/host/ServiceRoot.h"
#include "service/host/frmMain.h"

#include <QEventLoop>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// The service's two start-up messages go to standard error, where systemd's
// journal or the starting terminal shows them.
void showMessage(const char* text)
{
    std::fputs(text, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Keeps the main form loaded on the event loop until an end is asked for;
// an end asked for while the form is loading is kept and acted on once
// loading is done. The loop ends when the form has unloaded, by an end or by
// itself.
class MainFormRun {
public:
    explicit MainFormRun(ServiceMainForm& form)
        : m_form(form)
    {
        QObject::connect(&m_form, &ServiceMainForm::unloaded, &m_loop, &QEventLoop::quit);
    }

    void requestEnd()
    {
        m_endRequested = true;
        if (!m_loading)
            m_form.unload();
    }

    void run()
    {
        m_loading = true;
        m_form.load();
        m_loading = false;
        qCDebug(lcHost) << "main form loaded";
        if (m_endRequested)
            m_form.unload();
        // Nothing runs between this test and exec(), so no unload is missed.
        if (m_form.isLoaded())
            m_loop.exec();
        qCDebug(lcHost) << "main form unloaded";
    }

private:
    ServiceMainForm& m_form;
    QEventLoop m_loop;
    bool m_loading = false;
    bool m_endRequested = false;
};

// A plain process lives until its main form unloads: on "UNLOAD", or here on
// SIGTERM or SIGINT.
int RunAsProcess(ServiceMainForm& form, UnixSignalRoute& controls)
{
    controls.route(SIGINT);
    MainFormRun run(form);
    QObject::connect(&form, &ServiceMainForm::unloadRequested, &form, [&run] { run.requestEnd(); });
    // Without a route the signals keep their default: they end the process.
    std::optional<QSocketNotifier> notifier;
    if (controls.isValid()) {
        notifier.emplace(controls.readFd(), QSocketNotifier::Read);
        QObject::connect(&*notifier, &QSocketNotifier::activated, &form, [&] {
            bool end = false;
            while (const int signal = controls.takeSignal()) {
                if (signal == SIGTERM || signal == SIGINT)
                    end = true;
            }
            if (end)
                run.requestEnd();
        });
    }
    run.run();
    return 0;
}

// The service on the event loop: start-pending and running are reported, the
// form loads, and the loop runs until a stop control (or the form's own end,
// which counts as one) has reported stop-pending and unloaded the form; then
// stopped is reported.
int RunAsNTService(ServiceMainForm& form, UnixSignalRoute& controls, const std::function<void()>& started)
{
    controls.route(SIGHUP);
    const QByteArray notifySocket = ServiceManagerNotifier::socketFromEnvironment();
    // Programs the service starts must not talk to systemd in its name.
    qunsetenv("NOTIFY_SOCKET");
    NTService service(notifySocket, controls);
    if (!service.ServiceMain()) {
        showMessage("This program must be started as a service.");
        return 1;
    }

    service.SetServiceState(ServiceState::Running);
    started();
    MainFormRun run(form);
    QObject::connect(&service, &NTService::stopControl, &form, [&run] { run.requestEnd(); });
    // "UNLOAD", or a form that unloads itself, ends the service as a stop
    // control does: a service that reports running must have its line.
    QObject::connect(&form, &ServiceMainForm::unloadRequested, &service, &NTService::RequestStop);
    QObject::connect(&form, &ServiceMainForm::unloaded, &service, &NTService::RequestStop);
    run.run();
    service.SetServiceState(ServiceState::Stopped);
    return 0;
}

const char* const kHelp = "usage: RingvaleSvc [-gc]\n"
                          "The Ringvale line service: watches the telephone line, keeps every call in\n"
                          "the call files and journals, and serves the recent calls to a browser.\n"
                          "\n"
                          "  -gc        the desktop program's start; needed when ChkRunAsProc is \"0\"\n"
                          "  --help     this text\n"
                          "  --version  the version\n"
                          "\n"
                          "How it runs follows HKLM\\SOFTWARE\\Brask\\Ringvale 1.1\\Properties\\TabGeneral\n"
                          "ChkRunAsProc: \"1\" only as a systemd service (Type=notify; started by hand\n"
                          "it says so and ends), \"0\" as a plain process only with -gc alone, anything\n"
                          "else as a plain process. It tells what it does on standard error: started,\n"
                          "the line, the web page's address, stopped.\n"
                          "\n"
                          "Program folder: $RINGVALE_HOME, else the folder of this program. Settings\n"
                          "store: $RINGVALE_REGISTRY, else $XDG_CONFIG_HOME/Ringvale. One instance runs\n"
                          "per program folder and user. Stop it with Ctrl-C, SIGTERM, or\n"
                          "`ringvale-chan send 305 UNLOAD`. A settings store of garbage, or without\n"
                          "the product's key, is kept beside itself as HKEY_LOCAL_MACHINE.ini.damaged-\n"
                          "DATE-TIME and the default settings are written in its place; of a store\n"
                          "with lines that are no settings, only those lines are left out (said with\n"
                          "their numbers; a key line that cannot be read takes the lines under it\n"
                          "along), and the file as it was is kept beside it the same way; the newest\n"
                          "10 such copies are kept. A store that is no regular file (a FIFO, a\n"
                          "folder, a device) or is larger than 64 MiB cannot be read.\n"
                          "\n"
                          "Exit status: 0 it ran and ended, it was stopped while starting, another\n"
                          "instance runs, or ChkRunAsProc is \"0\" without -gc; 1 it could not run:\n"
                          "not started by systemd in service mode, no private runtime folder or\n"
                          "instance lock, or a settings store that is missing or cannot be read.\n";

} // namespace

int Main(const QStringList& arguments, const MainFormFactory& makeMainForm)
{
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    if (arguments.contains(QStringLiteral("--version"))) {
        std::fputs("RingvaleSvc 1.1.0.2 (Ringvale 1.1)\n", stdout);
        return 0;
    }

    // Caught from the start. Until the event loop can take it, a stop ends
    // the start at once; from then on it is kept for the loop.
    UnixSignalRoute controls;
    controls.route(SIGTERM);
    std::optional<EndOnStopWhileStarting> starting(std::in_place, SIGTERM);

    const QString programFolder = AppPaths::programFolder();
    const AppPaths::RuntimeFolder runtime = AppPaths::openRuntimeFolder();
    if (runtime.path.isEmpty()) {
        ServiceConsole::say(
            QStringLiteral("no private runtime folder, so it cannot tell whether another instance runs: ")
            + runtime.problem);
        return 1;
    }
    if (!runtime.note.isEmpty())
        ServiceConsole::say(runtime.note);
    const SingleInstanceLock instance(runtime.path + QStringLiteral("/RingvaleSvc.lock"));
    if (instance.state() == SingleInstanceLock::State::HeldElsewhere) {
        ServiceConsole::say(
            QStringLiteral("already running for the program folder %1; this one ends.").arg(programFolder));
        return 0;
    }
    if (instance.state() != SingleInstanceLock::State::Acquired) {
        showMessage(
            "RingvaleSvc: cannot lock the instance lock file; cannot tell whether another instance runs.");
        return 1;
    }

    // A store that cannot be read is kept aside and the defaults take its
    // place, one with bad lines loses only those; a missing or unreadable one
    // stops the service below.
    const SettingsStoreRepair::Outcome repair = SettingsStoreRepair::repairIfDamaged();
    if (!repair.message().isEmpty())
        ServiceConsole::say(repair.message());
    if (repair.repaired)
        Journal(ReadJournalSwitches()).WriteSysJournal(repair.message(), -1, QStringLiteral("Main"));

    // Without its settings the service would run with no line, no web server
    // and no journal, and nobody would know why.
    const SettingsStoreCheck::Result store = SettingsStoreCheck::check();
    if (!store.usable()) {
        ServiceConsole::say(store.problem);
        return 1;
    }
    if (!store.warning.isEmpty())
        ServiceConsole::say(store.warning);

    const QString runAsProc = SettingText(Setting::ChkRunAsProc);
    // "-gc" is the desktop program's start; it must be the whole command line.
    if (runAsProc == u"0" && arguments != QStringList{QStringLiteral("-gc")}) {
        ServiceConsole::say(QStringLiteral("ChkRunAsProc is \"0\": it runs only when started with -gc alone, "
                                           "as the desktop program starts it."));
        return 0;
    }
    const bool RunAsService = runAsProc == u"1";
    qCDebug(lcHost) << "ChkRunAsProc" << runAsProc << (RunAsService ? "service mode" : "plain process");

    std::unique_ptr<ServiceMainForm> form
        = makeMainForm ? makeMainForm() : std::make_unique<frmMain>(std::make_unique<ServiceRoot>());
    const auto started = [&] {
        ServiceConsole::say(
            QStringLiteral("started as %1; program folder %2, settings store %3")
                .arg(RunAsService ? QStringLiteral("a systemd service") : QStringLiteral("a process"),
                    programFolder, store.file));
    };
    int status = 0;
    starting.reset();
    if (RunAsService) {
        status = RunAsNTService(*form, controls, started);
    } else {
        started();
        status = RunAsProcess(*form, controls);
    }
    if (status == 0)
        ServiceConsole::say(QStringLiteral("stopped."));
    return status;
}

void SaySettingsSetAside(const QString& message)
{
    ServiceConsole::say(message);
    Journal(ReadJournalSwitches()).WriteSysJournal(message, -1, QStringLiteral("RegistryRoutines"));
}
