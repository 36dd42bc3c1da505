#pragma once

#include "desktop/settings/ServiceSwitch.h"

#include <QObject>

#include <memory>

class ProgramLauncher;
class ServiceLink;
class frmProc;

// The properties window's service switch over the link to the service and
// the systemd user unit: installing, removing, the unit's state, the plain
// process the desktop starts and the Service Manager panel. The program has
// one for its whole run; it reaches the service once the main window attached
// its link,
// and before that (or for a window run alone) leaves the service as it is,
// which it says once.
class ProcServiceSwitch final : public ServiceSwitch {
public:
    // Programs are started through launcher.
    explicit ProcServiceSwitch(std::unique_ptr<ProgramLauncher> launcher);
    ~ProcServiceSwitch() override;
    ProcServiceSwitch(const ProcServiceSwitch&) = delete;
    ProcServiceSwitch& operator=(const ProcServiceSwitch&) = delete;

    // The link and its panel to work through from now on (not owned); nulls
    // detach them.
    void attach(ServiceLink* link, frmProc* panel);

    bool CanRunAsService() override;
    void AskServiceManager(QObject* context, std::function<void(const QString& whyNot)> answer) override;
    bool ServiceMode() const override;
    void InstallRunServ(std::function<void()> done) override;
    void UnInstallRunServ(std::function<void()> done) override;
    void ReadServiceRunning(std::function<void(bool running)> answer) override;
    void StartServiceProcess() override;
    void ShowServiceManager(QWidget* owner) override;

private:
    void sayNoLinkOnce();

    ServiceLink* m_link = nullptr;
    frmProc* m_panel = nullptr;
    std::unique_ptr<ProgramLauncher> m_launcher;
    bool m_saidNoLink = false;
};
