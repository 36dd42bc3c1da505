#pragma once

#include <QPointer>

class BackendFactory;
class TelephonyControl;
class WaveControl;

// The line and wave controls (frmMain.Tapi1, frmMain.Wave1) that the main
// window and the settings windows list devices from.
class MainDevices {
public:
    virtual ~MainDevices() = default;
    virtual TelephonyControl& Tapi1() = 0;
    virtual WaveControl& Wave1() = 0;
};

// The program's own, each made through backends and initialised at its first
// use; a line device list that cannot be read is said once on standard error.
class DesktopDevices final : public MainDevices {
public:
    explicit DesktopDevices(BackendFactory& backends);
    ~DesktopDevices() override;
    DesktopDevices(const DesktopDevices&) = delete;
    DesktopDevices& operator=(const DesktopDevices&) = delete;

    TelephonyControl& Tapi1() override;
    WaveControl& Wave1() override;

private:
    BackendFactory& m_backends;
    QPointer<TelephonyControl> m_tapi;
    QPointer<WaveControl> m_wave;
};
