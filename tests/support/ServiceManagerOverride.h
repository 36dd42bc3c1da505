#pragma once

#include "platform/ServiceManagerControl.h"
#include "platform/SystemctlServiceManager.h"

#include <utility>

// The service manager a test's desktop state is handed (TestServices points
// the state at one): systemctl, as the program's, unless a
// ServiceManagerOverride puts a stand-in in its place while it lives, so a
// test scripts systemd without reaching into the graph it built.
class TestServiceManager final : public ServiceManagerControl {
public:
    ServiceManagerReply run(const QString& verb, const QStringList& arguments = {}) override
    {
        return current().run(verb, arguments);
    }
    void runAsync(
        const QString& verb, const QStringList& arguments, QObject* context, ReplyHandler done) override
    {
        current().runAsync(verb, arguments, context, std::move(done));
    }

    static ServiceManagerControl*& standIn()
    {
        static ServiceManagerControl* control = nullptr;
        return control;
    }

private:
    ServiceManagerControl& current() { return standIn() ? *standIn() : m_systemctl; }

    SystemctlServiceManager m_systemctl;
};

class ServiceManagerOverride {
public:
    explicit ServiceManagerOverride(ServiceManagerControl& control)
        : m_previous(std::exchange(TestServiceManager::standIn(), &control))
    {
    }
    ~ServiceManagerOverride() { TestServiceManager::standIn() = m_previous; }
    ServiceManagerOverride(const ServiceManagerOverride&) = delete;
    ServiceManagerOverride& operator=(const ServiceManagerOverride&) = delete;

private:
    ServiceManagerControl* m_previous;
};
