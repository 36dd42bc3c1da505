#pragma once

#include "desktop/settings/ServiceSwitch.h"

#include <QObject>

#include <memory>
#include <optional>

class ProgramLauncher;
class ServiceLink;
class frmProc;

// The properties window's service switch over the link to the service and
// the systemd user unit: installing, removing, the unit's state, the plain
// process the desktop starts and the Service Manager panel.
class ProcServiceSwitch final : public ServiceSwitch {
public:
    // Programs are started through launcher (detached when none is given).
    ProcServiceSwitch(ServiceLink& link, frmProc& panel, std::unique_ptr<ProgramLauncher> launcher = {});
    ~ProcServiceSwitch() override;

    bool CanRunAsService() override;
    bool ServiceMode() const override;
    void InstallRunServ(std::function<void()> done) override;
    void UnInstallRunServ(std::function<void()> done) override;
    bool ServiceRunning() override;
    void StartServiceProcess() override;
    void ShowServiceManager(QWidget* owner) override;

private:
    ServiceLink& m_link;
    frmProc& m_panel;
    std::unique_ptr<ProgramLauncher> m_launcher;
    // systemd's answer to the probe made at construction; empty until then.
    std::optional<bool> m_canRun;
    // Where the probe answers; it goes with the switch.
    QObject m_context;
};
