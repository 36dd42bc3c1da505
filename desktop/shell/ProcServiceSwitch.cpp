#include "desktop/shell/ProcServiceSwitch.h"

#include "desktop/foundation/DesktopState.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/frmProc.h"
#include "platform/DetachedLauncher.h"
#include "platform/ServiceManagerControl.h"

#include "common/Waits.h"

#include <QStandardPaths>

#include <cstdio>

ProcServiceSwitch::ProcServiceSwitch(std::unique_ptr<ProgramLauncher> launcher)
    : m_launcher(launcher ? std::move(launcher) : std::make_unique<DetachedLauncher>())
{
}

ProcServiceSwitch::~ProcServiceSwitch() = default;

void ProcServiceSwitch::attach(frmProc* proc)
{
    m_proc = proc;
    m_context.reset();
    m_canRun.reset();
    if (!proc)
        return;
    m_context = std::make_unique<QObject>();
    // The user's systemd instance answers: units can be installed and run.
    ServiceManagerControl::instance().runAsync(QStringLiteral("show-environment"), {}, m_context.get(),
        [this](const ServiceManagerReply& reply) { m_canRun = reply.status == 0; });
}

void ProcServiceSwitch::sayNoHubOnce()
{
    if (m_saidNoHub)
        return;
    m_saidNoHub = true;
    std::fprintf(stderr, "Ringvale: no link to the service here: the service is left as it is\n");
    std::fflush(stderr);
}

bool ProcServiceSwitch::CanRunAsService()
{
    if (!m_proc)
        return false;
    // Asked while the properties window is built, before systemd may have
    // answered: until then a systemctl on PATH is taken as a yes.
    if (m_canRun)
        return *m_canRun;
    return !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
}

bool ProcServiceSwitch::ServiceMode() const
{
    return m_proc && m_proc->m_state.bServiceMode;
}

void ProcServiceSwitch::InstallRunServ(std::function<void()> done)
{
    if (!m_proc) {
        sayNoHubOnce();
        done();
        return;
    }
    m_proc->InstallRunServ(std::move(done));
}

void ProcServiceSwitch::UnInstallRunServ(std::function<void()> done)
{
    if (!m_proc) {
        sayNoHubOnce();
        done();
        return;
    }
    m_proc->UnInstallRunServ(std::move(done));
}

bool ProcServiceSwitch::ServiceRunning()
{
    if (!m_proc)
        return false;
    // Installing and removing end with a read: that state is fresh.
    if (!m_proc->service.stateKnown()) {
        bool read = false;
        m_proc->service.ReadState([&read] { read = true; });
        WaitLettingEventsRun(-1, [&read] { return read; });
    }
    const qint32 state = m_proc->service.state();
    return state == 2 || state == 4;
}

void ProcServiceSwitch::StartServiceProcess()
{
    if (!m_proc) {
        sayNoHubOnce();
        return;
    }
    const QString folder = m_proc->m_state.appFolder();
    const LaunchResult result = m_launcher->Start(
        folder + QStringLiteral("RingvaleSvc"), {QStringLiteral("-gc")}, WindowStyle::Hidden);
    if (!result.started()) {
        const QByteArray why = result.errorText.toUtf8();
        std::fprintf(stderr, "Ringvale: RingvaleSvc did not start: %s\n", why.constData());
        std::fflush(stderr);
    }
}

void ProcServiceSwitch::ShowServiceManager(QWidget* /*owner*/)
{
    if (!m_proc) {
        sayNoHubOnce();
        return;
    }
    m_proc->exec();
}
