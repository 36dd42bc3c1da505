/*
 * Holds the desktop's numbered texts in a QTranslator subclass and answers Qt's translation
 * lookup, which g_sTrans queries by entry number under a fixed context. A table is loaded from a
 * file, topped up from the shipped English, then installed; installing also sets the application's
 * layout direction, which g_bRTL reads back. Each answer carries a leading marker character, so an
 * empty entry can be told from no answer. The editor's buffer is separate: it keeps one file's
 * lines zero-based and writes them back only to the file they were read from.
 */
#include "desktop/foundation/Translation.h"

#include "common/ProgramPath.h"
#include "common/ShippedFiles.h"
#include "common/TranslationFile.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

constexpr int kDesktopEntries = 5000;
// Marks an answer of the table, so an empty entry is told from no table.
constexpr QChar kAnswered = u'\x01';

} // namespace

TranslationTable::TranslationTable(QObject* parent)
    : QTranslator(parent)
{
    clear();
}

qint32 TranslationTable::load(const QString& path)
{
    const TranslationFile::ReadResult read = TranslationFile::readLines(path, TranslationFile::kLineCount);
    // Only the lines returned are copied, with line n at index n, so entry numbers equal line
    // numbers. Every other index keeps what clear() or an earlier load left.
    for (int i = 0; i < read.lines.size(); ++i)
        m_texts[i + 1] = read.lines[i];
    m_linesLoaded = int(read.lines.size());
    if (read.error == TranslationFile::NoError
        && m_texts[TranslationFile::kDirectionLine] == TranslationFile::kRightToLeft)
        m_rightToLeft = true;
    m_loaded = true;
    return read.error;
}

void TranslationTable::completeWithShippedEnglish()
{
    const QStringList english
        = TranslationFile::parseLines(ShippedFiles::englishTranslation(), TranslationFile::kLineCount).lines;
    // Starts after the last loaded line, so loaded entries are never overwritten. With 600 lines
    // loaded, entries 601 to 1000 come from the English table.
    for (int i = m_linesLoaded; i < english.size(); ++i)
        m_texts[i + 1] = english[i];
    m_linesLoaded = qMax(m_linesLoaded, int(english.size()));
    m_loaded = true;
}

void TranslationTable::clear()
{
    m_texts = QStringList(kDesktopEntries + 1);
    m_linesLoaded = 0;
    m_rightToLeft = false;
    m_loaded = false;
}

QString TranslationTable::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!m_loaded || qstrcmp(context, TranslationTable::kContext) != 0)
        return {};
    bool isNumber = false;
    const int entry = QByteArrayView(sourceText).toInt(&isNumber);
    if (!isNumber)
        return {};
    // value() gives an empty string for a number outside the table, so the marker is still
    // returned and Qt asks no other translator.
    return kAnswered + m_texts.value(entry);
}

void InstallTranslation(TranslationTable& table)
{
    // Installed again, it is asked first.
    QCoreApplication::removeTranslator(&table);
    QCoreApplication::installTranslator(&table);
    QGuiApplication::setLayoutDirection(table.rightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
}

QString g_sTrans(int entry)
{
    if (entry < 0 || entry > kDesktopEntries)
        return {};
    const QString answer
        = QCoreApplication::translate(TranslationTable::kContext, QByteArray::number(entry).constData());
    // With no table installed, Qt returns the source text itself, such as "184". It lacks the
    // marker, so the result is empty. With a table, the marker is cut off, even from an empty
    // entry.
    return answer.startsWith(kAnswered) ? answer.mid(1) : QString();
}

bool g_bRTL()
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft;
}

QString g_sTransPath()
{
    return ProgramPath::toNative(QStringLiteral("\\Trans\\")).value_or(QString());
}

qint32 TranslationEditBuffer::load(const QString& fileName)
{
    // The buffer is reset before reading, so a failed load leaves blank lines and no owning file.
    m_lines = QStringList(TranslationFile::kLineCount);
    m_fileName.clear();
    const std::optional<QString> path = TranslationFile::pathFor(fileName);
    if (!path)
        return TranslationFile::FileNotFound;
    const TranslationFile::ReadResult read = TranslationFile::readLines(*path, TranslationFile::kLineCount);
    for (int i = 0; i < read.lines.size(); ++i)
        m_lines[i] = read.lines[i];
    if (read.error != TranslationFile::FileAccess)
        m_fileName = fileName;
    return read.error;
}

QString TranslationEditBuffer::entry(int code) const
{
    // Buffer lines are zero-based, unlike the table's: code 1 is index 0. A code outside the
    // buffer gives an empty string.
    return m_lines.value(code - 1);
}

void TranslationEditBuffer::setEntry(int code, const QString& text)
{
    if (code >= 1 && code <= TranslationFile::kLineCount)
        m_lines[code - 1] = text;
}

bool TranslationEditBuffer::save(const QString& targetName) const
{
    if (targetName.isEmpty() || m_fileName != targetName)
        return false;
    const std::optional<QString> path = TranslationFile::pathFor(targetName);
    if (!path)
        return false;
    return TranslationFile::write(*path, m_lines);
}
