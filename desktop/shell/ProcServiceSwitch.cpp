/*
 * Implements the settings' service switch by passing each call to the attached ServiceLink and its
 * frmProc panel. With no link attached, each call answers at once with a neutral result: no
 * service, not running, an explained refusal, or just done. Where a call would have changed the
 * service, one note goes to stderr for the program's whole run. attach is the only way a link
 * arrives, and it can also take the link away again.
 */
#include "desktop/shell/ProcServiceSwitch.h"

#include "desktop/foundation/DesktopState.h"
#include "desktop/shell/NTServiceControl.h"
#include "desktop/shell/ServiceLink.h"
#include "desktop/shell/frmProc.h"
#include "platform/ProgramLauncher.h"
#include "platform/ServiceManagerControl.h"

#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

ProcServiceSwitch::ProcServiceSwitch(std::unique_ptr<ProgramLauncher> launcher)
    : m_launcher(std::move(launcher))
{
}

ProcServiceSwitch::~ProcServiceSwitch() = default;

void ProcServiceSwitch::attach(ServiceLink* link, frmProc* panel)
{
    // A null in either argument detaches both, so a set m_link always comes with a panel, which
    // ShowServiceManager calls without checking.
    m_link = panel ? link : nullptr;
    m_panel = link ? panel : nullptr;
}

void ProcServiceSwitch::sayNoLinkOnce()
{
    // The flag is never reset, not even by a later attach, so the note appears at most once.
    if (m_saidNoLink)
        return;
    m_saidNoLink = true;
    std::fprintf(stderr, "Ringvale: no link to the service here: the service is left as it is\n");
    std::fflush(stderr);
}

bool ProcServiceSwitch::CanRunAsService()
{
    // Needs both an attached link and a systemctl found on PATH.
    return m_link && !QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty();
}

void ProcServiceSwitch::AskServiceManager(QObject* context, std::function<void(const QString& whyNot)> answer)
{
    if (!m_link) {
        // Answered from the event loop, like the link's own asynchronous answer. Qt drops the call
        // if context is destroyed first.
        QTimer::singleShot(0, context,
            [answer = std::move(answer)] { answer(QStringLiteral("there is no link to the service here")); });
        return;
    }
    m_link->service.AskManager(context, std::move(answer));
}

bool ProcServiceSwitch::ServiceMode() const
{
    return m_link && m_link->m_state.bServiceMode;
}

void ProcServiceSwitch::InstallRunServ(std::function<void()> done)
{
    if (!m_link) {
        sayNoLinkOnce();
        // done still runs, so the caller's next step goes on as if the switch had finished.
        done();
        return;
    }
    m_link->InstallRunServ(std::move(done));
}

void ProcServiceSwitch::UnInstallRunServ(std::function<void()> done)
{
    if (!m_link) {
        sayNoLinkOnce();
        done();
        return;
    }
    m_link->UnInstallRunServ(std::move(done));
}

void ProcServiceSwitch::ReadServiceRunning(std::function<void(bool running)> answer)
{
    if (!m_link) {
        answer(false);
        return;
    }
    ServiceController& service = m_link->service;
    // Starting (2) counts as running, as well as running (4).
    const auto running = [&service] { return service.state() == 2 || service.state() == 4; };
    // A state already read answers synchronously; otherwise one read is queued first.
    if (service.stateKnown()) {
        answer(running());
        return;
    }
    // Dropped with the link's controller if the link goes first.
    service.ReadState([running, answer = std::move(answer)] { answer(running()); });
}

void ProcServiceSwitch::StartServiceProcess()
{
    if (!m_link) {
        sayNoLinkOnce();
        return;
    }
    const QString folder = m_link->m_state.appFolder();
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
    if (!m_link) {
        sayNoLinkOnce();
        return;
    }
    m_panel->exec();
}
