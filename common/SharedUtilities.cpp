/*
 * Helpers that both programs share, each working only on its arguments apart from the date read
 * from the shared clock. They build file-name stamps, create today's dated folders below a stored
 * path, flatten text to one line or to printable characters, cut a file short and give a yes/no
 * word.
 */
#include "common/SharedUtilities.h"

#include "common/Clock.h"
#include "common/ProgramPath.h"
#include "common/SharedFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

QString MakeDateTimeStamp(const QString& date, const QString& time, bool dashes, StampRule rule)
{
    QString stamp;
    stamp.reserve(date.size() + time.size() + 1);
    for (const QChar c : date) {
        // With the service rule a ':' in the date is copied as is, so "12:10:2026" stays
        // "12:10:2026" with or without dashes.
        const bool separator = c == u'/' || (rule == StampRule::Desktop && c == u':');
        if (!separator)
            stamp += c;
        else if (dashes)
            stamp += u'-';
    }
    if (time.isEmpty())
        return stamp;
    if (dashes)
        stamp += u'_';
    for (const QChar c : time) {
        if (c != u':')
            stamp += c;
        else if (dashes)
            stamp += u'-';
    }
    return stamp;
}

QString EnsureDatedFolders(const QString& base)
{
    const QDate today = Clock::instance().now().date();
    const QString yyyy = QStringLiteral("%1").arg(today.year(), 4, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0'));
    const QString dd = QStringLiteral("%1").arg(today.day(), 2, 10, QLatin1Char('0'));
    const QString levels[] = {
        base + u'\\' + yyyy,
        base + u'\\' + yyyy + u'\\' + mm,
        base + u'\\' + yyyy + u'\\' + mm + u'\\' + dd,
    };
    bool dayExisted = false;
    for (const QString& level : levels) {
        const std::optional<QString> native = ProgramPath::toNative(level);
        if (!native)
            return {};
        // dayExisted is overwritten at each level, so after the loop it tells only about the day
        // folder. A failed conversion or creation at any level returns empty at once, and no later
        // level is tried.
        dayExisted = QFileInfo(*native).isDir();
        if (!dayExisted && !SharedFile::makeFolder(*native))
            return {};
    }
    return dayExisted ? dd : QString();
}

QString withoutLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

QString withoutControlCharacters(QString text)
{
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        // 0x7F to 0x9F covers DEL and the C1 range; each becomes one blank, so the text keeps its
        // length.
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u < 0xA0))
            c = u' ';
    }
    return text;
}

bool TruncateFile(const QString& path, qint64 length)
{
    // A missing path, a folder or a negative length gives false and changes nothing.
    if (length < 0 || !QFileInfo(path).isFile())
        return false;
    return QFile::resize(path, length);
}

QString YesNo(bool flag)
{
    return flag ? QStringLiteral("Yes") : QStringLiteral("No");
}
