/*
 * Checks IniRegistry, a store of keys and typed values kept as a text file in a given folder. It
 * covers parse and serialize (percent escapes in names and data, the kinds "sz", "dword" and
 * "hex(n)"), skipping damaged lines, keys implied by their children, replaceValues, reads that
 * reuse the file until it changes, and the handling of lines that cannot be read. On the next
 * write, such lines leave the file, a private "*.damaged-*" copy keeps the file as it was, and one
 * message goes to the callback given to the constructor. valuesOfText turns a text into a map of
 * "key\\name" to data, so each row of the damage table can be checked against what a parse reads.
 */
#include "platform/IniRegistry.h"
#include "tests/support/FileOpens.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The root passed to every call in this file; fileFor(HKLM) names its file.
constexpr qint32 HKLM = qint32(0x80000002);

TEST(IniRegistry, FileTextRoundTripsEveryKindOfValue)
{
    // The empty tree is replaced by the parse just below.
    IniRegistry::Tree tree = IniRegistry::parse(QByteArray());
    // Percent escapes: "%3D" in a name reads as "=", "%0D%0A" as CR LF, and "%25" as "%". "sz"
    // data gains a trailing NUL, so "a\r\nb%" is 6 bytes, as asserted below. hex(1) data with no
    // NUL must stay without one.
    const QByteArray text = "[Key\\With %]\n"
                            "Name%3Dx=sz:a%0D%0Ab%25\n"
                            "Num=dword:4294967295\n"
                            "Raw=hex(3):00ff\n"
                            "NoNul=hex(1):6869\n";
    tree = IniRegistry::parse(text);
    // Keys are looked up by their lower-cased path, whatever their case in the file.
    const IniRegistry::Key& key = tree[QStringLiteral("key\\with %")];
    ASSERT_EQ(key.values.size(), 4);
    EXPECT_EQ(key.values[0].name, u"Name=x");
    EXPECT_EQ(key.values[0].value.data, QByteArray("a\r\nb%\0", 6));
    // A serialize and parse round trip keeps all four values.
    EXPECT_EQ(
        IniRegistry::parse(IniRegistry::serialize(tree, HKLM))[QStringLiteral("key\\with %")].values.size(),
        4);
    // Serialize is stable: writing the text again after a parse gives the same bytes, so a file
    // does not drift with each save.
    EXPECT_EQ(IniRegistry::serialize(IniRegistry::parse(IniRegistry::serialize(tree, HKLM)), HKLM),
        IniRegistry::serialize(tree, HKLM));
}

TEST(IniRegistry, DamagedLinesAreSkippedNotTheFile)
{
    // "garbage line" and the dword with a non-number are dropped, leaving only Good under A. The
    // CR LF lines of B still read normally.
    const QByteArray text = "[A]\ngarbage line\nGood=sz:yes\nBad=dword:notanumber\r\n[B]\r\nX=sz:1\r\n";
    IniRegistry::Tree tree = IniRegistry::parse(text);
    ASSERT_EQ(tree[QStringLiteral("a")].values.size(), 1);
    EXPECT_EQ(tree[QStringLiteral("a")].values[0].name, u"Good");
    EXPECT_EQ(tree[QStringLiteral("b")].values.size(), 1);
}

// Blanks around "=" and a leading "#" are read past in a file edited by hand;
// a name the programs write with them keeps them.
TEST(IniRegistry, NamesWithBlanksAtTheirEndsOrAHashRoundTrip)
{
    IniRegistry::Tree tree;
    // A reader of hand-edited files would trim blanks around "=" and take "#" or ";" as a comment,
    // so serialize must write these names in a way that parse gives back exactly, with no line
    // counted as damaged. Each gets kind 4 data of 4 bytes.
    for (const QString& name : {QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("#hash"),
             QStringLiteral("; semi"), QStringLiteral(" ")})
        IniRegistry::put(tree, QStringLiteral("Key"), name, RegistryBackend::Value{4, QByteArray(4, '\1')});
    const QByteArray text = IniRegistry::serialize(tree, HKLM);
    // damaged counts the lines parse could not read.
    IniRegistry::DamagedLines damaged;
    const IniRegistry::Tree back = IniRegistry::parse(text, &damaged);
    EXPECT_EQ(damaged.count, 0) << text.constData();
    QStringList names;
    for (const IniRegistry::NamedValue& value : back[QStringLiteral("key")].values)
        names << value.name;
    EXPECT_EQ(names,
        (QStringList{QStringLiteral(" lead"), QStringLiteral("trail "), QStringLiteral("#hash"),
            QStringLiteral("; semi"), QStringLiteral(" ")}))
        << text.constData();
}

TEST(IniRegistry, KeysImplyTheirParentsAndSubkeysListInNameOrder)
{
    QTemporaryDir dir;
    IniRegistry store(dir.path());
    // Making "A\\Beta\\Deep" also implies "A\\Beta", which keyExists then finds without regard to
    // case.
    ASSERT_TRUE(store.createKey(HKLM, QStringLiteral("A\\zeta")));
    ASSERT_TRUE(store.createKey(HKLM, QStringLiteral("A\\Beta\\Deep")));
    ASSERT_TRUE(store.createKey(HKLM, QStringLiteral("A B")));
    EXPECT_TRUE(store.keyExists(HKLM, QStringLiteral("a\\beta")));
    // Only direct children, in name order and spelled as created: "Deep" sits one level lower, and
    // "A B" is a top-level sibling, not a child.
    EXPECT_EQ(store.subkeys(HKLM, QStringLiteral("a")).value(),
        (QStringList{QStringLiteral("Beta"), QStringLiteral("zeta")}));
    // A key that does not exist gives nullopt, not an empty list.
    EXPECT_FALSE(store.subkeys(HKLM, QStringLiteral("nope")).has_value());
    // "A B" sorts between "A" and "A\..."; the child check must not be fooled by it.
    EXPECT_FALSE(store.deleteKey(HKLM, QStringLiteral("A")));
}

TEST(IniRegistry, ReplacingValuesLeavesExactlyTheNewListInItsOrder)
{
    QTemporaryDir dir;
    IniRegistry store(dir.path());
    const auto text = [](const char* data) { return RegistryBackend::Value{1, QByteArray(data) + '\0'}; };
    // replaceValues never makes a key: on a missing one it gives NotFound and leaves keyExists
    // false.
    EXPECT_EQ(store.replaceValues(HKLM, QStringLiteral("Voices"), {{QStringLiteral("a"), text("")}}),
        RegistryBackend::NotFound);
    EXPECT_FALSE(store.keyExists(HKLM, QStringLiteral("Voices")));

    ASSERT_TRUE(store.createKey(HKLM, QStringLiteral("Voices\\Sub")));
    ASSERT_EQ(store.setValue(HKLM, QStringLiteral("Voices"), QStringLiteral("Zulu"), text("")), 0);
    ASSERT_EQ(store.setValue(HKLM, QStringLiteral("Voices"), QStringLiteral("Gone"), text("")), 0);
    // The key is found as "voices". Names match without regard to case, so the third entry's data
    // replaces the first's while the spelling and place "Afrikaans" came with stay. "Gone" is
    // dropped because it is not in the list.
    ASSERT_EQ(store.replaceValues(HKLM, QStringLiteral("voices"),
                  {{QStringLiteral("Afrikaans"), text("1")}, {QStringLiteral("Zulu"), text("2")},
                      {QStringLiteral("afrikaans"), text("3")}}),
        0);
    EXPECT_EQ(store.valueNames(HKLM, QStringLiteral("Voices")).value(),
        (QStringList{QStringLiteral("Afrikaans"), QStringLiteral("Zulu")}));
    RegistryBackend::Value value;
    ASSERT_EQ(store.queryValue(HKLM, QStringLiteral("Voices"), QStringLiteral("Afrikaans"), value), 0);
    // "3" plus the NUL that text() adds: 2 bytes.
    EXPECT_EQ(value.data, QByteArray("3", 2));
    // Subkeys are not values: they stay.
    EXPECT_TRUE(store.keyExists(HKLM, QStringLiteral("Voices\\Sub")));

    // An empty list removes every value and keeps the key.
    ASSERT_EQ(store.replaceValues(HKLM, QStringLiteral("Voices"), {}), 0);
    EXPECT_TRUE(store.valueNames(HKLM, QStringLiteral("Voices")).value().isEmpty());
}

} // namespace

namespace {

// Kind 1 data as UTF-8 with a trailing NUL; textOf chops that NUL off again.
RegistryBackend::Value sz(const QString& text)
{
    return RegistryBackend::Value{1, text.toUtf8() + '\0'};
}

QString textOf(IniRegistry& store, const QString& name)
{
    RegistryBackend::Value value;
    if (store.queryValue(HKLM, QStringLiteral("Soft\\Line"), name, value) != RegistryBackend::Success)
        return QStringLiteral("<none>");
    return QString::fromUtf8(value.data.chopped(1));
}

TEST(IniRegistry, ReadsOfAnUnchangedFileOpenItOnceAndSeeTheNextWriteAtOnce)
{
    QTemporaryDir dir;
    IniRegistry store(dir.path());
    // A second store on the same folder writes the file behind the first one's back.
    IniRegistry otherProgram(dir.path());
    ASSERT_TRUE(store.createKey(HKLM, QStringLiteral("Soft\\Line")));
    for (int i = 0; i < 24; ++i)
        ASSERT_EQ(store.setValue(HKLM, QStringLiteral("Soft\\Line"), QStringLiteral("v%1").arg(i),
                      sz(QStringLiteral("%1").arg(i))),
            RegistryBackend::Success);
    ASSERT_TRUE(ageFile(store.fileFor(HKLM)));
    // Watches opens of the store's file in the folder; take() is used as the count of opens since
    // the previous take.
    FileOpens opens(dir.path(), QFileInfo(store.fileFor(HKLM)).fileName().toUtf8());
    ASSERT_TRUE(opens.isWatching());

    // A call's worth of reads.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(textOf(store, QStringLiteral("v%1").arg(i)), QStringLiteral("%1").arg(i));
    EXPECT_TRUE(store.keyExists(HKLM, QStringLiteral("soft\\line")));
    EXPECT_EQ(store.valueNames(HKLM, QStringLiteral("Soft\\Line")).value().size(), 24);
    // 24 queries, keyExists and valueNames together open the file at most once.
    EXPECT_LE(opens.take(), 1);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(textOf(store, QStringLiteral("v%1").arg(i)), QStringLiteral("%1").arg(i));
    // A second pass over a file nobody changed must not open it at all.
    EXPECT_EQ(opens.take(), 0) << "an unchanged file was read again";

    // Another program's writes of the same size, however close together,
    // are each seen at the next read.
    for (int round = 0; round < 50; ++round) {
        const QString text = QStringLiteral("%1").arg(round % 10);
        ASSERT_EQ(otherProgram.setValue(HKLM, QStringLiteral("Soft\\Line"), QStringLiteral("v0"), sz(text)),
            RegistryBackend::Success);
        ASSERT_EQ(textOf(store, QStringLiteral("v0")), text) << round;
    }
    // Once settled, the file is kept again.
    ASSERT_TRUE(ageFile(store.fileFor(HKLM)));
    opens.take();
    // The last round was 49, and 49 % 10 is 9.
    EXPECT_EQ(textOf(store, QStringLiteral("v0")), QStringLiteral("9"));
    EXPECT_EQ(textOf(store, QStringLiteral("v1")), QStringLiteral("1"));
    // After the file is left alone, reads go back to at most one open.
    EXPECT_LE(opens.take(), 1);
}

} // namespace

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // "<missing>" stands in for a file that cannot be opened, so a missing file shows in the
    // compared text.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A line no program can read, which a person may have typed, leaves the store
// only at a write that keeps the file as it was beside it first (private)
// and says which line went, where the copy is: once.
TEST(IniRegistry, AWriteSetsALineNoProgramCanReadAsideAndSaysSo)
{
    const QByteArray head = "# typed by hand\n[Soft\\Line]\n\ntxtTimeOn=sz:16:30:00\n";
    const struct {
        const char* name;
        QByteArray text;
        QByteArray after; // once txtTimeOff is written
        // A fragment that the one message must contain.
        QString said;
    } rows[] = {
        {"a number with a letter", head + "cmbLineStat=dword:1x\n; end\n",
            head + "txtTimeOff=sz:07:45:00\n; end\n", QStringLiteral("(line 5)")},
        {"a last line cut short", head + "; end\ntxtTimeO", head + "txtTimeOff=sz:07:45:00\n; end\n",
            QStringLiteral("(line 6)")},
        {"two lines, CR LF", "[Soft\\Line]\r\nno equals sign\r\n\r\ntxtTimeOn=hex(1):3g\r\n",
            "[Soft\\Line]\r\ntxtTimeOff=sz:07:45:00\r\n\r\n", QStringLiteral("(lines 2 and 4)")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        QStringList said;
        // Every message the store gives is collected here, so the count shows it is said exactly
        // once.
        IniRegistry store(dir.path(), [&](const QString& message) { said << message; });
        const QString path = store.fileFor(HKLM);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text);
        file.close();

        ASSERT_EQ(store.setValue(HKLM, QStringLiteral("Soft\\Line"), QStringLiteral("txtTimeOff"),
                      sz(QStringLiteral("07:45:00"))),
            RegistryBackend::Success);
        EXPECT_EQ(contentOf(path), row.after);
        // The copy is found by its name pattern, since its full name is chosen by the store.
        const QStringList copies = QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")});
        ASSERT_EQ(copies.size(), 1);
        const QString copy = dir.filePath(copies.first());
        EXPECT_EQ(contentOf(copy), row.text);
        struct stat info { };
        ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &info), 0);
        // The copy holds the whole old file, values included, so only its owner may read it.
        EXPECT_EQ(info.st_mode & 07777, 0600u) << "it may hold passwords";
        ASSERT_EQ(said.size(), 1);
        EXPECT_TRUE(said[0].contains(row.said)) << said[0].toStdString();
        EXPECT_TRUE(said[0].contains(copy)) << said[0].toStdString();
        // The message names the lines, the copy and the store file itself.
        EXPECT_TRUE(said[0].contains(path)) << said[0].toStdString();

        // Said once: the next write finds nothing to set aside.
        ASSERT_EQ(store.deleteValue(HKLM, QStringLiteral("Soft\\Line"), QStringLiteral("txtTimeOff")),
            RegistryBackend::Success);
        EXPECT_EQ(said.size(), 1);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).size(), 1);
    }
}

} // namespace

namespace {

// Every value a store file reads as, "key\name" (lower-cased, names folded)
// to its text.
QMap<QString, QString> valuesOfText(const QByteArray& text)
{
    // Keys come lower-cased from parse, and names are case-folded here, so the map compares with
    // no regard to case.
    QMap<QString, QString> values;
    const IniRegistry::Tree tree = IniRegistry::parse(text);
    for (auto key = tree.cbegin(); key != tree.cend(); ++key) {
        for (const IniRegistry::NamedValue& value : key->values)
            values.insert(key.key() + u'\\' + value.name.toCaseFolded(), QString::fromUtf8(value.value.data));
    }
    return values;
}

// A value is read under the key line it stands under, or not at all: a key
// line that cannot be read takes every line under it along, up to the next
// key line, so none of its values is read under the key above. A write keeps
// them aside in the same copy and says them as one run, and says that
// settings went with it.
// Text that is no UTF-8 (a name from a Latin-1 source) is stored as %XX:
// it reads back byte for byte, and the lines under it stay under their key.
TEST(IniRegistry, AValueOfBytesThatAreNoUtf8ReadsBackAndKeepsItsKey)
{
    // The key lines are written before the values, so each value falls under its own key.
    QTemporaryDir dir;
    QStringList said;
    IniRegistry store(dir.path(), [&](const QString& message) { said << message; });
    ASSERT_TRUE(store.createKey(HKLM, u"Soft\\Line"_s));
    ASSERT_TRUE(store.createKey(HKLM, u"Soft\\Mail"_s));
    // 12 bytes of kind 1 data, NUL included, that are not valid UTF-8.
    const QByteArray latin("M\xFCller \xE9t\xE9\x8A\0", 12);
    ASSERT_EQ(store.setValue(HKLM, u"Soft\\Line"_s, u"name"_s, RegistryBackend::Value{1, latin}),
        RegistryBackend::Success);
    ASSERT_EQ(store.setValue(HKLM, u"Soft\\Line"_s, u"port"_s, sz(u"8080"_s)), RegistryBackend::Success);
    ASSERT_EQ(store.setValue(HKLM, u"Soft\\Mail"_s, u"user"_s, sz(u"ann"_s)), RegistryBackend::Success);

    // The file stays valid UTF-8 because the bytes are written as %XX.
    EXPECT_TRUE(contentOf(store.fileFor(HKLM)).isValidUtf8());
    // A second store reads from the file with no cached tree, so the bytes must come back from the
    // text alone.
    IniRegistry reread(dir.path(), [&](const QString& message) { said << message; });
    RegistryBackend::Value value;
    ASSERT_EQ(reread.queryValue(HKLM, u"Soft\\Line"_s, u"name"_s, value), RegistryBackend::Success);
    EXPECT_EQ(value.data, latin);
    EXPECT_EQ(textOf(reread, u"port"_s), u"8080"_s);
    ASSERT_EQ(reread.queryValue(HKLM, u"Soft\\Mail"_s, u"user"_s, value), RegistryBackend::Success);
    EXPECT_EQ(value.data, QByteArray("ann\0", 4));
    // Nothing was set aside: no message, and no copy in the folder.
    EXPECT_TRUE(said.isEmpty()) << said.join(u'\n').toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({u"*.damaged-*"_s}).isEmpty());
}

TEST(IniRegistry, AKeyLineThatCannotBeReadTakesTheLinesUnderItAlong)
{
    const QByteArray mail = "[Soft\\Mail]\nuser=sz:ann\n";
    const QByteArray line = "[Soft\\Line]\ntxtTimeOn=sz:16:30:00\n";
    const QByteArray web = "port=sz:8080\npass=sz:secret\n";
    const QByteArray added = "txtTimeOff=sz:07:45:00\n";
    // Each value keeps its trailing NUL, since valuesOfText reads the data whole.
    const QMap<QString, QString> mailAndLine = {{u"soft\\mail\\user"_s, QString::fromUtf8("ann\0", 4)},
        {u"soft\\line\\txttimeon"_s, QString::fromUtf8("16:30:00\0", 9)}};
    QMap<QString, QString> withWeb = mailAndLine;
    withWeb.insert(u"soft\\web\\port"_s, QString::fromUtf8("8080\0", 5));
    withWeb.insert(u"soft\\web\\pass"_s, QString::fromUtf8("secret\0", 7));
    const struct {
        const char* name;
        QByteArray text;
        QMap<QString, QString> read;
        // said is the phrase the message must hold in parentheses; settings counts the values lost
        // with a bad key line.
        QString said; // empty: nothing set aside
        qsizetype settings; // that went with a key line
        QByteArray after; // once txtTimeOff is written
    } rows[] = {
        {"no ]", mail + "[Soft\\Web\n" + web + line, mailAndLine, u"line 3 and the 2 lines under it"_s, 2,
            mail + line + added},
        {"text after ]", mail + "[Soft\\Web] ; the web\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"comments and blank lines under it go along", mail + "[Soft\\Web\n; web\n" + web + "\n" + line,
            mailAndLine, u"line 3 and the 4 lines under it"_s, 2, mail + line + added},
        {"a second one under it", mail + "[Soft\\Web\nport=sz:1\n[Soft\\Pass\npass=sz:x\n" + line,
            mailAndLine, u"line 3 and the 3 lines under it"_s, 2, mail + line + added},
        {"one line under it, after a damaged line", mail + "x\n[Soft\\Web\nport=sz:1\n" + line, mailAndLine,
            u"line 3; line 4 and the line under it"_s, 1, mail + line + added},
        {"no values under it", mail + "[Soft\\Web\n" + line, mailAndLine, u"line 3"_s, 0,
            mail + line + added},
        {"cut short at the end", mail + line + "[Soft\\We", mailAndLine, u"line 5"_s, 0, mail + line + added},
        {"a byte-order mark before a key line is read past", mail + "\xEF\xBB\xBF[Soft\\Web]\n" + web + line,
            withWeb, QString(), 0, mail + "\xEF\xBB\xBF[Soft\\Web]\n" + web + line + added},
        // What a disk or a copy does to a key line: the lines under it are
        // no longer known to be the key above's.
        {"a NUL before its [", mail + QByteArray("\0[Soft\\Web]\n", 12) + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a form feed before its [", mail + "\f[Soft\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a second byte-order mark", mail + "\xEF\xBB\xBF\xEF\xBB\xBF[Soft\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a blank and a byte-order mark", mail + " \xEF\xBB\xBF[Soft\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"its [ gone", mail + "Soft\\Web]\n" + web + line, mailAndLine, u"line 3 and the 2 lines under it"_s,
            2, mail + line + added},
        {"NULs over its start", mail + QByteArray(6, '\0') + "\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a NUL inside", mail + QByteArray("[Soft\\W\0eb]\n", 12) + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"bytes that are no UTF-8 in its name",
            mail
                + "[Soft\\W\xE9"
                  "b]\n"
                + web + line,
            mailAndLine, u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        // A zeroed disk block took the mail key's value, the web key line and
        // its line end: what follows cannot be the mail key's.
        {"NULs over line ends",
            "[Soft\\Mail]\nuser=sz:a" + QByteArray(16, '\0') + "rt=sz:8080\npass=sz:secret\n" + line,
            {{u"soft\\line\\txttimeon"_s, QString::fromUtf8("16:30:00\0", 9)}},
            u"line 2 and the line under it"_s, 1, "[Soft\\Mail]\n" + line + added},
        // A line end turned into a byte that is no UTF-8 joins a value line
        // to the key line under it.
        {"a line end turned into a byte that is no UTF-8",
            mail + "subject=sz:call\x8A[Soft\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a value line damaged with a [", mail + "[Soft\\Web]\nport=sx:[1\npass=sz:secret\n" + line,
            mailAndLine, u"line 4 and the line under it"_s, 1, mail + "[Soft\\Web]\n" + line + added},
        // A key line a person commented out comments out the lines under
        // it: they stay as they are, and none is read.
        {"commented out", mail + "#[Soft\\Web]\n" + web + line, mailAndLine, QString(), 0,
            mail + "#[Soft\\Web]\n" + web + line + added},
        {"commented out with a blank", mail + "; [Soft\\Web]\n" + web + line, mailAndLine, QString(), 0,
            mail + "; [Soft\\Web]\n" + web + line + added},
        // Only a damaged byte puts a comment's mark where the "[" was.
        {"its [ turned into a ;", mail + ";Soft\\Web]\nport=sz:8080\nx\n" + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 1, mail + line + added},
        {"its [ turned into a #", mail + "#Soft\\Web]\n" + web + line, mailAndLine,
            u"line 3 and the 2 lines under it"_s, 2, mail + line + added},
        {"a comment of a person's ending in ]", mail + "# note: see [Soft\\Web]\n" + web + line,
            [&] {
                // A comment that ends in "]" is not a key line, so port and pass read under the
                // mail key above it.
                QMap<QString, QString> read = mailAndLine;
                read.insert(u"soft\\mail\\port"_s, QString::fromUtf8("8080\0", 5));
                read.insert(u"soft\\mail\\pass"_s, QString::fromUtf8("secret\0", 7));
                return read;
            }(),
            QString(), 0, mail + "# note: see [Soft\\Web]\n" + web + line + added},
        {"a comment naming a key in passing", mail + "; [Soft\\Web] has the port [8080]\n" + web + line,
            [&] {
                // A comment that names a key in passing also leaves the values under the mail key.
                QMap<QString, QString> read = mailAndLine;
                read.insert(u"soft\\mail\\port"_s, QString::fromUtf8("8080\0", 5));
                read.insert(u"soft\\mail\\pass"_s, QString::fromUtf8("secret\0", 7));
                return read;
            }(),
            QString(), 0, mail + "; [Soft\\Web] has the port [8080]\n" + web + line + added},
        {"a value holding [ and ]", mail + "subject=sz:[Ringvale] call [1]\n" + line,
            [&] {
                // A value line with "[" and "]" inside its data is still an ordinary value.
                QMap<QString, QString> read = mailAndLine;
                read.insert(u"soft\\mail\\subject"_s, QString::fromUtf8("[Ringvale] call [1]\0", 20));
                return read;
            }(),
            QString(), 0, mail + "subject=sz:[Ringvale] call [1]\n" + line + added},
    };
    // First the text alone is parsed, then the same text is written to disk and changed by one
    // write through a store.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IniRegistry::DamagedLines damaged;
        IniRegistry::parse(row.text, &damaged);
        EXPECT_EQ(valuesOfText(row.text), row.read);
        // Rows with a last line that stops short count that line too.
        EXPECT_EQ(damaged.withCutShort().said(), row.said);
        EXPECT_EQ(damaged.settings, row.settings);

        QTemporaryDir dir;
        QStringList said;
        IniRegistry store(dir.path(), [&](const QString& message) { said << message; });
        QFile file(store.fileFor(HKLM));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.text);
        file.close();
        // The write is what sets damaged lines aside; parsing alone changes no file.
        ASSERT_EQ(store.setValue(HKLM, u"Soft\\Line"_s, u"txtTimeOff"_s, sz(u"07:45:00"_s)),
            RegistryBackend::Success);
        EXPECT_EQ(contentOf(store.fileFor(HKLM)), row.after);
        const QStringList copies = QDir(dir.path()).entryList({u"*.damaged-*"_s});
        if (row.said.isEmpty()) {
            EXPECT_TRUE(copies.isEmpty());
            EXPECT_TRUE(said.isEmpty());
            // A clean row must leave no copy and no message; the checks below do not apply.
            continue;
        }
        // Each row is tried even when one before has failed.
        EXPECT_EQ(copies.size(), 1);
        EXPECT_EQ(said.size(), 1);
        if (copies.size() != 1 || said.size() != 1)
            continue;
        EXPECT_EQ(contentOf(dir.filePath(copies.first())), row.text);
        EXPECT_TRUE(said[0].contains(u'(' + row.said + u')')) << said[0].toStdString();
        // "every other setting is kept" appears only when no value was lost with a key line.
        EXPECT_EQ(said[0].contains(u"every other setting is kept"_s), row.settings == 0)
            << said[0].toStdString();
        if (row.settings > 0) {
            // For one lost setting, the singular wording is accepted as well.
            EXPECT_TRUE(
                said[0].contains(
                    u"and so are the %1 settings under a key line that cannot be read"_s.arg(row.settings))
                || (row.settings == 1 && said[0].contains(u"and so is the setting under"_s)))
                << said[0].toStdString();
        }
    }
}

// A lone CR ends a line as LF and CR LF do, also where a file mixes them.
TEST(IniRegistry, ACarriageReturnAloneEndsALine)
{
    // Each value keeps its trailing NUL, so "1" is 2 bytes.
    const QMap<QString, QString> expected = {{u"soft\\line\\a"_s, QString::fromUtf8("1\0", 2)},
        {u"soft\\line\\b"_s, QString::fromUtf8("2\0", 2)}, {u"soft\\mail\\c"_s, QString::fromUtf8("3\0", 2)}};
    // Only CR ends; CR LF, CR and LF mixed, with "\n\r" read as two ends and the last line left
    // open; and a mark, empty CR lines and a comment. All three must read the same three values.
    for (const QByteArray& text : {QByteArray("[Soft\\Line]\ra=sz:1\rb=sz:2\r[Soft\\Mail]\rc=sz:3\r"),
             QByteArray("[Soft\\Line]\r\na=sz:1\rb=sz:2\n\r[Soft\\Mail]\rc=sz:3"),
             QByteArray("\xEF\xBB\xBF[Soft\\Line]\ra=sz:1\r\r\rb=sz:2\r; note\r[Soft\\Mail]\r\nc=sz:3\n")}) {
        SCOPED_TRACE(text.toStdString());
        IniRegistry::DamagedLines damaged;
        IniRegistry::parse(text, &damaged);
        // Nothing counts as damaged, not even the second text's last line, which reads fine though
        // it has no end.
        EXPECT_EQ(damaged.withCutShort().count, 0);
        EXPECT_EQ(valuesOfText(text), expected);
    }
}

} // namespace
