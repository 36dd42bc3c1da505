/*
 * Runs scripts/check-unity-clashes with python3 on scratch folders built from each case's files,
 * and checks the names the script reports on stderr and its exit status. Each folder stands for
 * one target whose files are compiled in batches. A report is expected for a file-local name
 * defined in two files, and for a using-directive that would reach the files batched after it;
 * named namespaces, members, locals, comments and literals are expected to stay quiet. The final
 * test runs the script on the repository's own folders.
 */
#include "tests/support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// An exitCode of -1 stands for a run that timed out or did not exit normally.
struct Check {
    int exitCode = -1;
    QString err;
};

// scripts/check-unity-clashes on the given folders (none: the repository's
// batched folders).
Check runCheck(const QStringList& folders)
{
    QProcess process;
    process.start(u"python3"_s,
        QStringList{QStringLiteral(RINGVALE_SOURCE_DIR "/scripts/check-unity-clashes")} + folders);
    // After the kill, exitStatus reports a crash, so the check counts as failed with -1.
    if (!process.waitForFinished(testTimeout(30000)))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromUtf8(process.readAllStandardError())};
}

// The names the check reports, in the order it reports them.
QStringList reportedNames(const QString& err)
{
    QStringList names;
    // The first alternative captures a clashing name in group 1; the second captures a whole
    // using-directive in group 2, and whichever group matched is kept.
    static const QRegularExpression name(u"`([^`]+)` is defined in|`(using namespace [^`]+)`"_s);
    for (auto it = name.globalMatch(err); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        names << (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1));
    }
    return names;
}

// Files are keyed by folder-relative path; std::map keeps the keys sorted, so t/a.cpp is written
// before t/b.cpp.
struct ClashCase {
    const char* what;
    std::map<std::string, std::string> files; // "folder/file.cpp" -> text
    QStringList expected;
};

class UnityClashes : public testing::TestWithParam<ClashCase> { };

TEST_P(UnityClashes, ReportsEachNameTwoFilesOfOneTargetDefine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList folders;
    // Folders are collected once each, in the order in which their first file appears.
    for (const auto& [name, text] : GetParam().files) {
        const QString path = dir.filePath(QString::fromStdString(name));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text is written byte for byte, with no conversion.
        file.write(text.data(), qint64(text.size()));
        if (!folders.contains(QFileInfo(path).path()))
            folders << QFileInfo(path).path();
    }
    const Check check = runCheck(folders);
    EXPECT_EQ(reportedNames(check.err), GetParam().expected) << check.err.toStdString();
    // A case with no expected names must exit with 0, and any other with 1.
    EXPECT_EQ(check.exitCode, GetParam().expected.isEmpty() ? 0 : 1) << check.err.toStdString();
}

// The expected names are listed in byte order (CRLF before kPortTakeOverMs, FixedRecord before
// std), so the order of the reports is checked too. The cases show where the lines fall: Clock,
// the same alias in both files, is not reported, while Field, which names different types, is.
// Quiet, which is scoped in one file, does not clash, but the unscoped enumerator Loud meets the
// constant Loud. A name in named namespaces is reported qualified, as Contacts::kMax.
INSTANTIATE_TEST_SUITE_P(Cases, UnityClashes,
    testing::Values(
        // Different signatures compile in one batch, and a call may take the
        // other file's overload.
        ClashCase{"anonymous functions",
            {{"t/a.cpp", "namespace {\nQString caption(int id) { return {}; }\n}\n"},
                {"t/b.cpp", "namespace {\nQString caption(const QString& t) { return t; }\n}\n"}},
            {u"caption"_s}},
        ClashCase{"static functions and variables",
            {{"t/a.cpp", "static bool ticked(const QCheckBox* b) { return b; }\nstatic int s_count = 0;\n"},
                {"t/b.cpp",
                    "static bool ticked(bool on)\n{\n    return on;\n}\nstatic QHash<int, int> s_count;\n"}},
            {u"s_count"_s, u"ticked"_s}},
        ClashCase{"namespace-scope constants",
            {{"t/a.cpp", "constexpr qint64 kPortTakeOverMs = 1500;\nconst QString CRLF = u\"\\r\\n\"_s;\n"},
                {"t/b.cpp",
                    "namespace {\nconstexpr int kPortTakeOverMs{1500};\nconst char* const CRLF = "
                    "\"\\r\\n\";\n}\n"}},
            {u"CRLF"_s, u"kPortTakeOverMs"_s}},
        ClashCase{"types, enumerators and aliases",
            {{"t/a.cpp",
                 "namespace {\nstruct Row { int a; };\nenum Mode { Quiet, Loud };\nusing Field = "
                 "RecordField<CallRecord>;\nusing Clock = std::chrono::steady_clock;\n}\n"},
                {"t/b.cpp",
                    "namespace {\nclass Row final : public QObject {\n};\nenum class Level { Quiet "
                    "};\nconstexpr int "
                    "Loud = 1;\nusing Field = RecordField<ContactRecord>;\nusing Clock = "
                    "std::chrono::steady_clock;\n}\n"}},
            {u"Field"_s, u"Loud"_s, u"Row"_s}},
        // A local helper and another file's free function of the same name
        // overload each other in a batch.
        ClashCase{"a local name meets another file's free function",
            {{"t/a.cpp", "namespace {\nint parse(const QByteArray& b) { return 0; }\n}\n"},
                {"t/b.cpp", "int parse(const QString& s)\n{\n    return 1;\n}\n"}},
            {u"parse"_s}},
        ClashCase{"named namespaces keep names apart",
            {{"t/a.cpp",
                 "namespace Calls {\nnamespace {\nint width() { return 1; }\n}\n}\n"
                 "namespace Contacts {\nconstexpr int kMax = 2;\n}\n"},
                {"t/b.cpp",
                    "namespace Contacts::Store {\nstatic int width() { return 2; }\n}\n"
                    "namespace Contacts {\nnamespace {\nconstexpr int kMax = 3;\n}\n}\n"}},
            {u"Contacts::kMax"_s}},
        // Members, locals, qualified definitions, comments and literals
        // are no file-local names.
        ClashCase{"what is not a local name",
            {{"t/a.cpp",
                 "class Probe {\n    static int count;\n    static const int kMax = 1;\n};\n"
                 "int Probe::count = 0;\nvoid Probe::run() { static int calls = 0; const int kLimit = 2; }\n"
                 "// static int commented = 1;\n"
                 "const char* text() { return R\"(namespace { int quoted; })\"; }\n"},
                {"t/b.cpp",
                    "struct Other {\n    static int count;\n    void run();\n};\n"
                    "void Other::run()\n{\n    static int calls = 0;\n    const int kLimit = 3;\n}\n"
                    "/* static int commented = 2; */\nconst char* words() { return \"static int quoted;\"; "
                    "}\n"}},
            {}},
        // Each folder is a target of its own.
        ClashCase{"two targets",
            {{"one/a.cpp", "namespace {\nint helper() { return 1; }\n}\n"},
                {"two/b.cpp", "namespace {\nint helper() { return 2; }\n}\n"}},
            {}},
        ClashCase{"using-directives reach the files batched after them",
            {{"t/a.cpp",
                 "using namespace Qt::StringLiterals;\nusing namespace std::chrono_literals;\n"
                 "namespace Calls {\nint count();\n}\n"},
                {"t/b.cpp",
                    "using namespace FixedRecord;\nnamespace {\nusing namespace Lines;\n}\n"
                    "namespace Calls {\nusing namespace std;\n}\n"}},
            {u"using namespace FixedRecord"_s, u"using namespace Lines"_s, u"using namespace std"_s}},
        // A namespace no other file opens keeps its directive in; a test's
        // printer is an overload for its own type.
        ClashCase{"what stays in its own file",
            {{"t/a.cpp",
                 "namespace AliceTests {\nusing namespace Alice;\n}\n"
                 "namespace {\nvoid PrintTo(const Row& row, std::ostream* os) { }\n}\n"},
                {"t/b.cpp",
                    "namespace {\nnamespace BobTests {\nusing namespace Bob;\n}\n"
                    "void PrintTo(const Case& c, std::ostream* os) { }\n}\n"}},
            {}},
        // Constructs the reader must step over without losing its place: a
        // later clash is still found.
        ClashCase{"the reader keeps in step",
            {{"t/a.cpp",
                 "Q_LOGGING_CATEGORY(lcLine, \"ringvale.line\")\n\n"
                 "Engine::Engine(QObject* parent)\n    : QObject(parent)\n    , m_ids{1, 2}\n"
                 "    , m_name(u\"}\"_s)\n{\n    auto f = [] { return '{'; };\n}\n"
                 "const std::array<int, 2> kSizes = {{1, 2}};\n"
                 "std::function<void(int)> handler = [](int) { };\n"
                 "template <typename T>\nstatic T twice(T v) { return v + v; }\n"
                 "constexpr int kSeparated = 1'000'000;\n"
                 "namespace {\nQString label() { return {}; }\n}\n"},
                {"t/b.cpp",
                    "namespace {\nconstexpr std::array<int, 2> kSizes{3, 4};\nint twice(int v) { return 2 * "
                    "v; }\n"
                    "QString label(int n) { return QString::number(n); }\n}\n"}},
            {u"kSizes"_s, u"label"_s, u"twice"_s}}));

// With no folders given, the script checks the repository's batched folders, and no clash may be
// found; stderr is printed on failure.
TEST(UnityClashesInTheTree, TheBatchedFoldersHaveNone)
{
    const Check check = runCheck({});
    EXPECT_EQ(check.exitCode, 0) << check.err.toStdString();
}

} // namespace
