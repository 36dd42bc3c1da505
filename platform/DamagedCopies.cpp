#include "platform/DamagedCopies.h"

#include "common/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace DamagedCopies {

namespace {

// Only the file name goes into the prefix; the directory comes from the store path each time.
QString copyPrefix(const QString& store)
{
    return QFileInfo(store).fileName() + QStringLiteral(".damaged-");
}

// "20261210-093000" and 1 for "...damaged-20261210-093000", 3 for "...-3";
// nothing for a name no copy has.
struct Stamp {
    QString second;
    int number = 1;
    bool operator<(const Stamp& other) const
    {
        // The second strings are fixed-width digits, so comparing them as text puts them in time
        // order.
        return second != other.second ? second < other.second : number < other.number;
    }
};

// For example, "...damaged-20261210-093000-3" leaves the rest "20261210-093000-3": the first 15
// characters are the second, and the text after the dash gives 3. A suffix of "-1", "-0", "-x" or
// a bare "-" is rejected, because an unsuffixed name already stands for 1.
std::optional<Stamp> stampOf(const QString& fileName, const QString& prefix)
{
    if (!fileName.startsWith(prefix))
        return std::nullopt;
    const QString rest = fileName.mid(prefix.size());
    constexpr qsizetype kSecond = 15; // yyyyMMdd-HHmmss
    if (rest.size() < kSecond || rest[8] != u'-')
        return std::nullopt;
    Stamp stamp{rest.left(kSecond), 1};
    if (rest.size() == kSecond)
        return stamp;
    bool ok = false;
    stamp.number = rest.mid(kSecond + 1).toInt(&ok);
    if (rest[kSecond] != u'-' || !ok || stamp.number < 2)
        return std::nullopt;
    return stamp;
}

bool isOwnRegularFile(const QString& path)
{
    // lstat does not follow links, so a link to a regular file is neither listed nor removed.
    struct stat info { };
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode)
        && info.st_uid == ::geteuid();
}

// Every copy's path with its stamp, oldest first.
QList<std::pair<Stamp, QString>> copiesOf(const QString& store)
{
    const QFileInfo info(store);
    const QString prefix = copyPrefix(store);
    QList<std::pair<Stamp, QString>> copies;
    const QStringList names
        = info.dir().entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const auto stamp = stampOf(name, prefix);
        const QString path = info.dir().filePath(name);
        if (stamp && isOwnRegularFile(path))
            copies.append({*stamp, path});
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return copies;
}

} // namespace

// For example, with "...-093000" and "...-093000-3" present for this second, number is 3 and the
// name ends in "-4". With no copy for this second, the plain stamped name is used. AllEntries
// counts any entry with a copy-like name, not only our own files.
QString nextName(const QString& store)
{
    const QString second = Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString stamped = store + QStringLiteral(".damaged-") + second;
    // After the last copy of this second, also when older ones were removed.
    int number = 0;
    const QString prefix = copyPrefix(store);
    const QStringList names = QFileInfo(store).dir().entryList(
        QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        const auto stamp = stampOf(name, prefix);
        if (stamp && stamp->second == second)
            number = std::max(number, stamp->number);
    }
    QString name = number == 0 ? stamped : stamped + u'-' + QString::number(number + 1);
    // Steps past any name already taken, including a dangling link, which exists() does not
    // report.
    for (int n = number + 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stamped + u'-' + QString::number(n);
    return name;
}

QStringList list(const QString& store)
{
    QStringList paths;
    for (const auto& [stamp, path] : copiesOf(store))
        paths << path;
    return paths;
}

bool isCopyName(const QString& store, QStringView fileName)
{
    return stampOf(fileName.toString(), copyPrefix(store)).has_value();
}

void makeRoomForOne(const QString& store)
{
    const QStringList copies = list(store);
    // Deletes the copies at indexes 0 through size − kKept, the oldest. For example, with kKept at
    // 3 and five copies, the three oldest go and two stay, leaving room for one more.
    for (qsizetype i = 0; i + kKept - 1 < copies.size(); ++i) {
        const QString& path = copies[i];
        // Looked at again right before: only a copy of ours goes.
        if (!isOwnRegularFile(path))
            continue;
        // ENOENT means the copy is already gone, which is the result wanted, so it is not
        // reported.
        if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
            qWarning("cannot remove the old settings copy %s: %s", QFile::encodeName(path).constData(),
                std::strerror(errno));
    }
}

} // namespace DamagedCopies
