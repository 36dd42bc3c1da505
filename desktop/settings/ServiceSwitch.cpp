#include "desktop/settings/ServiceSwitch.h"

#include <cstdio>

namespace {

// No link to the service in this program (a window opened alone): the service is not
// touched, which is said once.
class NoServiceSwitch final : public ServiceSwitch {
public:
    bool CanRunAsService() override { return false; }
    bool ServiceMode() const override { return false; }
    void InstallRunServ(std::function<void()> done) override
    {
        sayOnce();
        // done runs synchronously, before InstallRunServ returns, so callers must allow for the
        // completion callback arriving inside the call.
        done();
    }
    void UnInstallRunServ(std::function<void()> done) override
    {
        sayOnce();
        done();
    }
    bool ServiceRunning() override { return false; }
    void StartServiceProcess() override { sayOnce(); }
    void ShowServiceManager(QWidget*) override { sayOnce(); }

private:
    void sayOnce()
    {
        if (m_said)
            return;
        m_said = true;
        std::fprintf(stderr, "Ringvale: no link to the service here: the service is left as it is\n");
        std::fflush(stderr);
    }
    bool m_said = false;
};

// A function-local static starts as null before any caller runs. Returning it by reference lets
// SetServiceSwitch assign through the same accessor.
ServiceSwitch*& installedServiceSwitch()
{
    static ServiceSwitch* serviceSwitch = nullptr;
    return serviceSwitch;
}

} // namespace

ServiceSwitch& CurrentServiceSwitch()
{
    // Built on the first call and kept until program exit, so the reference returned stays valid.
    static NoServiceSwitch standIn;
    ServiceSwitch* serviceSwitch = installedServiceSwitch();
    return serviceSwitch ? *serviceSwitch : standIn;
}

void SetServiceSwitch(ServiceSwitch* serviceSwitch)
{
    installedServiceSwitch() = serviceSwitch;
}
