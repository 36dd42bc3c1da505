/*
 * Chooses the concrete back-end for each device layer. The free Create functions build the
 * devices, and each BackendFactory method only forwards to its matching function, so a subclass
 * can override any of them. Devices that take a parent are owned by that parent, and the launcher
 * is handed back as a unique_ptr.
 */
#include "platform/Backends.h"

#include "platform/AlsaWave.h"
#include "platform/CurlSmtpMail.h"
#include "platform/DetachedLauncher.h"
#include "platform/SimulatedTelephony.h"
#include "platform/SinkWave.h"
#include "platform/SystemSerialPort.h"

TelephonyControl* CreateTelephonyControl(QObject* parent)
{
    // Every telephony device is built on the one instance that SimulatedLines::shared() returns.
    return new SimulatedTelephony(SimulatedLines::shared(), parent);
}

WaveControl* CreateWaveControl(QObject* parent)
{
    // An unset or empty variable selects the sound card. Any other value selects the sink and is
    // passed to it unchanged.
    const QString sink = qEnvironmentVariable("RINGVALE_AUDIO_SINK");
    if (sink.isEmpty())
        return new AlsaWave(parent);
    double speed = 1.0;
    const QString speedText = qEnvironmentVariable("RINGVALE_AUDIO_SINK_SPEED").trimmed();
    if (!speedText.isEmpty()) {
        bool ok = false;
        const double value = speedText.toDouble(&ok);
        // Accepts factors in (0, 1000]. For example, "2.5" gives 2.5, while "0", "-1", "5000" or
        // "fast" log a warning and keep 1.0.
        if (ok && value > 0 && value <= 1000)
            speed = value;
        else
            qCWarning(lcWave) << "RINGVALE_AUDIO_SINK_SPEED is not a factor above 0:" << speedText;
    }
    return new SinkWave(sink, speed, parent);
}

SmtpMailControl* CreateSmtpMailControl(QObject* parent)
{
    return new CurlSmtpMail({}, parent);
}

std::unique_ptr<ProgramLauncher> CreateProgramLauncher()
{
    return std::make_unique<DetachedLauncher>();
}

SerialPort* CreateSerialPort(QObject* parent)
{
    return new SystemSerialPort(parent);
}

TelephonyControl* BackendFactory::NewTelephonyControl(QObject* parent)
{
    return CreateTelephonyControl(parent);
}

WaveControl* BackendFactory::NewWaveControl(QObject* parent)
{
    return CreateWaveControl(parent);
}

SmtpMailControl* BackendFactory::NewSmtpMailControl(QObject* parent)
{
    return CreateSmtpMailControl(parent);
}

std::unique_ptr<ProgramLauncher> BackendFactory::NewProgramLauncher()
{
    return CreateProgramLauncher();
}

SerialPort* BackendFactory::NewSerialPort(QObject* parent)
{
    return CreateSerialPort(parent);
}
