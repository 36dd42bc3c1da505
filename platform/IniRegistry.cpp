#include "platform/IniRegistry.h"

#include "common/AppPaths.h"
#include "common/Clock.h"
#include "common/SharedFile.h"
#include "platform/IniLayout.h"
#include "platform/IniLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <cstdio>

#include <sys/stat.h>

namespace {

constexpr qint64 MaxStoreBytes = IniRegistry::kMaxFileBytes;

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

QString parentOf(const QString& lowerPath)
{
    const qsizetype cut = lowerPath.lastIndexOf(u'\\');
    return cut < 0 ? QString() : lowerPath.left(cut);
}

// Every key implies its parents, as in the registry.
void addWithParents(IniRegistry::Tree& tree, const QString& path)
{
    QString lower = path.toLower();
    QString cased = path;
    while (!tree.contains(lower)) {
        tree.insert(lower, IniRegistry::Key{cased, {}});
        if (lower.isEmpty())
            break;
        lower = parentOf(lower);
        cased = parentOf(cased);
    }
}

qsizetype indexOfValue(const IniRegistry::Key& key, const QString& name)
{
    for (qsizetype i = 0; i < key.values.size(); ++i) {
        if (key.values[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

IniRegistry::IniRegistry(const QString& folder, Report report)
    : m_folder(folder)
    , m_report(std::move(report))
{
}

QString IniRegistry::normalize(const QString& path)
{
    QStringList parts;
    for (const QString& part : path.split(u'\\')) {
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(u'\\');
}

QString IniRegistry::fileFor(qint32 root) const
{
    const QString folder = m_folder.isEmpty() ? AppPaths::registryFolder() : m_folder;
    return folder + u'/' + rootName(root) + QStringLiteral(".ini");
}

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

IniRegistry::Tree IniRegistry::parse(const QByteArray& text, DamagedLines* damagedLines)
{
    Tree tree;
    tree.insert(QString(), Key{});
    QString current;
    // Editors save UTF-8 with a byte-order mark.
    const QByteArray body = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    const QList<QByteArray> lines = body.split('\n');
    DamagedLines damaged;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const IniLine::Read line = IniLine::read(lines[i]);
        switch (line.kind) {
        case IniLine::Read::Kind::Kept:
            break;
        case IniLine::Read::Kind::Key:
            current = normalize(line.path);
            addWithParents(tree, current);
            current = current.toLower();
            break;
        case IniLine::Read::Kind::Damaged:
            // A damaged line loses itself, not the rest of the file.
            if (i + 1 == lines.size()) {
                damaged.cutShort = i + 1;
                break;
            }
            if (damaged.lines.size() < DamagedLines::kKept)
                damaged.lines.append(i + 1);
            ++damaged.count;
            break;
        case IniLine::Read::Kind::Value: {
            Key& key = tree[current];
            const qsizetype existing = indexOfValue(key, line.name);
            if (existing >= 0)
                key.values[existing].value = line.value;
            else
                key.values.append(NamedValue{line.name, line.value});
            break;
        }
        }
    }
    if (damagedLines)
        *damagedLines = damaged;
    return tree;
}

void IniRegistry::put(Tree& tree, const QString& path, const QString& name, const std::optional<Value>& value)
{
    const QString key = normalize(path);
    addWithParents(tree, key);
    if (!value)
        return;
    Key& values = tree[key.toLower()];
    const qsizetype index = indexOfValue(values, name);
    if (index >= 0)
        values.values[index].value = *value;
    else
        values.values.append(NamedValue{name, *value});
}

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
    const auto text = identity.exists ? SharedFile::readBounded(file, MaxStoreBytes) : std::nullopt;
    Tree tree = parse(text.value_or(QByteArray()));
    // A file that could not be read is tried again at the next read.
    if ((text || !identity.exists) && identity.isSettled()) {
        // Tests and tools that change folders leave files behind.
        if (m_parsed.size() >= 16)
            m_parsed.clear();
        m_parsed.insert(file, Parsed{identity, tree});
    } else {
        m_parsed.remove(file);
    }
    return tree;
}

template<typename Edit>
int IniRegistry::modify(qint32 root, Edit edit, SetAside* done)
{
    SetAside setAside;
    const int result = modifyLocked(root, edit, setAside);
    // Outside the lock: the report may read the store (the journal's switches).
    if (!setAside.copy.isEmpty() && m_report)
        m_report(setAside.message());
    if (done)
        *done = setAside;
    return result;
}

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
    const auto text = SharedFile::readBounded(file, MaxStoreBytes);
    if (!text && QFileInfo::exists(file)) {
        SharedFile::setWriteFailure(QStringLiteral("cannot read ") + file);
        return AccessDenied; // never replace a file that could not be read
    }
    DamagedLines read;
    Tree tree = parse(text.value_or(QByteArray()), &read);
    const DamagedLines damaged = read.withCutShort();
    const int result = edit(tree);
    if (result == kNoChange && damaged.count == 0)
        return Success;
    if (result != Success && result != kNoChange)
        return result;
    constexpr auto kPrivate = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // A line no program can read leaves the store only once the file as it
    // was is kept: a person may have typed it.
    QString copy;
    if (damaged.count > 0) {
        copy = copyNameBeside(file);
        if (!SharedFile::writeAtomically(copy, *text, kPrivate)) {
            SharedFile::setWriteFailure(
                QStringLiteral("cannot keep the lines that are no settings (%1) aside: %2")
                    .arg(damaged.said(), SharedFile::lastWriteFailure()));
            return AccessDenied;
        }
    }
    const bool written = SharedFile::writeAtomically(
        file, IniLayout::rewrite(text.value_or(QByteArray()), tree, root), kPrivate);
    {
        const QMutexLocker forget(&m_mutex);
        m_parsed.remove(file);
    }
    if (!written) {
        if (!copy.isEmpty())
            QFile::remove(copy); // the lines are still in the store
        return AccessDenied;
    }
    if (!copy.isEmpty())
        done = SetAside{file, copy, damaged.said()};
    return Success;
}

int IniRegistry::setDamagedLinesAside(qint32 root, SetAside& done)
{
    done = {};
    return modify(
        root, [](Tree&) { return kNoChange; }, &done);
}

QString IniRegistry::SetAside::message() const
{
    return QStringLiteral("The settings store %1 has lines that are no settings (%2): they are left out, "
                          "every other setting is kept, and the store as it was is kept in %3.")
        .arg(store, lines, copy);
}

IniRegistry::DamagedLines IniRegistry::DamagedLines::withCutShort() const
{
    DamagedLines all = *this;
    if (cutShort > 0) {
        if (all.lines.size() < kKept)
            all.lines.append(cutShort);
        ++all.count;
        all.cutShort = 0;
    }
    return all;
}

QString IniRegistry::DamagedLines::said() const
{
    constexpr qsizetype kNamed = 20;
    QStringList numbers;
    for (qsizetype line : lines.mid(0, kNamed))
        numbers << QString::number(line);
    if (numbers.isEmpty())
        return {};
    if (numbers.size() == 1 && count == 1)
        return QStringLiteral("line ") + numbers.first();
    if (count > numbers.size()) {
        return QStringLiteral("lines ") + numbers.join(QStringLiteral(", "))
            + QStringLiteral(" and %1 more").arg(count - numbers.size());
    }
    const QString last = numbers.takeLast();
    return QStringLiteral("lines ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString IniRegistry::copyNameBeside(const QString& file)
{
    const QString stamped = file + QStringLiteral(".damaged-")
        + Clock::instance().now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = stamped;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = stamped + u'-' + QString::number(n);
    return name;
}

bool IniRegistry::keyExists(qint32 root, const QString& path)
{
    return load(root).contains(normalize(path).toLower());
}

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
        it->values.removeAt(index);
        return Success;
    });
}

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
    if (!load(root).contains(key))
        return NotFound; // writes never create keys
    return modify(root, [&](Tree& tree) {
        auto it = tree.find(key);
        if (it == tree.end())
            return NotFound;
        const qsizetype index = indexOfValue(*it, name);
        if (index >= 0)
            it->values[index].value = value;
        else
            it->values.append(NamedValue{name, value});
        return Success;
    });
}

int IniRegistry::replaceValues(
    qint32 root, const QString& path, const QList<std::pair<QString, Value>>& values)
{
    const QString key = normalize(path).toLower();
    if (!load(root).contains(key))
        return NotFound;
    return modify(root, [&](Tree& tree) {
        auto it = tree.find(key);
        if (it == tree.end())
            return NotFound;
        it->values.clear();
        for (const auto& [name, value] : values) {
            const qsizetype index = indexOfValue(*it, name);
            if (index >= 0)
                it->values[index].value = value;
            else
                it->values.append(NamedValue{name, value});
        }
        return Success;
    });
}

int IniRegistry::applyChanges(qint32 root, const QList<Change>& changes)
{
    return modify(root, [&](Tree& tree) {
        for (const Change& change : changes) {
            const QString key = normalize(change.path);
            if (!change.value) {
                const auto it = tree.find(key.toLower());
                const qsizetype index = it == tree.end() ? -1 : indexOfValue(*it, change.name);
                if (index >= 0)
                    it->values.removeAt(index);
                continue;
            }
            put(tree, key, change.name, change.value);
        }
        return Success;
    });
}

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
