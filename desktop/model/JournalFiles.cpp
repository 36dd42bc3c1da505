/*
 * Works on the journal folder's files by name. JournalNames lists them through JournalList,
 * ReadJournalLines reads one through JournalText, and DeleteJournalFile and PurgeOldJournals
 * remove them. Every path is journalFolder plus a name IsJournalName accepted, and a journal is
 * deleted while its SharedFileLock is held. RangeForLog ties the purge to the stored retention
 * setting.
 */
#include "desktop/model/JournalFiles.h"

#include "common/Clock.h"
#include "common/JournalList.h"
#include "common/JournalText.h"
#include "common/ProgramPath.h"
#include "common/SettingsTable.h"
#include "common/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// "<program folder>/Journal/"; empty when the program folder gives none.
QString journalFolder()
{
    return ProgramPath::toNative(u"\\Journal\\"_s).value_or(QString());
}

bool isLockFileName(const QString& name)
{
    // The size bound asks for at least one character between the dot and ".lock": "..lock" is
    // refused and ".a.lock" accepted.
    return name.startsWith(u'.') && name.endsWith(u".lock"_s) && name.size() > 6;
}

} // namespace

QString JournalPattern(qint16 kind)
{
    switch (kind) {
    case 0:
        return u"*.txt"_s;
    case 1:
        return u"*_Sys.txt"_s;
    case 2:
        return u"*_Calls.txt"_s;
    case 3:
        return u"*_WWW.txt"_s;
    default:
        return {};
    }
}

QStringList JournalNames(qint16 kind)
{
    const QString folder = journalFolder();
    if (folder.isEmpty())
        return {};
    return JournalList::sortedJournalNames(folder, JournalPattern(kind));
}

bool IsJournalName(const QString& name)
{
    // The 255 bound counts UTF-8 bytes, not characters.
    if (name.isEmpty() || name.startsWith(u'.') || name.toUtf8().size() > 255)
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return true;
}

std::optional<QStringList> ReadJournalLines(const QString& name)
{
    const QString folder = journalFolder();
    if (!IsJournalName(name) || folder.isEmpty())
        return std::nullopt;
    const QFileInfo info(folder + name);
    // A link could show any file of the machine under a journal's name.
    if (info.isSymLink() || !info.isFile())
        return std::nullopt;
    JournalText text(false);
    if (!text.open(info.filePath()))
        return std::nullopt;
    const std::optional<QByteArray> all = text.readAll();
    if (!all)
        return std::nullopt;
    QStringList lines = QString::fromUtf8(*all).split(u"\r\n"_s);
    // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece after the last ending; removeLast
    // drops that piece, and an empty file yields no lines.
    lines.removeLast(); // every line comes ended, the last one too
    return lines;
}

bool DeleteJournalFile(const QString& name)
{
    const QString folder = journalFolder();
    if (!IsJournalName(name) || folder.isEmpty())
        return false;
    const QString path = folder + name;
    const QString lockPath = SharedFileLock::lockPathFor(path);
    // QFileInfo::exists follows links, so a dangling link is still treated as present and removed;
    // when nothing is there, a leftover lock file is cleared but the call reports false.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        QFile::remove(lockPath);
        return false;
    }
    {
        // Not in the middle of the service's append.
        const SharedFileLock lock(path);
        if (!QFile::remove(path))
            return false;
        QFile::remove(lockPath);
    }
    return true;
}

QStringList PurgeOldJournals(qint32 months)
{
    QStringList deleted;
    const QString folder = journalFolder();
    if (folder.isEmpty())
        return deleted;
    // With months -2 the limit is midnight at the start of the same day two calendar months back;
    // files changed after it stay.
    const QDate limitDay = Clock::instance().now().date().addMonths(months);
    const QDateTime limit(limitDay, QTime(0, 0));
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString name = file.fileName();
        if (name == u"LogDir")
            continue;
        const bool lockFile = isLockFileName(name);
        if (name.startsWith(u'.') && !lockFile)
            continue; // a hidden file of somebody else's
        if (!QFileInfo::exists(file.filePath()) || file.lastModified() > limit)
            continue; // gone with its journal, or not old enough
        // Lock files are removed on their own; journals go through DeleteJournalFile, which takes
        // their lock file too.
        if (lockFile ? QFile::remove(file.filePath()) : DeleteJournalFile(name))
            deleted.append(name);
    }
    return deleted;
}

std::optional<qint32> RetentionMonths(const QString& stored)
{
    if (stored == u"0")
        return -1;
    if (stored == u"1")
        return -2;
    if (stored == u"2")
        return -3;
    return std::nullopt;
}

std::optional<qint32> RangeForLog()
{
    const std::optional<qint32> months = RetentionMonths(SettingText(Setting::cmbLogFor));
    // The offset is returned whenever the setting maps to one, even when no file was old enough to
    // delete.
    if (months)
        PurgeOldJournals(*months);
    return months;
}
