/*
 * Tests DocLinks, a Markdown checker: the anchor a heading gets, the anchor list of a page with
 * repeats numbered and fenced blocks skipped, and the link and image targets outside code. A
 * scratch tree checks the wording of each kind of broken-link report. The tool is then run on the
 * real README and docs pages, the README is checked for a link to each docs page, and the README's
 * length and two start commands are checked.
 */
#include "tests/scripts/DocLinks.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A heading's text and the anchor expected from it.
struct AnchorCase {
    const char* heading;
    const char* anchor;
};

class HeadingAnchor : public testing::TestWithParam<AnchorCase> { };

// Lower case, spaces become hyphens, and other punctuation is dropped while underscores and
// hyphens stay. Thus "C++20 / Qt 6" gives "c20--qt-6": the plus signs and slash vanish, but the
// space on each side of the slash becomes its own hyphen. Letters outside ASCII are kept in lower
// case, and a link in a heading keeps only its text.
TEST_P(HeadingAnchor, IsTheOneTheWebViewMakes)
{
    EXPECT_EQ(
        DocLinks::headingAnchor(QString::fromUtf8(GetParam().heading)), QString::fromUtf8(GetParam().anchor));
}

INSTANTIATE_TEST_SUITE_P(Cases, HeadingAnchor,
    testing::Values(AnchorCase{"Where settings and data live", "where-settings-and-data-live"},
        AnchorCase{"Menu commands, mail queue and Postrun", "menu-commands-mail-queue-and-postrun"},
        AnchorCase{"`make test` runs", "make-test-runs"}, AnchorCase{"C++20 / Qt 6", "c20--qt-6"},
        AnchorCase{"snake_case and hy-phen", "snake_case-and-hy-phen"},
        AnchorCase{"Über die Straße", "über-die-straße"},
        AnchorCase{"See [tools](tools.md) first", "see-tools-first"}));

// The line inside the fence is no heading, "#not a heading" lacks the space after the hashes, and
// the indented heading with closing hashes counts. Repeats are numbered whatever their level, so
// the level-3 and the second level-2 Forwarding become -1 and -2.
TEST(HeadingAnchors, RepeatsAreNumberedAndCodeBlocksHoldNoHeadings)
{
    const QString page = u"# Guide\n"
                         "## Forwarding\n"
                         "text\n"
                         "```sh\n"
                         "# a comment in a shell example\n"
                         "```\n"
                         "### Forwarding\n"
                         "  ## Closing hashes ##\n"
                         "#not a heading\n"
                         "## Forwarding\n"_s;
    EXPECT_EQ(DocLinks::headingAnchors(page),
        QStringList(
            {u"guide"_s, u"forwarding"_s, u"forwarding-1"_s, u"closing-hashes"_s, u"forwarding-2"_s}));
}

// Expected in page order: a link whose text spans a line break, an image with its title dropped,
// and a reference definition all count. The autolink in angle brackets is not returned, nor is
// anything in single or double backtick spans or in a fenced block.
TEST(LinkTargets, LinksAndImagesOutsideCode)
{
    const QString page
        = u"See [the guide](docs/user-guide.md#alerts) and ![shot](docs/images/a.png \"title\").\n"
          "A [link across\na line](tools.md) and <https://example.com/>.\n"
          "`[not a link](x.md)` and ``[nor](y.md)`` here, nor\n"
          "```text\n"
          "[in a block](z.md)\n"
          "```\n"
          "[ref]: formats.md#settings-file\n"_s;
    EXPECT_EQ(DocLinks::linkTargets(page),
        QStringList({u"docs/user-guide.md#alerts"_s, u"docs/images/a.png"_s, u"tools.md"_s,
            u"formats.md#settings-file"_s}));
}

// Creates the parent folders first. A failed ASSERT here returns only from this helper, so the
// calling test carries on.
void write(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Every kind of link that can break, once whole and once broken.
TEST(BrokenLinks, NamesEachLinkThatLeadsNowhereAndWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // b.md has the anchors b and two-words only; its fenced comment line gives no anchor, which is
    // why #only-a-comment is reported.
    write(root + u"/docs/b.md"_s, u"# B\n## Two words\n```sh\n# only a comment\n```\n"_s);
    write(root + u"/docs/images/shot.png"_s, u"png"_s);
    write(root + u"/notes.txt"_s, u"text"_s);
    // The web, mailto and folder links draw no report. The anchor into notes.txt is refused
    // because anchors resolve only into Markdown pages, and the empty target gets its own report.
    write(root + u"/README.md"_s,
        u"# Top\n"
        "[ok](docs/b.md) [ok](docs/b.md#two-words) [ok](#top) ![ok](docs/images/shot.png)\n"
        "[web](https://example.com/none.md) [mail](mailto:a@example.com) [dir](docs/)\n"
        "[gone](docs/c.md) [gone](docs/b.md#three-words) [gone](#bottom) [gone](docs/b.md#only-a-comment)\n"
        "![gone](docs/images/missing.png) [gone](notes.txt#l1) [gone]()\n"_s);
    // Targets resolve from the page's own folder: ../README.md#top is found, while README.md seen
    // from docs/ names a file that does not exist.
    write(root + u"/docs/a.md"_s, u"Back to [the top](../README.md#top), [not](README.md)\n"_s);

    int checked = 0;
    // Each report reads "page: target: reason", in the order of the pages and then of their links;
    // the unreadable none.md gives one report with no target.
    const QStringList broken = DocLinks::brokenLinks(
        {root + u"/README.md"_s, root + u"/docs/a.md"_s, root + u"/docs/none.md"_s}, &checked);
    EXPECT_EQ(broken,
        QStringList({u"README.md: docs/c.md: no such file"_s,
            u"README.md: docs/b.md#three-words: no such heading"_s, u"README.md: #bottom: no such heading"_s,
            u"README.md: docs/b.md#only-a-comment: no such heading"_s,
            u"README.md: docs/images/missing.png: no such file"_s,
            u"README.md: notes.txt#l1: an anchor into what is not a Markdown page"_s,
            u"README.md: : empty link"_s, u"a.md: README.md: no such file"_s, u"none.md: cannot be read"_s}));
    // 14 of the 16 links in the two readable pages are counted as checked.
    EXPECT_EQ(checked, 14);
}

// The README comes first, then the plain files in docs/ that match *.md, sorted by name.
QStringList documentationPages()
{
    QStringList pages{QStringLiteral(RINGVALE_SOURCE_DIR "/README.md")};
    const QDir docs(QStringLiteral(RINGVALE_SOURCE_DIR "/docs"));
    for (const QString& name : docs.entryList({u"*.md"_s}, QDir::Files, QDir::Name))
        pages << docs.filePath(name);
    return pages;
}

TEST(DocLinks, NoLinkOfTheReadmeOrDocsIsBroken)
{
    const QStringList pages = documentationPages();
    // More than one page is needed, so an empty docs folder fails here rather than passing
    // silently.
    ASSERT_GT(pages.size(), 1) << "no pages in docs/";
    int checked = 0;
    EXPECT_EQ(DocLinks::brokenLinks(pages, &checked), QStringList());
    // At least as many links must have been checked as there are pages.
    EXPECT_GE(checked, pages.size());
}

// A page nobody links to is a page nobody finds.
TEST(DocLinks, TheReadmeLinksEveryPageOfDocs)
{
    QFile readme(QStringLiteral(RINGVALE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QStringList linked;
    // Anchors are cut off, so docs/x.md#y counts as a link to docs/x.md.
    for (const QString& target : DocLinks::linkTargets(QString::fromUtf8(readme.readAll())))
        linked << target.section(u'#', 0, 0);
    // mid(1) skips the README itself. The target must be exactly "docs/" plus the file name, so a
    // spelling such as ./docs/x.md would not match.
    for (const QString& page : documentationPages().mid(1))
        EXPECT_TRUE(linked.contains(u"docs/"_s + QFileInfo(page).fileName())) << page.toStdString();
}

// The README is the front page: under 200 lines, the rest in docs/; it
// always says the two commands a newcomer starts with.
TEST(Readme, StaysUnder200LinesAndKeepsTheTwoCommands)
{
    QFile readme(QStringLiteral(RINGVALE_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    // Newline characters are counted, so a page of 200 lines, each ending in a newline, fails.
    EXPECT_LT(text.count(u'\n'), 200);
    // The leading newline and trailing space mean each command must begin a line and be followed
    // by a space.
    for (const QString& command : {u"\nmake run "_s, u"\nmake test "_s})
        EXPECT_TRUE(text.contains(command)) << command.toStdString();
}

} // namespace
