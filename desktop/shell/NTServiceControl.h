#pragma once

#include "platform/ServiceManagerControl.h"

#include <QString>

// The service as a systemd user unit, RingvaleSvc.service: its unit file,
// account and state texts. ServiceController runs the jobs on it; nothing is
// kept between them: systemd is the state.
//
// A job answers 0 on success, else systemctl's exit status or one of the
// codes below (or ServiceManagerError's), with why in one line.

namespace ServiceControlError {
inline constexpr int NotInstalled = 1010; // systemd has no such unit loaded
inline constexpr int UnitExists = 1011; // the unit file is there already
inline constexpr int AccountRefused = 1012; // not LocalSystem nor the desktop's user
inline constexpr int UnitNotWritten = 1013; // a folder systemd cannot name, or the write failed
inline constexpr int UnitNotRemoved = 1014;
} // namespace ServiceControlError

// Service states (ServiceController::state()): 0 none (no unit loaded, or
// systemd unreadable), 1 stopped (inactive or failed), 2 starting, 3 stopping,
// 4 running, 5 reloading.

// The user's logon domain: Linux logins have none, so "".
QString GetLogonDomain();

// The account as installing composes it: "LocalSystem" (exact case) and
// names holding a "\" stay as typed, others get the logon domain (or ".")
// and a "\" in front.
QString ComposeServiceAccount(const QString& typed);

// The login of the user running the desktop.
QString DesktopUserLogin();

// Where the unit file goes: $XDG_CONFIG_HOME/systemd/user/RingvaleSvc.service
// ($XDG_CONFIG_HOME defaults to ~/.config).
QString ServiceUnitPath();

// The pieces the asynchronous controller (ServiceController) shares with the
// calls above.
namespace ServiceUnitParts {
// "RingvaleSvc.service".
QString unitName();
// The arguments of the "show" that reads LoadState and ActiveState.
QStringList showArguments();
// What a "show" reply says: installed is 0 exactly when the unit is loaded
// (else the failure, with why), state as ServiceGetState answers.
struct State {
    qint32 installed = 0;
    qint32 state = 0;
    QString why;
    QString active; // ActiveState as systemd names it; empty when unread
};
State stateOf(const ServiceManagerReply& show);
// The first part of ServiceInstall: the account composed and checked and the
// unit file written for the RingvaleSvc of programFolder (ending in "/"). 0,
// or the failure with why; daemon-reload and enable remain.
qint32 writeUnit(const QString& programFolder, QString& account, QString& why);
// Removes the unit file if there; false when it stays.
bool removeUnitFile();
} // namespace ServiceUnitParts
