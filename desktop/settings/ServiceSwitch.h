#pragma once

#include <QString>

#include <functional>

class QObject;
class QWidget;

// What the "Run as a service" box and the Service Manager panel say where the
// user's service manager does not answer; whyNot as AskServiceManager gives it.
inline QString NoServiceManagerText(const QString& whyNot)
{
    return QStringLiteral(
               "The user's service manager (systemctl --user) does not answer here, so the service "
               "cannot run under it: ")
        + whyNot;
}

// What the properties window does to the service program through the link
// to the service (ServiceLink) and its service control: the "Run as a
// service" switch, the plain process the desktop starts, and the Service
// Manager panel. The shell's (ProcServiceSwitch) does none of it until the
// main window's link is there.
class ServiceSwitch {
public:
    virtual ~ServiceSwitch() = default;

    // The service manager's tools are here: the box "Run as a service" is
    // shown.
    virtual bool CanRunAsService() = 0;
    // Asks the user's service manager whether it answers, without waiting:
    // answer gets an empty text when it does (the box can be ticked), else
    // why not, from the event loop and not at all once context is gone.
    virtual void AskServiceManager(QObject* context, std::function<void(const QString& whyNot)> answer) = 0;
    // The service program runs under the service manager.
    virtual bool ServiceMode() const = 0;
    // ServiceLink.InstallRunServ: installs and starts the service. Returns at
    // once; done is called when it is over (perhaps before the return).
    virtual void InstallRunServ(std::function<void()> done) = 0;
    // ServiceLink.UnInstallRunServ: stops and removes it, the same way.
    virtual void UnInstallRunServ(std::function<void()> done) = 0;
    // Answers whether the installed service is running or on its way: at
    // once when its state is fresh (an install or removal ends with a read),
    // else once systemd has answered; nothing waits meanwhile.
    virtual void ReadServiceRunning(std::function<void(bool running)> answer) = 0;
    // Starts <program folder>/RingvaleSvc -gc as a plain process, without a
    // shell, in the desktop's environment.
    virtual void StartServiceProcess() = 0;
    // The Service Manager panel (frmProc), shown modally.
    virtual void ShowServiceManager(QWidget* owner) = 0;
};
