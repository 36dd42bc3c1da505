#include "common/RegistryRoutines.h"
#include "platform/IniLine.h"
#include "platform/IniRegistry.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

constexpr qint32 kPropertyRoot = RegistryRoutines::HKEY_LOCAL_MACHINE;

// The key (lower-cased and normalised) and the name (folded) of a value:
// its type and bytes.
using Place = std::pair<QString, QString>;
using Values = QMap<Place, QByteArray>;

Place placeOf(const QString& key, const QString& name)
{
    return {IniRegistry::normalize(key).toLower(), name.toCaseFolded()};
}

QByteArray withoutLeadingBlanks(const QByteArray& line)
{
    qsizetype from = 0;
    while (from < line.size() && (line[from] == ' ' || line[from] == '\t'))
        ++from;
    return line.mid(from);
}

QByteArray encoded(const RegistryBackend::Value& value)
{
    return QByteArray::number(value.type) + ':' + value.data;
}

// The values of a store file as a person reads it, whatever a program makes
// of it: a line ends at LF, CR LF or CR; a value stands under the nearest
// line above it that begins with "[" (after blanks and a byte-order mark),
// and when that is no key line, under no key at all.
Values standingValues(const QByteArray& text)
{
    Values values;
    std::optional<QString> key = QString(); // before any key line: the root key
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        QByteArray line = text.mid(from, end - from);
        from = end + (text.mid(end, 2) == "\r\n" ? 2 : 1);
        if (line.startsWith("\xEF\xBB\xBF"))
            line.remove(0, 3);
        const IniLine::Read read = IniLine::read(line);
        if (withoutLeadingBlanks(line).startsWith('[')) {
            key = read.kind == IniLine::Read::Kind::Key ? std::optional<QString>(read.path) : std::nullopt;
            continue;
        }
        if (key && read.kind == IniLine::Read::Kind::Value)
            values.insert(placeOf(*key, read.name), encoded(read.value));
    }
    return values;
}

Values valuesTheStoreReads(const QByteArray& text)
{
    Values values;
    const IniRegistry::Tree tree = IniRegistry::parse(text);
    for (auto key = tree.cbegin(); key != tree.cend(); ++key) {
        for (const IniRegistry::NamedValue& value : key->values)
            values.insert(placeOf(key.key(), value.name), encoded(value.value));
    }
    return values;
}

QByteArray bytesOfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// An installed store as a person leaves it: comments, a blank line, some
// lines ended CR LF.
QByteArray handEditedInstallation()
{
    TestEnvironment env;
    env.installShippedDefaults();
    const QList<QByteArray> lines
        = bytesOfFile(env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s).split('\n');
    QByteArray text = "; my settings\n\n";
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        text += lines[i] + (i % 5 == 3 ? "\r\n" : "\n");
        if (i % 11 == 6)
            text += "# a note\n";
    }
    return text;
}

// What editors, copies cut short and people do to such a file.
QByteArray mutated(QByteArray text, QRandomGenerator& random)
{
    static const QByteArray kStrays[] = {"[", "]", "=", "\r", QByteArray(1, '\0'), "\xEF\xBB\xBF", "\n"};
    const int mutations = random.bounded(1, 5);
    for (int m = 0; m < mutations; ++m) {
        QList<QByteArray> lines = text.split('\n');
        const qsizetype at = random.bounded(lines.size());
        const qsizetype other = random.bounded(lines.size());
        switch (random.bounded(5)) {
        case 0: // a line cut short
            lines[at] = lines[at].left(random.bounded(lines[at].size() + 1));
            break;
        case 1: // a line doubled
            lines.insert(at, lines[at]);
            break;
        case 2: // two lines swapped
            lines.swapItemsAt(at, other);
            break;
        case 3: { // a stray character
            const QByteArray& stray = kStrays[random.bounded(int(std::size(kStrays)))];
            lines[at].insert(random.bounded(lines[at].size() + 1), stray);
            break;
        }
        case 4: // the whole file cut short
            lines = text.left(random.bounded(text.size() + 1)).split('\n');
            break;
        }
        text = lines.join('\n');
    }
    return text;
}

} // namespace

// Whatever a store holds, a write keeps every value that read before under
// the key it stood under, with its value, but the one written; nothing reads
// under a key it did not stand under; the file as it was is kept at most
// once. Seeded, so a failure comes back the same; the case and its store are
// printed.
TEST(StoreWriteProperty, AWriteKeepsEveryValueUnderTheKeyItStoodUnder)
{
    const QByteArray installed = handEditedInstallation();
    ASSERT_FALSE(standingValues(installed).isEmpty());
    ASSERT_EQ(standingValues(installed), valuesTheStoreReads(installed));
    QRandomGenerator random(20261213);
    constexpr int kCases = 300;
    for (int round = 0; round < kCases; ++round) {
        const QByteArray text = mutated(installed, random);
        SCOPED_TRACE(u"case %1, the store: %2"_s.arg(round)
                         .arg(QString::fromLatin1(text.toPercentEncoding(" []=;#\\:")))
                         .toStdString());
        const Values before = standingValues(text);
        ASSERT_EQ(valuesTheStoreReads(text), before) << "read under another key than it stands under";

        // A value into a key that reads, of a name it has or a new one.
        QStringList keys;
        for (const Place& place : before.keys()) {
            if (!place.first.isEmpty() && (keys.isEmpty() || keys.last() != place.first))
                keys << place.first;
        }
        if (keys.isEmpty())
            continue;
        const QString key = keys[random.bounded(keys.size())];
        QStringList names;
        for (auto it = before.lowerBound({key, QString()}); it != before.end() && it.key().first == key; ++it)
            names << it.key().second;
        const QString name
            = random.bounded(4) == 0 || names.isEmpty() ? u"txtProbe"_s : names[random.bounded(names.size())];
        const RegistryBackend::Value value{1, "probe " + QByteArray::number(round) + '\0'};

        QTemporaryDir folder;
        IniRegistry store(folder.path());
        const QString file = store.fileFor(kPropertyRoot);
        QFile planted(file);
        ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
        planted.write(text);
        planted.close();
        ASSERT_EQ(store.setValue(kPropertyRoot, key, name, value), RegistryBackend::Success)
            << key.toStdString();

        const QByteArray after = bytesOfFile(file);
        Values expected = before;
        expected.insert(placeOf(key, name), encoded(value));
        EXPECT_EQ(valuesTheStoreReads(after), expected);
        EXPECT_EQ(standingValues(after), expected);
        IniRegistry::DamagedLines damaged;
        IniRegistry::parse(after, &damaged);
        EXPECT_EQ(damaged.withCutShort().count, 0) << "a write leaves no line that cannot be read";
        const QStringList copies = QDir(folder.path()).entryList({u"*.damaged-*"_s});
        ASSERT_LE(copies.size(), 1);
        if (!copies.isEmpty()) {
            EXPECT_EQ(bytesOfFile(folder.filePath(copies.first())), text);
        }
        if (HasFailure())
            break;
    }
}
