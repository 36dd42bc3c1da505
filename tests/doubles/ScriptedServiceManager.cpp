/*
 * Plays a service manager from tables the test fills. run logs every request with the clock's time
 * and returns any failure set for the verb. Otherwise it builds the "show" output from the current
 * load and active states, then moves to the state scripted to follow that verb.
 */
#include "tests/doubles/ScriptedServiceManager.h"

#include "common/Clock.h"

ServiceManagerReply ScriptedServiceManager::run(const QString& verb, const QStringList& arguments)
{
    m_requests.append({Clock::instance().elapsedMs(), verb, arguments});
    ServiceManagerReply reply = m_results.value(verb);
    // A failing verb returns here, before the after-state is applied, so a failure leaves the
    // unit's state as it was.
    if (reply.status != 0)
        return reply;
    if (verb == u"show")
        reply.output
            = QStringLiteral("LoadState=%1\nActiveState=%2\n").arg(m_loadState, m_activeState).toUtf8();
    // This runs after the show output is built, so a "show" with an after-state reports the state
    // from before the change.
    const auto after = m_after.constFind(verb);
    if (after != m_after.cend())
        setState(after->load, after->active);
    return reply;
}

void ScriptedServiceManager::setState(const QString& loadState, const QString& activeState)
{
    m_loadState = loadState;
    m_activeState = activeState;
}

void ScriptedServiceManager::setResult(const QString& verb, int status, const QString& error)
{
    if (status == 0)
        m_results.remove(verb);
    else
        m_results.insert(verb, {status, {}, error});
}

void ScriptedServiceManager::setStateAfter(
    const QString& verb, const QString& loadState, const QString& activeState)
{
    m_after.insert(verb, {loadState, activeState});
}

QStringList ScriptedServiceManager::verbs() const
{
    QStringList list;
    for (const Request& request : m_requests)
        list << request.verb;
    return list;
}
