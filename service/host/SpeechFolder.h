#pragma once

#include <QString>
#include <QStringList>

struct PcmSound;
struct WaveFormat;

// The speech engine's own folder, made at each start in the private runtime
// folder ("tts-" and six letters or digits), where the sound it is about to
// play is written. Its owner holds a lock (flock) on it for its life, which
// the kernel drops when the owner dies however it dies: so a start tells a
// folder a killed service left from one in use, whatever process ids were
// reused. A folder gets its name only once it is locked, so a start looking
// meanwhile never takes it for a stale one.
class SpeechFolder {
public:
    // The file the engine writes in the folder.
    static constexpr const char* kSpeechFile = "Speech.wav";

    // Removes the stale folders in parent first (removeStale), then makes
    // one of its own there, named prefix and six letters or digits.
    SpeechFolder(const QString& parent, const QString& prefix);
    // Removes the folder with the files in it, while its name still leads
    // to the folder made here; a link put at its name goes as a link.
    ~SpeechFolder();
    SpeechFolder(const SpeechFolder&) = delete;
    SpeechFolder& operator=(const SpeechFolder&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // Why there is none.
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }
    QString speechFile() const;
    // Whether the folder's name still leads to the folder made here (the
    // same device and inode, not through a link): what is read by name
    // (the speech file, played) comes from there only while it does.
    bool isStillAtItsName() const;
    // Writes sound as the speech file into the folder made here, wherever
    // its name leads by now, as a new file: one there, or a link, is
    // replaced, never written through. False, with why in error, when it
    // cannot.
    bool writeSpeechFile(const WaveFormat& format, const PcmSound& sound, QString* error) const;
    // Removes the speech file from the folder made here, wherever its name
    // leads by now.
    void removeSpeechFile() const;

    // Removes the folders in parent named prefix and six letters or digits,
    // of this user's, that no living owner locks, with the speech file in
    // them; one that holds anything else stays whole, and a link of such a
    // name is never followed. Answers the names of those removed.
    static QStringList removeStale(const QString& parent, const QString& prefix);

private:
    QString m_path;
    QString m_error;
    int m_lock = -1;
};
