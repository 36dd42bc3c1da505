/*
 * Lazily creates the line and wave controls through the backend factory on first request, then
 * hands the same instance back on every later call. The destructor deletes both through their
 * QPointers. A failed line initialisation is reported on stderr, and the control is still
 * returned.
 */
#include "desktop/settings/MainDevices.h"

#include "platform/Backends.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"

#include <cstdio>

DesktopDevices::DesktopDevices(BackendFactory& backends)
    : m_backends(backends)
{
}

DesktopDevices::~DesktopDevices()
{
    // QPointer reads null if the object was already destroyed elsewhere, so this delete then does
    // nothing.
    delete m_tapi.data();
    delete m_wave.data();
}

TelephonyControl& DesktopDevices::Tapi1()
{
    if (!m_tapi) {
        m_tapi = m_backends.NewTelephonyControl(nullptr);
        // Because m_tapi is set before this check, a failure is printed only on the first call;
        // later calls return the same control without initialising it again.
        if (const qint32 rc = m_tapi->Initialize(); rc != 0) {
            const QByteArray why = m_tapi->ErrorText(rc).toUtf8();
            std::fprintf(stderr, "Ringvale: the line devices cannot be listed: %s\n", why.constData());
        }
    }
    return *m_tapi;
}

WaveControl& DesktopDevices::Wave1()
{
    if (!m_wave) {
        m_wave = m_backends.NewWaveControl(nullptr);
        m_wave->InitDevices();
    }
    return *m_wave;
}
