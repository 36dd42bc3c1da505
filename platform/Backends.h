#pragma once

#include <memory>

class ProgramLauncher;
class QObject;
class SerialPort;
class SmtpMailControl;
class TelephonyControl;
class WaveControl;

// The one place that picks the back-end of each device layer; the rest of
// the programs see only the interfaces.
//
// Line devices: the simulated lines (SimulatedLines names their settings).
// Wave audio: a folder sink when RINGVALE_AUDIO_SINK names a folder, else
// the sound card through ALSA.
// Mail: SMTP through libcurl. Programs: started detached, without a shell.
TelephonyControl* CreateTelephonyControl(QObject* parent);
WaveControl* CreateWaveControl(QObject* parent);
SmtpMailControl* CreateSmtpMailControl(QObject* parent);
std::unique_ptr<ProgramLauncher> CreateProgramLauncher();
// Serial port: a device path through Qt SerialPort.
SerialPort* CreateSerialPort(QObject* parent);

// The same choices as an object that can be handed down: the desktop's root
// makes one and its windows make their own devices through it, so a test can
// hand them a double instead. Each call makes a new device, owned as the
// function above says.
class BackendFactory {
public:
    virtual ~BackendFactory() = default;
    virtual TelephonyControl* NewTelephonyControl(QObject* parent);
    virtual WaveControl* NewWaveControl(QObject* parent);
    virtual SmtpMailControl* NewSmtpMailControl(QObject* parent);
    virtual std::unique_ptr<ProgramLauncher> NewProgramLauncher();
    virtual SerialPort* NewSerialPort(QObject* parent);
};
