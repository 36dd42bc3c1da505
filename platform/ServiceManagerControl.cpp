/*
 * Runs the blocking run() later from context's event loop through a zero-delay timer, so done
 * never comes before runAsync returns.
 */
#include "platform/ServiceManagerControl.h"

#include <QTimer>

ServiceManagerControl::~ServiceManagerControl() = default;

void ServiceManagerControl::runAsync(
    const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done)
{
    QTimer::singleShot(0, context, [this, verb, arguments, done = std::move(done)] {
        const ServiceManagerReply reply = run(verb, arguments);
        done(reply);
    });
}
