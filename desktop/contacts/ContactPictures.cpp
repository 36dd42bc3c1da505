/*
 * Chooses names for contact pictures and copies them into the Pics folder. nameFor keeps a chosen
 * file's own name when that name fits the 64-byte record field and no record uses it; otherwise
 * freeName numbers it. store then makes the folder and copies the file under that name.
 */
#include "desktop/contacts/ContactPictures.h"

#include "common/AppPaths.h"
#include "common/SharedFile.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/WindowUtilities.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace ContactPictures {

namespace {

constexpr int kFieldBytes = 64;

bool fits(const QString& name)
{
    // Counted in UTF-8 bytes, not characters: 40 two-byte characters make 80 bytes and do not fit.
    return name.toUtf8().size() <= kFieldBytes;
}

QString freeName(const QString& name, const QSet<QString>& used)
{
    const QFileInfo info(name);
    QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    // An extension over 16 bytes is not kept apart; it stays in the stem and may be cut off.
    if (suffix.toUtf8().size() > 16)
        suffix.clear();
    const QString stem = name.left(name.size() - suffix.size());
    const QDir pics(folder());
    for (int n = 1; n < 100000; ++n) {
        const QString tail = u'-' + QString::number(n) + suffix;
        // The stem is cut so that stem and tail together fit 64 bytes. For "photo.jpg" the first
        // try is "photo-1.jpg", then "photo-2.jpg" and so on.
        const QString candidate = fitBytes(stem, kFieldBytes - int(tail.toUtf8().size())) + tail;
        if (!used.contains(candidate) && !QFileInfo::exists(pics.filePath(candidate)))
            return candidate;
    }
    // Empty when every number up to 99999 is taken.
    return {};
}

} // namespace

QString folder()
{
    return AppPaths::programFolder() + QStringLiteral("/Pics/");
}

QString fitBytes(const QString& name, int maxBytes)
{
    QString result;
    int bytes = 0;
    // Walks whole code points, so a multi-byte character is never split: with 5 bytes, "aé€" gives
    // "aé" (1 + 2 bytes), since € would make 6.
    for (const char32_t c : name.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const int size = int(one.toUtf8().size());
        if (bytes + size > maxBytes)
            break;
        result += one;
        bytes += size;
    }
    return result;
}

std::optional<QString> nameFor(const QString& chosenPath)
{
    const QFileInfo chosen(chosenPath);
    const QString name = chosen.fileName();
    const QFileInfo stored(folder() + name);
    // The very file already in Pics under this name keeps it, even though a record names it.
    if (fits(name) && stored.exists() && stored.canonicalFilePath() == chosen.canonicalFilePath())
        return name;
    const QSet<QString> used = PictureFilesInUse();
    QString target = name;
    if (!fits(name) || used.contains(name))
        target = freeName(name, used);
    if (target.isEmpty())
        return std::nullopt;
    return target;
}

std::optional<QString> store(const QString& chosenPath)
{
    const std::optional<QString> target = nameFor(chosenPath);
    // Short-circuits: no folder is made without a name, and nothing is copied without the folder.
    if (!target || !SharedFile::makeFolder(folder()) || !CopyFileReplacing(chosenPath, folder() + *target))
        return std::nullopt;
    return target;
}

} // namespace ContactPictures
