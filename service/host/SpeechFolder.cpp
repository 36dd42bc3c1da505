#include "service/host/SpeechFolder.h"

#include "common/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(const QString& what)
{
    return what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// The names in an open folder but "." and "..", read through its
// descriptor; nullopt when it cannot be read.
std::optional<QByteArrayList> namesIn(int fd)
{
    const int own = ::dup(fd);
    DIR* const folder = own >= 0 ? ::fdopendir(own) : nullptr;
    if (!folder) {
        if (own >= 0)
            ::close(own);
        return std::nullopt;
    }
    QByteArrayList names;
    while (const dirent* entry = ::readdir(folder)) {
        const char* const name = entry->d_name;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names.append(QByteArray(name));
    }
    ::closedir(folder);
    return names;
}

// Whether the open folder holds nothing but what the engine writes there.
bool holdsOnlySpeech(int fd)
{
    const std::optional<QByteArrayList> names = namesIn(fd);
    return names && std::all_of(names->cbegin(), names->cend(), [](const QByteArray& name) {
        return name == SpeechFolder::kSpeechFile;
    });
}

// Removes every file and link in the open folder by its descriptor, so
// nothing a link leads to is reached; a folder in it stays.
void removeFilesIn(int fd)
{
    if (const std::optional<QByteArrayList> names = namesIn(fd)) {
        for (const QByteArray& name : *names)
            ::unlinkat(fd, name.constData(), 0);
    }
}

} // namespace

SpeechFolder::SpeechFolder(const QString& parent, const QString& prefix)
{
    removeStale(parent, prefix);
    // Made under a name no start looks at, locked, then given its own: a
    // name that a stale folder holds already makes it try another.
    for (int attempt = 0; attempt < 10 && m_path.isEmpty() && m_error.isEmpty(); ++attempt) {
        QByteArray unnamed = QFile::encodeName(parent + QStringLiteral("/.") + prefix) + "XXXXXX";
        if (!::mkdtemp(unnamed.data())) {
            m_error = systemError(QStringLiteral("cannot make a folder in ") + parent);
            return;
        }
        const int lock = ::open(unnamed.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            m_error = systemError(QStringLiteral("cannot lock ") + QFile::decodeName(unnamed));
            if (lock >= 0)
                ::close(lock);
            ::rmdir(unnamed.constData());
            return;
        }
        const QByteArray named = QFile::encodeName(parent + u'/' + prefix) + unnamed.right(6);
        if (::renameat2(AT_FDCWD, unnamed.constData(), AT_FDCWD, named.constData(), RENAME_NOREPLACE) == 0) {
            m_path = QFile::decodeName(named);
            m_lock = lock;
        } else if (errno == EEXIST) {
            ::close(lock);
            ::rmdir(unnamed.constData());
        } else {
            // A file system that cannot rename so: the folder works under
            // the name it was made with, only no later start removes it.
            m_path = QFile::decodeName(unnamed);
            m_lock = lock;
        }
    }
    if (m_path.isEmpty() && m_error.isEmpty())
        m_error = QStringLiteral("no free name for a folder in ") + parent;
}

SpeechFolder::~SpeechFolder()
{
    const QByteArray native = QFile::encodeName(m_path);
    struct stat named { };
    if (!m_path.isEmpty() && isStillAtItsName()) {
        removeFilesIn(m_lock);
        // Only an empty folder goes this way, whatever took the name meanwhile.
        ::rmdir(native.constData());
    } else if (!m_path.isEmpty() && ::lstat(native.constData(), &named) == 0 && S_ISLNK(named.st_mode)) {
        ::unlink(native.constData());
    }
    if (m_lock >= 0)
        ::close(m_lock);
}

QString SpeechFolder::speechFile() const
{
    return m_path + u'/' + QLatin1StringView(kSpeechFile);
}

bool SpeechFolder::isStillAtItsName() const
{
    struct stat own { };
    struct stat named { };
    return m_lock >= 0 && ::fstat(m_lock, &own) == 0
        && ::lstat(QFile::encodeName(m_path).constData(), &named) == 0 && S_ISDIR(named.st_mode)
        && named.st_dev == own.st_dev && named.st_ino == own.st_ino;
}

bool SpeechFolder::writeSpeechFile(const WaveFormat& format, const PcmSound& sound, QString* error) const
{
    if (m_lock < 0) {
        *error = QStringLiteral("no folder for speech");
        return false;
    }
    if (WriteWaveFile(m_lock, QString::fromLatin1(kSpeechFile), format, sound, error))
        return true;
    *error = m_path + QStringLiteral(": ") + *error;
    return false;
}

void SpeechFolder::removeSpeechFile() const
{
    if (m_lock >= 0)
        ::unlinkat(m_lock, kSpeechFile, 0);
}

QStringList SpeechFolder::removeStale(const QString& parent, const QString& prefix)
{
    QStringList removed;
    const int folder = ::open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return removed;
    const QRegularExpression ours(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(prefix) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QStringList names = QDir(parent).entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        if (!ours.match(name).hasMatch())
            continue;
        const QByteArray native = QFile::encodeName(name);
        // A link of that name fails here: it is not ours, and is never
        // followed to remove anything elsewhere.
        const int fd = ::openat(folder, native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st { };
        // A lock taken means that no owner lives; what else was put in
        // the folder keeps it whole.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && holdsOnlySpeech(fd)) {
            ::unlinkat(fd, kSpeechFile, 0);
            if (::unlinkat(folder, native.constData(), AT_REMOVEDIR) == 0)
                removed.append(name);
        }
        ::close(fd);
    }
    ::close(folder);
    return removed;
}
