#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Files that both programs change (settings, Data, Data/Last, Contactes,
// journals) are changed under one advisory lock per file. The lock lives on a
// hidden sibling ".<name>.lock", because a whole rewrite replaces the file
// itself by rename and a lock on the old inode would guard nothing.
// A thread that already holds a file's lock takes it again at once, so a step
// that changes two files (a day file, then Data/Last) can hold the first
// across both while each change still locks what it writes.
class SharedFileLock {
public:
    explicit SharedFileLock(const QString& path);
    ~SharedFileLock();
    SharedFileLock(const SharedFileLock&) = delete;
    SharedFileLock& operator=(const SharedFileLock&) = delete;

    // False when the lock file could not be opened (missing folder, no rights).
    bool isLocked() const { return m_fd >= 0; }

    static QString lockPathFor(const QString& path);

private:
    QString m_lockPath;
    int m_fd = -1;
};

namespace SharedFile {

// A piece of a file's new content: bytes of its own, or a range of the file
// being replaced (a rewrite that keeps most of it copies that in the kernel).
struct Piece {
    QByteArray bytes;
    qint64 oldOffset = -1; // a range of the old file when 0 or more
    qint64 length = 0;

    static Piece kept(qint64 offset, qint64 length) { return Piece{{}, offset, length}; }
};

// Replaces the whole file with data through a temporary file in its folder:
// every write checked, the data synced, then the rename, then the folder
// synced, so a reader sees either the old or the new content and a crash
// keeps one of them. On any failure the old file stays byte for byte, the
// temporary is removed and lastWriteFailure() says why. A new file gets
// permissions (0600 when none are given), an existing one keeps its own.
// A link at the name is replaced by the new file, and what it leads to
// stays as it was. The caller holds the lock.
[[nodiscard]] bool writeAtomically(
    const QString& path, const QByteArray& data, QFileDevice::Permissions permissions = {});

// writeAtomically from pieces; the ranges of the old file (read where the
// name leads) must lie within it.
[[nodiscard]] bool replaceFromPieces(
    const QString& path, const QList<Piece>& pieces, QFileDevice::Permissions permissions = {});

// writeAtomically with a copy of the file source.
[[nodiscard]] bool replaceWithCopyOf(
    const QString& path, const QString& source, QFileDevice::Permissions permissions = {});

// Removes the temporaries that writeAtomically left in folder when a write
// was killed midway (".<name>.XXXXXX"), of each file name that written
// accepts: regular files of this user with exactly that shape, looked at
// through the folder and never through a link. The caller holds the lock
// under which every write of those files runs, so no live write's temporary
// is among them.
void removeKilledWriteTemporaries(
    const QString& folder, const std::function<bool(QStringView name)>& written);

// Why this thread's last failed write, append or folder creation failed, e.g.
// "cannot write /x/Data: No space left on device".
QString lastWriteFailure();

// The text for an errno a write or an open for writing left: the system's,
// but for a link at the name (ELOOP), which is said as such.
QString errorText(int error);

// Records why a write failed, for a caller that learns it by lastWriteFailure().
void setWriteFailure(const QString& reason);

// Reads a whole file of at most maxBytes, taking memory for what it holds,
// never for the bound; nullopt when it is missing, cannot be read or is larger
// (also when it grew past the bound while being read), and then why, when
// given, says so for a person ("it is larger than N bytes").
std::optional<QByteArray> readBounded(const QString& path, qint64 maxBytes, QString* why = nullptr);

// Makes what stands at path a file of its own before a writer changes it in
// place (an append, a cut of a torn tail), which would otherwise reach every
// other name of the file. A symbolic link there, or a file with other names
// (a hard link someone made, or a backup of hard links as rsnapshot and
// "cp -al" make) is replaced through the whole-file replace by a file
// holding what it held, so what the link leads to and the other names stay
// as they were. A link to nothing, or to something that is no regular file
// (a FIFO, a device, a folder), or a FIFO or a socket at the name itself,
// holds nothing to keep: an empty file takes its place, so the writer's data
// still has a home and nothing is read or waited on. Nothing at the name, or
// a file of its own: nothing is done.
// The caller holds the lock. False on failure (lastWriteFailure() says why);
// replaced: one line for a person when something was replaced, else empty.
[[nodiscard]] bool makeOwnFile(const QString& path, QString& replaced);

// Opens the file at path, a file of the name's own (makeOwnFile first; a
// link made again before the open is replaced again), with flags (O_CREAT
// makes a missing one 0600), for a writer that changes it in place; the
// caller holds the lock. Anything else that stays there (a folder, a
// device) is refused at once, never waited on. The descriptor, or -1 and
// lastWriteFailure() says why; replaced as makeOwnFile says it.
int openOwnFile(const QString& path, int flags, QString& replaced);

// Appends data, creating a missing file 0600, into a file of the name's own
// (openOwnFile; what it replaced is said as a warning); the caller holds
// the lock. False on any failure, and then the file is cut back to its old
// length.
[[nodiscard]] bool append(const QString& path, const QByteArray& data);

// Opens a new file (0600) for writing at name in the folder open as folder
// (AT_FDCWD: name is a path). What stands at the name, a file or a link,
// is removed first and never written through, so nothing a link leads to
// and no other name of the old file is touched; a folder there is refused.
// The descriptor, or -1 with errno set.
int createReplacing(int folder, const QByteArray& name);

// Creates a folder and its missing parents, each new one 0700 (private to the
// user, as every file the programs create); existing folders stay as they are.
[[nodiscard]] bool makeFolder(const QString& path);

} // namespace SharedFile
