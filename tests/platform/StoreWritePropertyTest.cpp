#include "common/RegistryRoutines.h"
#include "platform/IniLayout.h"
#include "platform/IniLine.h"
#include "platform/IniRegistry.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>

using namespace Qt::StringLiterals;

// Stores built from a model (keys and their values, each value's data its
// own), damaged byte by byte as a disk, a copy or an editor damages them,
// then read, and read again after one write. What is read is traced back to
// the model by its data or its name: nothing here reads the damaged text by
// a rule of its own.
namespace {

constexpr qint32 kModelRoot = RegistryRoutines::HKEY_LOCAL_MACHINE;
const QByteArray kMark = "\xEF\xBB\xBF";
const QString kProduct = u"Software\\Brask\\Ringvale 1.1"_s;

// Far apart (see farApart), so that a few damaged bytes never turn one into
// another.
const QString kKeyTails[] = {
    u""_s,
    u"\\Properties\\TabGeneral"_s,
    u"\\Properties\\TabLineStat"_s,
    u"\\RemoteAccess\\TabInternetAccess"_s,
    u"\\MailForward\\Details"_s,
    u"\\Speech\\Voices"_s,
    u"\\Journal\\Switches"_s,
    u"\\Sounds\\Alerts"_s,
};

const char* const kNames[]
    = {"txtWWWPort", "chkWWWProtect", "txtWWWPass", "txtSubject", "cmbSoundDev", "Voice"};

// Text a value may hold. None ends in "]": a line ending so that gains a "["
// at its start, or is split right before a "[" near its end, is a key line
// as a person types one, and nothing can tell it from one.
const QByteArray kTexts[] = {"[Ringvale] call", "Z\xC3\xBCrich \xE2\x98\x8E 08:30", "a=b; #c", "100% sure",
    "  spaced  ", "tab\tand\r\nbreak", "x"};

struct ModelValue {
    QString name;
    RegistryBackend::Value value;
    int key = -1;
};

// One line of the store file as the model wrote it, and what damage did to it.
struct StoreLine {
    QByteArray text;
    QByteArray end; // LF, CR LF or CR
    int key = -1; // the key whose lines it is among; -1: before the first key line
    int value = -1; // a value line: its value
    bool keyLine = false;
    QByteArray written; // the text as the model wrote it
    bool damaged = false; // a byte of its text was changed
};

struct Model {
    QStringList keys;
    QList<ModelValue> values;
    QByteArray mark;
    QList<StoreLine> lines;

    QByteArray text() const
    {
        QByteArray out = mark;
        for (const StoreLine& line : lines)
            out += line.text + line.end;
        return out;
    }
};

QString lowered(const QString& path)
{
    return IniRegistry::normalize(path).toLower();
}

qsizetype editDistance(const QString& a, const QString& b)
{
    QList<qsizetype> row(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

RegistryBackend::Value storedText(const QByteArray& text)
{
    return RegistryBackend::Value{RegistryRoutines::REG_SZ, text + '\0'};
}

int pick(QRandomGenerator& random, int below)
{
    return int(random.bounded(below));
}

QByteArray lineEnd(QRandomGenerator& random, int style)
{
    static const QByteArray kEnds[] = {"\n", "\r\n", "\r"};
    return style < 3 ? kEnds[style] : kEnds[pick(random, 3)];
}

// A store as the programs write it, or as a person edits it: blanks around
// "=", indented lines, comments and blank lines among a key's lines.
Model modelStore(QRandomGenerator& random)
{
    Model model;
    if (pick(random, 4) == 0)
        model.mark = kMark;
    const int style = pick(random, 5); // all LF, all CR LF, all CR, or mixed
    const auto add = [&](const QByteArray& text, int key, int value = -1, bool keyLine = false) {
        model.lines.append(StoreLine{text, lineEnd(random, style), key, value, keyLine, text, false});
    };
    add("; Ringvale settings: HKEY_LOCAL_MACHINE", -1);
    QList<int> tails(std::size(kKeyTails));
    std::iota(tails.begin(), tails.end(), 0);
    const int keyCount = 3 + pick(random, 4);
    for (int k = 0; k < keyCount; ++k) {
        const int tail = tails.takeAt(pick(random, int(tails.size())));
        const QString path = kProduct + kKeyTails[tail];
        model.keys << path;
        const bool byHand = pick(random, 3) == 0;
        QByteArray keyText = IniLine::keyLine(path);
        if (byHand && pick(random, 2) == 0)
            keyText = "  " + keyText + " ";
        add(keyText, k, -1, true);
        const int valueCount = pick(random, 6);
        for (int v = 0; v < valueCount; ++v) {
            const int number = int(model.values.size());
            const QByteArray id = QByteArray::number(number).rightJustified(3, '0');
            ModelValue value;
            value.key = k;
            value.name = QString::fromLatin1(kNames[pick(random, int(std::size(kNames)))] + id);
            QByteArray line;
            switch (pick(random, 4)) {
            case 0:
                value.value = RegistryBackend::Value{RegistryRoutines::REG_DWORD, QByteArray(4, '\0')};
                qToLittleEndian<quint32>(quint32(100000 + number), value.value.data.data());
                break;
            case 1:
                value.value = RegistryBackend::Value{3, "raw " + id};
                break;
            default:
                value.value = storedText("d" + id + ' ' + kTexts[pick(random, int(std::size(kTexts)))]);
                break;
            }
            const QByteArray data = value.value.data.chopped(1);
            const bool plainText = value.value.type == RegistryRoutines::REG_SZ && !data.contains('\t')
                && !data.contains('\r') && !data.startsWith(' ');
            if (byHand && plainText)
                line = (pick(random, 2) ? "\t" : "") + value.name.toUtf8() + " = sz:" + data;
            else
                line = IniLine::valueLine(value.name, value.value);
            model.values.append(value);
            add(line, k, number);
            if (pick(random, 6) == 0)
                add(pick(random, 2) ? "; set by hand" : "", k);
        }
        if (pick(random, 4) == 0)
            add("", k);
    }
    return model;
}

// What a disk, a copy or an editor does to a store, once in a line: a byte
// put in, changed or taken out anywhere in its text (a line end among them,
// which splits the line), a second byte-order mark, NULs over its start, its
// end or all of it, or over a block of lines with their ends (a disk block
// that came back zeroed), or another line end. A line end is never taken
// away otherwise: that joins a line to the next, and "Name=sz:text" joined
// to "[Key]" is a value that reads as one. Nor is one line damaged twice:
// two bytes can turn "[Key]" into "#[Key]x", a comment as a person writes it.
void damage(Model& model, QRandomGenerator& random)
{
    static const char kBytes[]
        = {'\0', '\f', '\t', ' ', '[', ']', '=', ';', '#', '\n', '\r', '\\', '\x80', '\xFF', '\xEF', '\x1B'};
    const int count = 1 + pick(random, 3);
    QSet<int> used;
    for (int i = 0; i < count; ++i) {
        const int index = pick(random, int(model.lines.size()));
        if (used.contains(index))
            continue;
        used.insert(index);
        StoreLine& line = model.lines[index];
        const qsizetype size = line.text.size();
        // Line starts and ends are where key lines break: looked at often.
        const int where = pick(random, 4);
        const qsizetype at = where == 0 ? 0 : where == 1 ? size : qsizetype(random.bounded(size + 1));
        const char byte
            = pick(random, 2) ? char(pick(random, 256)) : kBytes[pick(random, int(sizeof kBytes))];
        switch (pick(random, 10)) {
        case 0:
        case 1:
            line.text.insert(at, byte);
            break;
        case 2:
        case 3:
            if (size == 0)
                continue;
            line.text[std::min(at, size - 1)] = byte;
            break;
        case 4:
        case 5:
            if (size == 0)
                continue;
            line.text.remove(std::min(at, size - 1), 1);
            break;
        case 6:
            line.text.insert(at, kMark);
            break;
        case 7: // NULs over its start, its end, or all of it
            if (where == 0) {
                const qsizetype run = 1 + random.bounded(std::max<qsizetype>(size, 1));
                line.text.replace(0, run, QByteArray(run, '\0'));
            } else if (where == 1) {
                line.text.fill('\0', std::max<qsizetype>(size, 1));
            } else {
                const qsizetype from = std::min(at, std::max<qsizetype>(size - 1, 0));
                line.text.replace(from, size - from, QByteArray(std::max<qsizetype>(size - from, 1), '\0'));
            }
            line.damaged = true; // also where there was nothing to overwrite
            break;
        case 8: { // a block of NULs from here on, over line ends too
            qsizetype left = 1 + random.bounded(160);
            for (int j = index; j < model.lines.size() && left > 0; ++j) {
                StoreLine& hit = model.lines[j];
                const qsizetype from = j == index ? std::min(at, hit.text.size()) : 0;
                const qsizetype inText = std::min(left, hit.text.size() - from);
                hit.text.replace(from, inText, QByteArray(inText, '\0'));
                left -= inText;
                if (left > 0) {
                    hit.end.fill('\0');
                    left -= hit.end.size();
                }
                hit.damaged = true;
                used.insert(j);
            }
            break;
        }
        case 9: {
            if (line.end.contains('\0'))
                continue;
            static const QByteArray kEnds[] = {"\n", "\r\n", "\r"};
            line.end = kEnds[pick(random, 3)];
            continue; // every end reads the same
        }
        }
        line.damaged = line.damaged || line.text != line.written;
    }
    // A line after an end that came back zeroed is one line with it.
    for (qsizetype j = 1; j < model.lines.size(); ++j)
        model.lines[j].damaged = model.lines[j].damaged || model.lines[j - 1].end.contains('\0');
}

// The lines of each key (its key line and those under it, up to the next)
// that hold a damaged byte; index 0 is the lines before the first key.
QList<bool> damagedKeys(const Model& model)
{
    QList<bool> damaged(model.keys.size() + 1, false);
    for (const StoreLine& line : model.lines)
        damaged[line.key + 1] = damaged[line.key + 1] || line.damaged;
    return damaged;
}

QString shown(const RegistryBackend::Value& value)
{
    return QString::number(value.type) + u':' + QString::fromLatin1(value.data.toPercentEncoding(" []=;#"));
}

// What in tree disagrees with the model.
QStringList misreadings(const Model& model, const IniRegistry::Tree& tree)
{
    QStringList found;
    QHash<QByteArray, int> byData;
    QHash<QString, int> byName;
    for (int i = 0; i < model.values.size(); ++i) {
        byData.insert(QByteArray::number(model.values[i].value.type) + ':' + model.values[i].value.data, i);
        byName.insert(model.values[i].name.toCaseFolded(), i);
    }
    QList<bool> lineDamaged(model.values.size(), false);
    QList<bool> keyLineDamaged(model.keys.size() + 1, false); // index 0: before the first key
    for (const StoreLine& line : model.lines) {
        if (line.value >= 0)
            lineDamaged[line.value] = line.damaged;
        if (line.keyLine)
            keyLineDamaged[line.key + 1] = line.damaged;
    }
    const QList<bool> keyDamaged = damagedKeys(model);
    QStringList paths = {QString()};
    for (const QString& path : model.keys)
        paths << lowered(path);
    // Where a value of key may be read: under its key, or, where its key
    // line was damaged, under whatever that line now names, so long as that
    // is no other key of the model.
    const auto mayStandUnder = [&](const QString& read, int key) {
        return read == paths[key + 1] || (keyLineDamaged[key + 1] && !paths.contains(read));
    };
    for (auto key = tree.cbegin(); key != tree.cend(); ++key) {
        for (const IniRegistry::NamedValue& read : key->values) {
            const auto what
                = [&] { return u"%1 = %2 under [%3]"_s.arg(read.name, shown(read.value), key.key()); };
            // A damaged name or data may be another value's: then it is one
            // of the two.
            QList<int> traced;
            for (const int found :
                {byData.value(QByteArray::number(read.value.type) + ':' + read.value.data, -1),
                    byName.value(read.name.toCaseFolded(), -1)}) {
                if (found >= 0 && !traced.contains(found))
                    traced << found;
            }
            if (traced.isEmpty()) {
                // No model value's data or name: its line was damaged, and it
                // stands where a damaged line of the model stood.
                bool placed = false;
                for (int k = -1; k < model.keys.size() && !placed; ++k)
                    placed = keyDamaged[k + 1] && mayStandUnder(key.key(), k);
                if (!placed)
                    found << what() + u": no damaged line stood there"_s;
                continue;
            }
            const ModelValue& written = model.values[traced.first()];
            if (std::none_of(traced.cbegin(), traced.cend(),
                    [&](int v) { return mayStandUnder(key.key(), model.values[v].key); }))
                found << what() + u": written under [%1]"_s.arg(model.keys[written.key]);
            else if (traced.size() == 1 && !lineDamaged[traced.first()]
                && (read.value.type != written.value.type || read.value.data != written.value.data
                    || read.name.toCaseFolded() != written.name.toCaseFolded()))
                found << what() + u": written as %1 = %2"_s.arg(written.name, shown(written.value));
        }
    }
    // Every value of a key none of whose lines was damaged reads as written.
    for (const ModelValue& written : model.values) {
        if (keyDamaged[written.key + 1])
            continue;
        const auto key = tree.constFind(paths[written.key + 1]);
        const qsizetype at = key == tree.cend() ? -1 : key->indexOf(written.name);
        if (at < 0 || key->values[at].value.type != written.value.type
            || key->values[at].value.data != written.value.data)
            found << u"%1 = %2 under [%3]: not read"_s.arg(
                written.name, shown(written.value), model.keys[written.key]);
    }
    return found;
}

QByteArray bytesOfFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QSet<QByteArray> linesOf(const QByteArray& text)
{
    QByteArray normal = text;
    normal.replace('\r', '\n');
    const QList<QByteArray> lines = normal.split('\n');
    return QSet<QByteArray>(lines.cbegin(), lines.cend());
}

// One write into a key none of whose lines was damaged: what it reads
// against the model. On disk, through the store as the programs write it,
// also what it kept and what it said; else through its writer alone, which
// costs no files.
QStringList misreadingsAfterAWrite(
    Model model, const QString& folder, bool onDisk, QRandomGenerator& random, int round)
{
    const QList<bool> keyDamaged = damagedKeys(model);
    QList<int> whole;
    for (int k = 0; k < model.keys.size(); ++k) {
        if (!keyDamaged[k + 1])
            whole << k;
    }
    if (whole.isEmpty())
        return {};
    const QByteArray text = model.text();
    const int key = whole[pick(random, int(whole.size()))];
    QList<int> own;
    for (int i = 0; i < model.values.size(); ++i) {
        if (model.values[i].key == key)
            own << i;
    }
    const RegistryBackend::Value probe = storedText("probe " + QByteArray::number(round));
    int changed = -1;
    QString name = u"txtProbe"_s;
    if (!own.isEmpty() && pick(random, 2) == 0) {
        changed = own[pick(random, int(own.size()))];
        name = model.values[changed].name;
        model.values[changed].value = probe;
    } else {
        model.values.append(ModelValue{name, probe, key});
    }

    QByteArray after;
    QStringList said;
    QStringList found;
    if (onDisk) {
        const QString file = IniRegistry(folder).fileFor(kModelRoot);
        for (const QString& left : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(folder + u'/' + left);
        QFile planted(file);
        if (!planted.open(QIODevice::WriteOnly) || planted.write(text) != text.size())
            return {u"cannot plant the store"_s};
        planted.close();
        IniRegistry store(folder, [&](const QString& message) { said << message; });
        if (store.setValue(kModelRoot, model.keys[key], name, probe) != RegistryBackend::Success)
            return {u"the write into [%1] failed"_s.arg(model.keys[key])};
        after = bytesOfFile(file);
        const QStringList copies = QDir(folder).entryList({u"*.damaged-*"_s}, QDir::Files);
        if (copies.size() > 1 || (copies.size() == 1 && bytesOfFile(folder + u'/' + copies[0]) != text))
            found << u"the copy is not the store as it was"_s;
    } else {
        IniRegistry::Tree tree = IniRegistry::parse(text);
        IniRegistry::put(tree, model.keys[key], name, probe);
        after = IniLayout::rewrite(text, tree, kModelRoot);
    }
    IniRegistry::DamagedLines damaged;
    found += misreadings(model, IniRegistry::parse(after, &damaged));
    if (damaged.withCutShort().count != 0)
        found << u"the write left lines no program can read"_s;
    // "Every other setting is kept" holds only where each value whose line
    // was not damaged is still in the store, as it was.
    if (!said.isEmpty() && said[0].contains(u"every other setting is kept"_s)) {
        const QSet<QByteArray> kept = linesOf(after);
        for (const StoreLine& line : model.lines) {
            if (line.value >= 0 && line.value != changed && !line.damaged && !kept.contains(line.text))
                found << u"said every other setting is kept, but \"%1\" went"_s.arg(
                    QString::fromUtf8(line.text));
        }
    }
    return found;
}

} // namespace

// Whatever bytes damage a store, no value is read under a key it was not
// written under, and every value of a key whose lines are whole reads as it
// was written; the same after a write, which keeps the store as it was in
// its copy and says truly what went. Seeded, so a failure comes back the
// same; the first cases that fail are printed with their store.
TEST(StoreWriteProperty, NoDamagedByteMovesAValueUnderAnotherKey)
{
    for (const QString& a : kKeyTails) {
        for (const QString& b : kKeyTails)
            ASSERT_TRUE(&a == &b || editDistance(kProduct + a, kProduct + b) > 4) << a.toStdString();
    }
    // Each write syncs two files: in memory where the machine has a folder
    // there, so the cases cost what reading and writing cost.
    const bool inMemory = QFileInfo(u"/dev/shm"_s).isWritable();
    QTemporaryDir folder(
        inMemory ? u"/dev/shm/ringvale-store-XXXXXX"_s : QDir::tempPath() + u"/ringvale-store-XXXXXX"_s);
    ASSERT_TRUE(folder.isValid());
    QRandomGenerator random(20261214);
    constexpr int kCases = 3000;
    constexpr int kOnDiskEvery = 4; // a write on disk costs files, folder listings and syncs
    int failed = 0;
    QStringList shownCases;
    QElapsedTimer took;
    took.start();
    for (int round = 0; round < kCases; ++round) {
        Model model = modelStore(random);
        damage(model, random);
        const QByteArray text = model.text();
        QStringList found = misreadings(model, IniRegistry::parse(text));
        found += misreadingsAfterAWrite(model, folder.path(), round % kOnDiskEvery == 0, random, round);
        if (found.isEmpty())
            continue;
        if (++failed <= 3) {
            shownCases << u"case %1: %2\n  the store: %3"_s.arg(round).arg(
                found.join(u"; "_s), QString::fromLatin1(text.toPercentEncoding(" []=;#\\:")));
        }
    }
    EXPECT_EQ(failed, 0) << failed << " of " << kCases << " cases misread, the first:\n"
                         << shownCases.join(u'\n').toStdString();
    RecordProperty("milliseconds", int(took.elapsed()));
}
