/*
 * Serves as an output device by writing each sound it is asked to play into a folder as a numbered
 * file, then reporting the end once the sound's duration, divided by the speed, has passed. The
 * folder's lock is held while the next number is chosen and the file written, so writers sharing
 * the folder never take the same number. The single-shot timer calls playbackEnded with the id
 * saved at start, and stopPlayback only stops the timer, leaving the file in place.
 */
#include "platform/SinkWave.h"

#include "common/SharedFile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The highest play number in the folder plus one; the folder may be shared by
// several programs, so the caller holds the folder's lock.
int nextNumber(const QDir& folder)
{
    // Only names opening with six digits and a dash count: with 000007-a.wav and notes.txt in the
    // folder the highest is 7, so nextNumber returns 8, and 1 for an empty folder.
    static const QRegularExpression numbered(QStringLiteral("^(\\d{6})-"));
    int highest = 0;
    for (const QString& name : folder.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = numbered.match(name);
        bool ok = false;
        const int number = match.hasMatch() ? match.captured(1).toInt(&ok) : 0;
        if (ok)
            highest = std::max(highest, number);
    }
    return highest + 1;
}

} // namespace

SinkWave::SinkWave(const QString& folder, double speed, QObject* parent)
    : WaveControlBase(parent)
    , m_folder(folder)
    , m_speed(speed > 0 ? speed : 1.0)
{
    m_timer.setSingleShot(true);
    // m_timedId is read when the timer fires, so it is the id of the latest start.
    connect(&m_timer, &QTimer::timeout, this, [this] { playbackEnded(m_timedId); });
}

SinkWave::~SinkWave()
{
    shutDown();
}

QString SinkWave::deviceName()
{
    return QStringLiteral("Ringvale Audio Sink");
}

bool SinkWave::GetOutDeviceCaps(qint32 index, OutDeviceCaps& caps) const
{
    caps = OutDeviceCaps();
    if (index != 0)
        return false;
    caps.DeviceName = deviceName();
    caps.Playable = true;
    return true;
}

qint32 SinkWave::startPlayback(const WavePlayback& playback, QString* detail)
{
    QDir folder(m_folder);
    if (!SharedFile::makeFolder(m_folder)) {
        *detail = QStringLiteral("cannot create ") + m_folder;
        return WaveResult::DeviceFailed;
    }
    {
        SharedFileLock lock(folder.filePath(QStringLiteral("sink")));
        if (!lock.isLocked()) {
            *detail = QStringLiteral("cannot lock ") + m_folder;
            return WaveResult::DeviceFailed;
        }
        const QString name = QStringLiteral("%1-%2")
                                 .arg(nextNumber(folder), 6, 10, QLatin1Char('0'))
                                 .arg(QFileInfo(playback.path).fileName());
        if (!SharedFile::writeAtomically(folder.filePath(name), playback.bytes)) {
            *detail = QStringLiteral("cannot write ") + folder.filePath(name);
            return WaveResult::DeviceFailed;
        }
    }
    m_timedId = playback.id;
    // A corrupt header can claim weeks of sound; a timer cannot wait that long.
    const double ms = double(playback.sound.durationMs()) / m_speed;
    m_timer.start(int(std::clamp(ms, 0.0, double(std::numeric_limits<int>::max()))));
    return WaveResult::Ok;
}

void SinkWave::stopPlayback()
{
    m_timer.stop();
}

#include "moc_SinkWave.cpp"
