/*
 * Keeps registry-style keys and values in one text store file per root and serves every read and
 * write on them. Reads go through load(), which parses the file into a Tree (a map from
 * lower-cased path to Key) and keeps the parsed tree per file, under m_mutex, for as long as the
 * file's identity stays the same. Each write goes through modify() and modifyLocked(): lock the
 * file, read it fresh, parse it, run an edit on the tree, keep a copy of the file when damaged
 * lines were found, then write it again through IniLayout::rewrite and drop the kept tree. What
 * was set aside is reported only after modifyLocked() has returned and its file lock is gone.
 */
#include "platform/IniRegistry.h"

#include "common/AppPaths.h"
#include "common/SharedFile.h"
#include "platform/DamagedCopies.h"
#include "platform/IniLayout.h"
#include "platform/IniLine.h"
#include "platform/SettingsFileRead.h"
#include "platform/StoreLeftovers.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

#include <sys/stat.h>

namespace {

// Every read of a store file, whether cached, inside a write, or for readProblem(), passes this
// limit to SettingsFileRead::read.
constexpr qint64 MaxStoreBytes = IniRegistry::kMaxFileBytes;

// The file name for a root: four known handle values get their names, and any other value gets
// "root-" plus lowercase hex, so 0x80000005 gives "root-80000005".
QString rootName(qint32 root)
{
    switch (quint32(root)) {
    case 0x80000000u:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case 0x80000001u:
        return QStringLiteral("HKEY_CURRENT_USER");
    case 0x80000002u:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case 0x80000003u:
        return QStringLiteral("HKEY_USERS");
    default:
        return QStringLiteral("root-") + QString::number(quint32(root), 16);
    }
}

// Cuts at the last backslash: "a\b\c" gives "a\b", and "a" gives the empty string, which is the
// root key's map key.
QString parentOf(const QString& lowerPath)
{
    const qsizetype cut = lowerPath.lastIndexOf(u'\\');
    return cut < 0 ? QString() : lowerPath.left(cut);
}

// Every key implies its parents, as in the registry. The key, found or made.
IniRegistry::Key& addWithParents(IniRegistry::Tree& tree, const QString& path)
{
    // The map key is lower-cased and the stored path is not, and the two are cut in step so each
    // parent keeps the caller's case. The walk stops at the first parent already in the tree,
    // since that parent's own parents were added along with it. Example: with "" and "a" present,
    // adding "A\B\C" inserts "a\b\c" as "A\B\C", then "a\b" as "A\B", and stops at "a". A key that
    // already exists keeps its first case.
    QString lower = path.toLower();
    const auto found = tree.find(lower);
    if (found != tree.end())
        return *found;
    IniRegistry::Key& made = *tree.insert(lower, IniRegistry::Key{path, {}, {}});
    QString cased = path;
    while (!lower.isEmpty()) {
        lower = parentOf(lower);
        cased = parentOf(cased);
        if (tree.contains(lower))
            break;
        tree.insert(lower, IniRegistry::Key{cased, {}, {}});
    }
    return made;
}

// A key of more values than this finds a name by its places; one of fewer
// by looking at each, which costs less than a hash per key.
constexpr qsizetype kPlacesFrom = 16;

// Rebuilt from scratch. Below kPlacesFrom values, places stays empty, and indexOfFolded takes that
// as "scan every value". Otherwise it maps each value's folded name to its index.
void indexPlaces(IniRegistry::Key& key)
{
    key.places.clear();
    if (key.values.size() < kPlacesFrom)
        return;
    key.places.reserve(key.values.size());
    for (qsizetype i = 0; i < key.values.size(); ++i)
        key.places.insert(key.values[i].name.toCaseFolded(), i);
}

// folded must already be case-folded, since the places lookup matches it exactly.
qsizetype indexOfFolded(const IniRegistry::Key& key, const QString& folded)
{
    if (!key.places.isEmpty())
        return key.places.value(folded, -1);
    // Qt folds case one character for one, so this is toCaseFolded()'s
    // equality without a copy.
    for (qsizetype i = 0; i < key.values.size(); ++i) {
        if (key.values[i].name.compare(folded, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype indexOfValue(const IniRegistry::Key& key, const QString& name)
{
    return key.indexOf(name);
}

// Sets the value of that name, or adds it after the others.
void setNamedValue(IniRegistry::Key& key, const QString& name, const RegistryBackend::Value& value)
{
    // A name that matches case-insensitively keeps its place and its stored case: setting "COLOR"
    // where "Color" exists changes only the value. The append that brings a key to 16 values
    // builds the index, and each later append adds one entry to it.
    const QString folded = name.toCaseFolded();
    const qsizetype place = indexOfFolded(key, folded);
    if (place >= 0) {
        key.values[place].value = value;
        return;
    }
    key.values.append(IniRegistry::NamedValue{name, value});
    if (!key.places.isEmpty())
        key.places.insert(folded, key.values.size() - 1);
    else if (key.values.size() == kPlacesFrom)
        indexPlaces(key);
}

// Every later value moves down by one, so the whole index is rebuilt. Dropping back below 16
// values empties it.
void removeValueAt(IniRegistry::Key& key, qsizetype index)
{
    key.values.removeAt(index);
    indexPlaces(key);
}

void clearValues(IniRegistry::Key& key)
{
    key.values.clear();
    key.places.clear();
}

} // namespace

qsizetype IniRegistry::Key::indexOf(const QString& name) const
{
    return indexOfFolded(*this, name.toCaseFolded());
}

IniRegistry::IniRegistry(const QString& folder, Report report)
    : m_folder(folder)
    , m_report(std::move(report))
{
}

// Empty parts from leading, trailing or doubled backslashes are dropped, so "\A\\B\" gives "A\B".
// Case is kept, and callers lower it for the map.
QString IniRegistry::normalize(const QString& path)
{
    // As a store file has it: nothing to do, and nothing to allocate.
    if (!path.startsWith(u'\\') && !path.endsWith(u'\\') && !path.contains(u"\\\\"))
        return path;
    QStringList parts;
    for (const QString& part : path.split(u'\\')) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u'\\');
}

// An empty folder means AppPaths::registryFolder(). For example, root 0x80000001 is stored in that
// folder's HKEY_CURRENT_USER.ini.
QString IniRegistry::fileFor(qint32 root) const
{
    const QString folder = m_folder.isEmpty() ? AppPaths::registryFolder() : m_folder;
    return folder + u'/' + rootName(root) + QStringLiteral(".ini");
}

// Writes a header comment, then each key line followed by its value lines, all ending in LF, in
// the map's lower-cased path order. The root key, the only one with an empty path, is written as
// "[]" only when it holds values.
QByteArray IniRegistry::serialize(const Tree& tree, qint32 root)
{
    QByteArray out = "; Ringvale settings: " + rootName(root).toUtf8() + "\n";
    for (const Key& key : tree) {
        if (key.path.isEmpty() && key.values.isEmpty())
            continue;
        out += IniLine::keyLine(key.path) + '\n';
        for (const NamedValue& value : key.values)
            out += IniLine::valueLine(value.name, value.value) + '\n';
    }
    return out;
}

// The root key is inserted first so that values before any key line land in it and every parent
// chain built by addWithParents ends there. damaged.count counts every damaged line, while
// damaged.runs keeps at most kKept of them.
IniRegistry::Tree IniRegistry::parse(const QByteArray& text, DamagedLines* damagedLines)
{
    using Kind = IniLine::Read::Kind;
    Tree tree;
    tree.insert(QString(), Key{});
    // Editors save UTF-8 with a byte-order mark.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    IniLine::LineReader reader(body);
    DamagedLines damaged;
    // The last key line that cannot be read: its run among damaged.runs, or
    // -1 when only the first kKept runs are kept.
    qsizetype keyRun = -1;
    // Line numbers are 1-based (i + 1). Past kKept runs it returns -1, so lines under a later
    // damaged key still raise count but are credited to no run.
    const auto addRun = [&](qsizetype number) {
        ++damaged.count;
        if (damaged.runs.size() >= DamagedLines::kKept)
            return qsizetype(-1);
        damaged.runs.append(DamagedLines::Run{number, 0});
        return damaged.runs.size() - 1;
    };
    // The values that follow a key line go to its key: found once.
    Key* currentKey = &tree[QString()];
    IniLine::FileLine line;
    for (qsizetype i = 0; reader.next(line); ++i) {
        // Without its line end, which only the last line lacks: cut short
        // rather than damaged.
        const bool cutShort = line.end == IniLine::End::None;
        // The reader never marks a key line as underDamagedKey, so a readable key line always ends
        // a damaged block here. Its path is normalised, so "[A\\B\]" and "[A\B]" name the same
        // key.
        if (line.read.kind == Kind::Key) {
            currentKey = &addWithParents(tree, normalize(line.read.path));
            continue;
        }
        // Each such line is counted once, credited to the damaged key line's run when that run was
        // kept, and counted in settings when it held a value. message() later reports those
        // settings as lost.
        if (line.underDamagedKey) {
            // Its values stand under no key that can be read: none is read,
            // least of all under the key above.
            ++damaged.count;
            if (keyRun >= 0)
                ++damaged.runs[keyRun].under;
            if (line.read.kind == Kind::Value)
                ++damaged.settings;
            continue;
        }
        switch (line.read.kind) {
        case Kind::Kept:
        case Kind::Key:
            break;
        case Kind::DamagedKey:
            if (cutShort)
                damaged.cutShort = i + 1;
            else
                keyRun = addRun(i + 1);
            break;
        case Kind::Damaged:
            // A damaged line loses itself, not the rest of the file.
            if (cutShort)
                damaged.cutShort = i + 1;
            else
                addRun(i + 1);
            break;
        case Kind::Value:
            // A name repeated within a key, in any case, overwrites the earlier value in its
            // place, so the last line wins.
            setNamedValue(*currentKey, line.read.name, line.read.value);
            break;
        }
    }
    if (damagedLines)
        *damagedLines = damaged;
    return tree;
}

void IniRegistry::put(Tree& tree, const QString& path, const QString& name, const std::optional<Value>& value)
{
    Key& key = addWithParents(tree, normalize(path));
    if (value)
        setNamedValue(key, name, *value);
}

// The tree is returned by value, which for a QMap is an implicitly shared copy. A missing file is
// not read, and parses to a tree holding only the root key. A parsed tree is kept only when the
// read succeeded and identity.isSettled() holds; otherwise any kept tree for the file is dropped.
// At 16 files the cache is emptied whole.
IniRegistry::Tree IniRegistry::load(qint32 root) const
{
    const QString file = fileFor(root);
    // The identity is taken before the read: a write in between makes the
    // kept tree newer than its identity says, never older.
    const FileIdentity identity = FileIdentity::of(file);
    QMutexLocker lock(&m_mutex);
    const auto kept = m_parsed.constFind(file);
    if (kept != m_parsed.constEnd() && kept->identity == identity)
        return kept->tree;
    const SettingsFileRead::Result text
        = identity.exists ? SettingsFileRead::read(file, MaxStoreBytes) : SettingsFileRead::Result{};
    Tree tree = parse(text.bytes);
    // A file that could not be read is tried again at the next read.
    if (text.state != SettingsFileRead::Result::State::Unreadable && identity.isSettled()) {
        // Tests and tools that change folders leave files behind.
        if (m_parsed.size() >= 16)
            m_parsed.clear();
        m_parsed.insert(file, Parsed{identity, tree});
    } else {
        m_parsed.remove(file);
    }
    return tree;
}

// setAside stays default unless a write ran and succeeded. The report is sent only when said() is
// true and a report function was given.
template<typename Edit>
int IniRegistry::modify(qint32 root, Edit edit, SetAside* done)
{
    SetAside setAside;
    const int result = modifyLocked(root, edit, setAside);
    // Outside the lock: the report may read the store (the journal's switches).
    if (setAside.said() && m_report)
        m_report(setAside.message());
    if (done)
        *done = setAside;
    return result;
}

// Order matters. Clear the last write failure, make the folder and restrict it to its owner, take
// the file lock, clear leftovers of killed writes, and only then read. Reading under the lock, not
// from the cache, lets the edit see the latest file. An edit result other than Success or
// kNoChange (NotFound, AccessDenied) returns before anything is written, even when lines are
// damaged.
template<typename Edit>
int IniRegistry::modifyLocked(qint32 root, Edit edit, SetAside& done)
{
    const QString file = fileFor(root);
    const QString folder = QFileInfo(file).absolutePath();
    SharedFile::setWriteFailure({});
    if (!SharedFile::makeFolder(folder))
        return AccessDenied;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    SharedFileLock lock(file);
    if (!lock.isLocked()) {
        SharedFile::setWriteFailure(QStringLiteral("cannot lock ") + file);
        return AccessDenied;
    }
    StoreLeftovers::removeKilledWrites(file);
    const SettingsFileRead::Result text = SettingsFileRead::read(file, MaxStoreBytes);
    if (text.state == SettingsFileRead::Result::State::Unreadable) {
        SharedFile::setWriteFailure(SettingsFileRead::unreadable(file, text.why));
        return AccessDenied; // never replace a file that could not be read
    }
    DamagedLines read;
    Tree tree = parse(text.bytes, &read);
    // Counts a damaged last line without a line end like any other, so a file whose only damage is
    // such a line still gets its copy and rewrite.
    const DamagedLines damaged = read.withCutShort();
    const int result = edit(tree);
    // kNoChange still writes when damaged lines exist: that is the path setDamagedLinesAside
    // takes.
    if (result == kNoChange && damaged.count == 0)
        return Success;
    if (result != Success && result != kNoChange)
        return result;
    constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A line no program can read leaves the store only once the file as it
    // was is kept: a person may have typed it.
    QString copy;
    // The copy is written before the store, so if the copy fails the store is left untouched and
    // the damaged lines remain in it.
    if (damaged.count > 0) {
        DamagedCopies::makeRoomForOne(file);
        copy = DamagedCopies::nextName(file);
        if (!SharedFile::writeAtomically(copy, text.bytes, kPrivate)) {
            SharedFile::setWriteFailure(
                QStringLiteral("cannot keep the lines that are no settings (%1) aside: %2")
                    .arg(damaged.said(), SharedFile::lastWriteFailure()));
            return AccessDenied;
        }
    }
    // The write replaces a link at the name (never writing where it leads):
    // said once, since the store is a file of its own from then on.
    const QFileInfo atName(file);
    // Taken before the write, since afterwards the name holds a plain file.
    const QString linkedTo = atName.isSymLink() ? atName.symLinkTarget() : QString();
    const bool written
        = SharedFile::writeAtomically(file, IniLayout::rewrite(text.bytes, tree, root), kPrivate);
    {
        // The kept tree is dropped whether or not the write succeeded, under the same mutex load()
        // takes.
        const QMutexLocker forget(&m_mutex);
        m_parsed.remove(file);
    }
    if (!written) {
        if (!copy.isEmpty())
            QFile::remove(copy); // the lines are still in the store
        return AccessDenied;
    }
    // The lines text is set only when a copy was made. The last field is true when the read found
    // the file missing, and message() uses it to say the link led to no file.
    done = SetAside{file, copy, copy.isEmpty() ? QString() : damaged.said(), damaged.settings, linkedTo,
        text.state == SettingsFileRead::Result::State::Missing};
    return Success;
}

// The edit changes nothing, so the file is rewritten only when it has damaged lines. done is reset
// first, so it stays empty when nothing was set aside.
int IniRegistry::setDamagedLinesAside(qint32 root, SetAside& done)
{
    done = {};
    return modify(
        root, [](Tree&) { return kNoChange; }, &done);
}

// Builds up to two sentences joined by a space, one about the copy and one about the link, and
// returns the empty string when neither applies. The first sentence names the lost settings when
// any stood under a key line that cannot be read.
QString IniRegistry::SetAside::message() const
{
    QStringList said;
    if (!copy.isEmpty() && settings > 0) {
        const QString gone = settings == 1 ? QStringLiteral("and so is the setting")
                                           : QStringLiteral("and so are the %1 settings").arg(settings);
        said << QStringLiteral(
            "The settings store %1 has lines that are no settings (%2): they are left out, "
            "%3 under a key line that cannot be read; the store as it was is kept in %4.")
                    .arg(store, lines, gone, copy);
    } else if (!copy.isEmpty()) {
        said << QStringLiteral(
            "The settings store %1 has lines that are no settings (%2): they are left out, "
            "every other setting is kept, and the store as it was is kept in %3.")
                    .arg(store, lines, copy);
    }
    if (!linkedTo.isEmpty() && linkLedNowhere) {
        said << QStringLiteral(
            "The settings store %1 was a link to %2, which does not exist; it is now a file "
            "of its own.")
                    .arg(store, linkedTo);
    } else if (!linkedTo.isEmpty()) {
        said << QStringLiteral("The settings store %1 was a link to %2; it is now a file of its own, and %2 "
                               "keeps the settings as they were before.")
                    .arg(store, linkedTo);
    }
    return said.join(u' ');
}

// count always rises by one, but the run is added only while fewer than kKept are held.
IniRegistry::DamagedLines IniRegistry::DamagedLines::withCutShort() const
{
    DamagedLines all = *this;
    if (cutShort > 0) {
        if (all.runs.size() < kKept)
            all.runs.append(Run{cutShort, 0});
        ++all.count;
        all.cutShort = 0;
    }
    return all;
}

QString IniRegistry::DamagedLines::said() const
{
    constexpr qsizetype kNamed = 20;
    const QList<Run> named = runs.mid(0, kNamed);
    if (named.isEmpty())
        return {};
    qsizetype namedLines = 0;
    bool blocks = false;
    for (const Run& run : named) {
        namedLines += 1 + run.under;
        blocks = blocks || run.under > 0;
    }
    const qsizetype more = count - namedLines;
    if (!blocks) {
        QStringList numbers;
        for (const Run& run : named)
            numbers << QString::number(run.line);
        if (numbers.size() == 1 && more == 0)
            return QStringLiteral("line ") + numbers.first();
        if (more > 0) {
            return QStringLiteral("lines ") + numbers.join(QStringLiteral(", "))
                + QStringLiteral(" and %1 more").arg(more);
        }
        const QString last = numbers.takeLast();
        return QStringLiteral("lines ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    }
    QStringList parts;
    for (const Run& run : named) {
        const QString line = QStringLiteral("line %1").arg(run.line);
        parts << (run.under == 0 ? line
                : run.under == 1 ? line + QStringLiteral(" and the line under it")
                                 : line + QStringLiteral(" and the %1 lines under it").arg(run.under));
    }
    if (more > 0)
        parts << QStringLiteral("%1 more lines").arg(more);
    return parts.join(QStringLiteral("; "));
}

// Reads the file fresh rather than from the kept tree, and returns the empty string unless the
// read failed.
QString IniRegistry::readProblem(qint32 root)
{
    const QString file = fileFor(root);
    const SettingsFileRead::Result text = SettingsFileRead::read(file, MaxStoreBytes);
    if (text.state != SettingsFileRead::Result::State::Unreadable)
        return {};
    return SettingsFileRead::unreadable(file, text.why);
}

bool IniRegistry::keyExists(qint32 root, const QString& path)
{
    return load(root).contains(normalize(path).toLower());
}

// The cached check avoids the lock and a rewrite when the key exists. Otherwise the edit adds it
// with its parents, and addWithParents is harmless if another writer added it in between.
bool IniRegistry::createKey(qint32 root, const QString& path)
{
    const QString key = normalize(path);
    if (load(root).contains(key.toLower()))
        return true;
    return modify(root, [&](Tree& tree) {
        addWithParents(tree, key);
        return Success;
    }) == Success;
}

// The root key cannot be deleted. lowerBound finds the first map key at or after "key\". If that
// key starts with "key\", it is a child, so deleting "a" while "a\b" exists gives AccessDenied and
// nothing is written.
bool IniRegistry::deleteKey(qint32 root, const QString& path)
{
    const QString key = normalize(path).toLower();
    if (key.isEmpty())
        return false;
    return modify(root, [&](Tree& tree) {
        if (!tree.contains(key))
            return NotFound;
        const auto child = tree.lowerBound(key + u'\\');
        if (child != tree.end() && child.key().startsWith(key + u'\\'))
            return AccessDenied; // still has subkeys
        tree.remove(key);
        return Success;
    }) == Success;
}

// A missing key or name returns NotFound and leaves the file unwritten, even when it has damaged
// lines.
int IniRegistry::deleteValue(qint32 root, const QString& path, const QString& name)
{
    const QString key = normalize(path).toLower();
    return modify(root, [&](Tree& tree) {
        auto it = tree.find(key);
        if (it == tree.end())
            return NotFound;
        const qsizetype index = indexOfValue(*it, name);
        if (index < 0)
            return NotFound;
        removeValueAt(*it, index);
        return Success;
    });
}

// Served from load()'s kept tree, without the file lock.
int IniRegistry::queryValue(qint32 root, const QString& path, const QString& name, Value& out)
{
    const Tree tree = load(root);
    const auto it = tree.constFind(normalize(path).toLower());
    if (it == tree.constEnd())
        return NotFound;
    const qsizetype index = indexOfValue(*it, name);
    if (index < 0)
        return NotFound;
    out = it->values[index].value;
    return Success;
}

int IniRegistry::setValue(qint32 root, const QString& path, const QString& name, const Value& value)
{
    const QString key = normalize(path).toLower();
    // Writes never create keys: NotFound, and nothing written.
    return modify(root, [&](Tree& tree) {
        auto it = tree.find(key);
        if (it == tree.end())
            return NotFound;
        setNamedValue(*it, name, value);
        return Success;
    });
}

// The values end up in the list's order. A name given twice keeps the first one's place, with the
// later value, because setNamedValue matches names case-insensitively.
int IniRegistry::replaceValues(
    qint32 root, const QString& path, const QList<std::pair<QString, Value>>& values)
{
    const QString key = normalize(path).toLower();
    return modify(root, [&](Tree& tree) {
        auto it = tree.find(key);
        if (it == tree.end())
            return NotFound;
        clearValues(*it);
        for (const auto& [name, value] : values)
            setNamedValue(*it, name, value);
        return Success;
    });
}

// Applied in order as one write. Deleting an absent key or name is skipped. Unlike setValue, a set
// creates its key and parents through put(). The edit always returns Success, so the file is
// always rewritten.
int IniRegistry::applyChanges(qint32 root, const QList<Change>& changes)
{
    return modify(root, [&](Tree& tree) {
        for (const Change& change : changes) {
            const QString key = normalize(change.path);
            if (!change.value) {
                const auto it = tree.find(key.toLower());
                const qsizetype index = it == tree.end() ? -1 : indexOfValue(*it, change.name);
                if (index >= 0)
                    removeValueAt(*it, index);
                continue;
            }
            put(tree, key, change.name, change.value);
        }
        return Success;
    });
}

// Walks the map from the prefix, skips the key itself (met only at the root, whose prefix is
// empty) and anything deeper than one level, and returns each child's last part in its stored
// case. With "a", "a\B" and "a\B\c", subkeys of "A" gives ["B"].
std::optional<QStringList> IniRegistry::subkeys(qint32 root, const QString& path)
{
    const Tree tree = load(root);
    const QString key = normalize(path).toLower();
    if (!tree.contains(key))
        return std::nullopt;
    QStringList names;
    const QString prefix = key.isEmpty() ? QString() : key + u'\\';
    for (auto it = tree.lowerBound(prefix); it != tree.end() && it.key().startsWith(prefix); ++it) {
        if (it.key() == key || it.key().mid(prefix.size()).contains(u'\\'))
            continue;
        names << it->path.section(u'\\', -1);
    }
    return names;
}

// The names come back in the key's stored order and case.
std::optional<QStringList> IniRegistry::valueNames(qint32 root, const QString& path)
{
    const Tree tree = load(root);
    const auto it = tree.constFind(normalize(path).toLower());
    if (it == tree.constEnd())
        return std::nullopt;
    QStringList names;
    for (const NamedValue& value : it->values)
        names << value.name;
    return names;
}

std::optional<QList<std::pair<QString, IniRegistry::Value>>> IniRegistry::values(
    qint32 root, const QString& path)
{
    const Tree tree = load(root);
    const auto it = tree.constFind(normalize(path).toLower());
    if (it == tree.constEnd())
        return std::nullopt;
    QList<std::pair<QString, Value>> found;
    found.reserve(it->values.size());
    for (const NamedValue& value : it->values)
        found.append({value.name, value.value});
    return found;
}

// The default report writes "application name: message" and a line end to stderr. The static store
// is built only on the first call, so a report passed to a later call is never used, though each
// call installs the same store again.
void IniRegistry::installDefault(Report report)
{
    if (!report) {
        report = [](const QString& message) {
            const QByteArray line
                = QCoreApplication::applicationName().toUtf8() + ": " + message.toUtf8() + '\n';
            std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
            std::fflush(stderr);
        };
    }
    static IniRegistry store(QString(), std::move(report));
    RegistryBackend::install(&store);
}
