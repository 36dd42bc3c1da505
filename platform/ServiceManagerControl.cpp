#include "platform/ServiceManagerControl.h"

#include "platform/SystemctlServiceManager.h"

#include <QTimer>

namespace {

ServiceManagerControl* g_override = nullptr;

} // namespace

ServiceManagerControl::~ServiceManagerControl() = default;

void ServiceManagerControl::runAsync(
    const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done)
{
    QTimer::singleShot(0, context, [this, verb, arguments, done = std::move(done)] {
        const ServiceManagerReply reply = run(verb, arguments);
        done(reply);
    });
}

ServiceManagerControl& ServiceManagerControl::instance()
{
    if (g_override)
        return *g_override;
    static SystemctlServiceManager systemctl;
    return systemctl;
}

ServiceManagerOverride::ServiceManagerOverride(ServiceManagerControl& control)
    : m_previous(g_override)
{
    g_override = &control;
}

ServiceManagerOverride::~ServiceManagerOverride()
{
    g_override = m_previous;
}
