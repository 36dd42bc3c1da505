#pragma once

#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/StoreSignals.h"

class DialerFeedback;

#include <QString>

// What the desktop's windows share for the whole run. One object, owned by
// the program's start (and by each test that builds windows), handed to the
// windows that read or change it; never copied.
struct DesktopState {
    // False until the program really ends; windows that hide instead of
    // closing close for good once it is set.
    bool bExiting = false;

    // This installation's identifier, sent with the update check and named in
    // support mail; empty until the start-up sets it.
    QString sInstallationId;

    // The sound card's output device that the desktop plays its sounds on.
    int lSoundDeviceIndex = 0;

    // The line state the service last reported in "LineStatus": the line
    // closed, and the daily window in force.
    bool bLineOff = false;
    bool bAutoMode = false;
    // The daily window's switch-on and switch-off times sent with "AUTO".
    QString sTimeOn;
    QString sTimeOff;

    // A click on an unread call without a recording marks it read.
    bool bMarkAsReadInPlay = false;
    // Deleting from the recent-calls list deletes the calls from their day
    // files too, not only their lines of the list.
    bool bDelFromDiaryWhenDelLast = false;

    // The main call list's sort, saved at exit and replayed at load.
    qint32 lCol = 0; // the column last sorted, as clicked
    QString sColOrder; // "DESC" after a descending sort, else empty

    // Options of the call handling and the pop-up, read at the main window's
    // load and set again by the events window's OK.
    bool bDisplayIC = false;
    qint32 sCallDisplay = 0; // 0 pop-up window, anything else a tray balloon
    bool bWhenCallerID = false;
    bool bOpenAppOnCall = false;
    bool bAnimate = false;
    qint32 lAnimateFaster = 0;
    bool bClosePersonal = false;
    qint32 lClosePersonalAfter = 0;

    // The last dial from the dialer: a plain call, a recorded call. Set by its
    // buttons and left set at the call's end, so they describe the last dial.
    bool bCallOutPending = false;
    bool bCallOutRecPending = false;
    // Seconds of the recorded call the dialer counts.
    qint32 lCallSeconds = 0;
    // The dialer while it is open (it is made at each opening), for the line
    // events that report a dial to it; null otherwise.
    DialerFeedback* dialer = nullptr;

    // The service program runs under the service manager (a systemd user
    // unit) rather than as a plain process that the desktop starts.
    bool bServiceMode = false;
    // The folder of the running Ringvale, with one trailing "/": the service
    // program beside it is the one the desktop starts or installs. Empty
    // until the link loads: readers then take the executable's folder.
    QString sAppFolder;
    // True while the link to the service is made at start-up: a left click on
    // the tray then tells the user to wait.
    bool bStartingUp = false;
    // A line command found no service link: said once on standard error.
    bool bSaidNoServiceLink = false;
    // The main window's day and hidden state, kept across its load, its clock
    // and its exit.
    QString sToday; // "MM/dd/yyyy" of the day the window calls today
    bool bMainHidden = false; // a close request hid the window

    // The stores' news for the windows that show them.
    StoreSignals stores;

    // The back-ends the windows work through, built by DesktopRoot.
    DesktopServices services;

    // sAppFolder, or the executable's folder while it is unset.
    QString appFolder() const;
};

// The folder of the running executable with one trailing "/".
QString ExecutableFolderWithSlash();
