/*
 * Checks that a write through IniRegistry changes a hand-edited store file line by line instead of
 * writing it out anew. The first test puts kEdited on disk in every pairing of byte-order mark and
 * line end, runs one write through the store, and expects kEdited changed by replaced, inserted
 * and removed. The second calls IniLayout::rewrite directly: it parses each old text, puts the
 * same two values into the tree, and compares the text it gets back, which covers repeated names,
 * a missing last line end, implied parents, mixed line ends and lines that cannot be read.
 */
#include "platform/IniLayout.h"

#include "platform/IniRegistry.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The root passed to every call; fileFor(kRoot) names the file it is kept in.
constexpr qint32 kRoot = qint32(0x80000002);

RegistryBackend::Value textValue(const char* text)
{
    // Kind 1 data with a trailing NUL, which the file shows as "sz:" plus the text; for example,
    // textValue("25") becomes "txtPort=sz:25".
    return RegistryBackend::Value{1, QByteArray(text) + '\0'};
}

// A store as a person leaves it after editing it by hand.
const QList<QByteArray> kEdited = {
    "; my settings", // 0
    "[Soft\\Line]", // 1
    "# when the line opens", // 2
    "  txtTimeOn = sz:16:30:00", // 3
    "", // 4
    "txtTimeOff=sz:07:45:00", // 5
    "; the end of the line's key", // 6
    "[Soft\\Mail]", // 7
    "txtSMTP=sz:mail.example.org", // 8
    "\t; an indented note", // 9
};

using Lines = QList<QByteArray>;

// Each helper takes the list by value and returns a changed copy, so kEdited itself is never
// changed.
Lines replaced(Lines lines, qsizetype at, const QByteArray& line)
{
    lines[at] = line;
    return lines;
}
Lines inserted(Lines lines, qsizetype at, const Lines& more)
{
    for (qsizetype i = 0; i < more.size(); ++i)
        lines.insert(at + i, more[i]);
    return lines;
}
Lines removed(Lines lines, const QList<qsizetype>& at)
{
    for (qsizetype i = at.size() - 1; i >= 0; --i)
        lines.removeAt(at[i]);
    return lines;
}

QByteArray fileOf(const Lines& lines, bool marked, const QByteArray& end)
{
    // The byte-order mark goes before the first line only, never after a line end.
    QByteArray text = marked ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    for (const QByteArray& line : lines)
        text += line + end;
    return text;
}

// Each write of the store changes the lines of what it changes, nothing
// else: comments, blank lines, blanks a person typed, the byte-order mark
// and each line's end (LF, CR LF, a CR alone) stay where they were.
TEST(IniLayout, AWriteChangesOnlyTheLinesOfWhatItChanges)
{
    using Write = std::function<int(IniRegistry&)>;
    // Each row holds a write and the lines the file must have after it.
    const struct {
        const char* name;
        Write write;
        Lines after;
    } rows[] = {
        {"a value changed in place keeps its line and indent",
            [](IniRegistry& store) {
                // The value name is found without regard to case. Its line keeps the indent and
                // the name as typed, loses the blanks around "=", and gets only the new data.
                return store.setValue(kRoot, u"Soft\\Line"_s, u"TXTTIMEON"_s, textValue("17:00:00"));
            },
            replaced(kEdited, 3, "  txtTimeOn=sz:17:00:00")},
        {"a value written unchanged leaves the file as it was",
            [](IniRegistry& store) {
                return store.setValue(kRoot, u"Soft\\Line"_s, u"txtTimeOn"_s, textValue("16:30:00"));
            },
            kEdited},
        {"a new value goes after its key's last value",
            [](IniRegistry& store) {
                return store.setValue(kRoot, u"soft\\line"_s, u"cmbLineStat"_s, textValue("2"));
            },
            inserted(kEdited, 6, {"cmbLineStat=sz:2"})},
        {"a new value of the last key goes after its value, before the note",
            [](IniRegistry& store) {
                // The last value of Mail is at 8, so the new line goes at 9, ahead of the indented
                // note.
                return store.setValue(kRoot, u"Soft\\Mail"_s, u"txtPort"_s, textValue("25"));
            },
            inserted(kEdited, 9, {"txtPort=sz:25"})},
        {"a new key goes at the end, its parents implied",
            [](IniRegistry& store) {
                // Only "[Soft\\Web\\Access]" is written; "Soft\\Web" is implied by it and gets no
                // line.
                return store.applyChanges(
                    kRoot, {{u"Soft\\Web\\Access"_s, u"txtWWWPort"_s, textValue("8080")}});
            },
            inserted(kEdited, kEdited.size(), {"[Soft\\Web\\Access]", "txtWWWPort=sz:8080"})},
        {"a new key without values gets its line",
            [](IniRegistry& store) { return store.createKey(kRoot, u"Soft\\Empty"_s) ? 0 : 1; },
            inserted(kEdited, kEdited.size(), {"[Soft\\Empty]"})},
        {"a deleted value loses only its line",
            [](IniRegistry& store) { return store.deleteValue(kRoot, u"Soft\\Line"_s, u"txtTimeOn"_s); },
            removed(kEdited, {3})},
        {"a deleted key loses its lines, not the note after them",
            [](IniRegistry& store) { return store.deleteKey(kRoot, u"Soft\\Mail"_s) ? 0 : 1; },
            removed(kEdited, {7, 8})},
        {"several changes at once",
            [](IniRegistry& store) {
                return store.applyChanges(kRoot,
                    {{u"Soft\\Line"_s, u"txtTimeOff"_s, textValue("06:00:00")},
                        {u"Soft\\Mail"_s, u"txtSMTP"_s, std::nullopt},
                        {u"Soft\\Line"_s, u"cmbLineStat"_s, textValue("1")}});
            },
            inserted(removed(replaced(kEdited, 5, "txtTimeOff=sz:06:00:00"), {8}), 6, {"cmbLineStat=sz:1"})},
        // A list whose order counts (the voices) is written in its order
        // where its first value was; the comments around it stay.
        {"values replaced in another order",
            [](IniRegistry& store) {
                return store.replaceValues(kRoot, u"Soft\\Line"_s,
                    {{u"cmbLineStat"_s, textValue("1")}, {u"txtTimeOff"_s, textValue("07:45:00")}});
            },
            removed(replaced(inserted(kEdited, 3, {"cmbLineStat=sz:1"}), 4, "txtTimeOff=sz:07:45:00"), {6})},
    };
    // 2 marks × 3 line ends × 10 rows, each in a fresh folder, so no row sees another row's file.
    for (const bool marked : {true, false}) {
        for (const QByteArray& end : {QByteArray("\r\n"), QByteArray("\n"), QByteArray("\r")}) {
            for (const auto& row : rows) {
                SCOPED_TRACE(row.name);
                SCOPED_TRACE(marked ? "with a byte-order mark" : "without a byte-order mark");
                SCOPED_TRACE(end == "\n" ? "LF" : end == "\r" ? "CR" : "CR LF");
                QTemporaryDir dir;
                IniRegistry store(dir.path());
                QFile file(store.fileFor(kRoot));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(fileOf(kEdited, marked, end));
                file.close();
                // Written into a file the store has not read before, so the layout it keeps must
                // come from what is on disk.
                ASSERT_EQ(row.write(store), RegistryBackend::Success);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                // The expected text is built with the same mark and line end, so any converted
                // line end or dropped mark shows here.
                EXPECT_EQ(file.readAll(), fileOf(row.after, marked, end));
            }
        }
    }
}

// Lines of the same name, a last line without its end, keys that are only
// implied, and a file with nothing in it.
TEST(IniLayout, EditsAroundWhatAPersonMayLeave)
{
    // The tree after the two puts, used for the row whose old file holds only a mark and is
    // therefore written out whole.
    const IniRegistry::Tree tree = [] {
        IniRegistry::Tree edited = IniRegistry::parse("[A\\B]\nx=sz:2\n");
        IniRegistry::put(edited, u"A\\B"_s, u"y"_s, textValue("3"));
        return edited;
    }();
    // Each row holds the old file text and what rewrite must turn it into.
    const struct {
        const char* name;
        QByteArray old;
        QByteArray after;
    } rows[] = {
        {"the value read is the last of its name: that line changes", "[A\\B]\nx=sz:1\n; then\nx=sz:9\n",
            "[A\\B]\nx=sz:1\n; then\nx=sz:2\ny=sz:3\n"},
        {"a last line without its end gets one", "[A\\B]\nx=sz:2", "[A\\B]\nx=sz:2\ny=sz:3\n"},
        {"a parent key is implied, not written", "# parents\n[A\\B]\n\nx=sz:2\n",
            "# parents\n[A\\B]\n\nx=sz:2\ny=sz:3\n"},
        {"the key's lines in two places: the new value after the last",
            "[A\\B]\nx=sz:1\n[C]\n[a\\b]\n; again\n", "[A\\B]\nx=sz:2\n[C]\n[a\\b]\ny=sz:3\n; again\n"},
        {"a file of a mark only is written whole", "\xEF\xBB\xBF",
            "\xEF\xBB\xBF" + IniRegistry::serialize(tree, kRoot)},
        {"a line no program can read is left out", "[A\\B]\nx=dword:1x\nx=sz:2\n",
            "[A\\B]\nx=sz:2\ny=sz:3\n"},
        {"each line keeps its own end; new ones end as the first", "; ends\r[A\\B]\r\n\nx=sz:1\r",
            "; ends\r[A\\B]\r\n\nx=sz:2\ry=sz:3\r"},
        {"a key line that cannot be read goes with the lines under it", "[A\\B]\nx=sz:2\n[C\ny=sz:1\n\n[D]\n",
            "[A\\B]\nx=sz:2\ny=sz:3\n[D]\n"},
    };
    // Every row parses its old text and then puts x=2 and y=3 under "A\\B", so only the text that
    // surrounds those values differs from row to row.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        IniRegistry::Tree edited = IniRegistry::parse(row.old);
        IniRegistry::put(edited, u"A\\B"_s, u"x"_s, textValue("2"));
        IniRegistry::put(edited, u"A\\B"_s, u"y"_s, textValue("3"));
        EXPECT_EQ(IniLayout::rewrite(row.old, edited, kRoot), row.after);
    }
}

} // namespace
