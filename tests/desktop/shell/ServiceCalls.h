#pragma once

#include "desktop/shell/ServiceController.h"
#include "tests/support/ServiceManagerOverride.h"
#include "tests/support/WaitUntil.h"

#include <QString>

#include <optional>

// The service controller's jobs one at a time, each waited for, with the
// results NTServiceControl's functions once gave: for tests that check what
// one job asks of systemctl (on PATH, or a ServiceManagerOverride's stand-in)
// and what it answers.
namespace ServiceCalls {

// Why the last failing job failed.
inline QString& lastError()
{
    static QString why;
    return why;
}

inline qint32 finished(const std::function<void(ServiceController&, ServiceController::Done)>& job)
{
    TestServiceManager manager;
    ServiceController service(manager);
    std::optional<ServiceController::Result> result;
    job(service, [&result](const ServiceController::Result& r) { result = r; });
    if (!waitUntil([&result] { return result.has_value(); }, 20000))
        return -1;
    if (result->status != 0)
        lastError() = result->why;
    return result->status;
}

struct UnitState {
    qint32 installed = -1;
    qint32 state = 0;
};

inline UnitState readState()
{
    TestServiceManager manager;
    ServiceController service(manager);
    bool read = false;
    service.ReadState([&read] { read = true; });
    if (!waitUntil([&read] { return read; }, 20000))
        return {};
    if (service.installed() != 0)
        lastError() = service.installedWhy();
    return {service.installed(), service.state()};
}

inline qint32 ServiceGetState()
{
    return readState().state;
}

inline qint32 ServiceIsInstalled()
{
    return readState().installed;
}

// Installs the unit for the RingvaleSvc of programFolder (ending in "/").
inline qint32 ServiceInstall(QString& account, const QString& programFolder)
{
    return finished([&account, &programFolder](ServiceController& service, ServiceController::Done done) {
        service.Install(programFolder, account, account, std::move(done));
    });
}

inline qint32 ServiceUninstall()
{
    return finished(
        [](ServiceController& service, ServiceController::Done done) { service.Uninstall(std::move(done)); });
}

inline qint32 ServiceStart()
{
    return finished(
        [](ServiceController& service, ServiceController::Done done) { service.Start(std::move(done)); });
}

inline qint32 ServiceStop()
{
    return finished(
        [](ServiceController& service, ServiceController::Done done) { service.Stop(std::move(done)); });
}

inline QString ServiceLastError()
{
    return lastError();
}

} // namespace ServiceCalls
