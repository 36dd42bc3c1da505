/*
 * Checks, one row at a time, which recording paths the web server answers once parts of the call
 * log have been moved elsewhere or replaced by links. Each row gets a fresh test environment, a
 * temporary folder standing for another disk, a settings file and an outside wave that both hold
 * the fixture's secret. The row's arrange step then shapes the folders before a server starts on
 * them. Paths in served must return the recording with 200 and audio/wav; paths in refused must
 * return 404 with no trace of the secret.
 */
#include "tests/service/web/WebFixture.h"
#include "tests/service/web/WebTestSupport.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The places a row arranges its links between.
struct Places {
    QString home; // the program folder
    QString elsewhere; // another disk
    QString store; // the settings store's file
};

// The folder or file moved to to, and a link left in its place, as a person
// moves a part of the call log to another disk.
void moveAway(const Places& places, const QString& relative, const QString& to)
{
    const QString from = places.home + u'/' + relative;
    // QDir::rename creates no folders, so the target's parent is made first; for p.elsewhere +
    // "/a/Data" that is the folder a.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath())) << to.toStdString();
    ASSERT_TRUE(QDir().rename(from, to)) << relative.toStdString();
    // On Unix QFile::link makes a symbolic link, here at the old place pointing to the new one, so
    // paths through the old name still resolve.
    ASSERT_TRUE(QFile::link(to, from)) << relative.toStdString();
}

// Unlike moveAway, the link's target need not exist or lie inside the program folder, so rows can
// point a log entry anywhere.
void linkTo(const Places& places, const QString& relative, const QString& target)
{
    const QString path = places.home + u'/' + relative;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // QFile::link fails when the path already exists, so any file there is removed first; the
    // result is ignored because often nothing is there.
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path)) << relative.toStdString();
}

void writeAt(const QString& path, const QByteArray& bytes)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The file on disk is Data/Log/.../UNKNOWN_...wav; this request spells it in lower case, so every
// row that serves it also relies on paths matching without regard to case.
const QByteArray kRecording = "/messages/data/log/2026/12/10/UNKNOWN_5550100_12-10-2026_10-30-05.wav";

// One rule for links: the folders of the call log (Data, Log, a year, month
// or day) lead wherever the person moved them, as the call store follows
// them, while nothing but a recording below the log is ever served.
TEST(WebRecordingLinksTest, RecordingsAreServedWhereverTheirFoldersWereMovedAndNothingElse)
{
    struct Row {
        const char* what;
        std::function<void(const Places&)> arrange;
        std::vector<QByteArray> served; // each with the recording's bytes
        std::vector<QByteArray> refused; // each as a missing file
    };
    const QString day = QStringLiteral("Data/Log/2026/12/10");
    const Row rows[] = {
        {"nothing moved", [](const Places&) {}, {kRecording}, {}},
        {"Data on another disk", [](const Places& p) { moveAway(p, u"Data"_s, p.elsewhere + u"/Data"); },
            {kRecording, "/messages/DATA/LOG/2026/12/10/unknown_5550100_12-10-2026_10-30-05.WAV"}, {}},
        {"the log on another disk",
            [](const Places& p) { moveAway(p, u"Data/Log"_s, p.elsewhere + u"/Log"); }, {kRecording}, {}},
        {"a year moved away",
            [](const Places& p) { moveAway(p, u"Data/Log/2026"_s, p.elsewhere + u"/2026"); }, {kRecording},
            {}},
        {"a month moved away",
            [](const Places& p) { moveAway(p, u"Data/Log/2026/12"_s, p.elsewhere + u"/12"); }, {kRecording},
            {}},
        {"a day moved away", [day](const Places& p) { moveAway(p, day, p.elsewhere + u"/10"); }, {kRecording},
            {}},
        {"Data, a year and a day each on a disk of its own",
            [day](const Places& p) {
                // Each move goes through the links left by the ones before: after Data moves,
                // Data/Log/2026 resolves inside elsewhere/a, and the year then moves on to
                // elsewhere/b, leaving a chain of three links.
                moveAway(p, u"Data"_s, p.elsewhere + u"/a/Data");
                moveAway(p, u"Data/Log/2026"_s, p.elsewhere + u"/b/2026");
                moveAway(p, day, p.elsewhere + u"/c/10");
            },
            {kRecording}, {}},
        {"a recording linked to one in another day of the log",
            [day](const Places& p) {
                // The recording itself becomes a link to kept.wav in day 09; it is still served
                // because the target stays inside the log.
                moveAway(p, day + u"/UNKNOWN_5550100_12-10-2026_10-30-05.wav",
                    p.home + u"/Data/Log/2026/12/09/kept.wav");
            },
            {kRecording}, {}},
        {"a recording linked to one beside it in its moved day",
            [day](const Places& p) {
                moveAway(p, day, p.elsewhere + u"/10");
                moveAway(p, day + u"/UNKNOWN_5550100_12-10-2026_10-30-05.wav", p.elsewhere + u"/10/kept.wav");
            },
            {kRecording}, {}},

        {"a recording linked to a wave outside the log",
            [day](const Places& p) {
                // outside.wav begins with "RIFF" like a real wave, so this row refuses the link
                // because of where it leads, not because of what it holds.
                linkTo(p, day + u"/UNKNOWN_5550100_12-10-2026_10-30-05.wav", p.elsewhere + u"/outside.wav");
            },
            {}, {kRecording}},
        {"a recording linked to the settings store",
            [day](const Places& p) {
                linkTo(p, day + u"/UNKNOWN_5550100_12-10-2026_10-30-05.wav", p.store);
                linkTo(p, day + u"/store.wav", p.store);
            },
            {}, {kRecording, "/messages/data/log/2026/12/10/store.wav"}},
        {"a day linked to the settings store's folder",
            [](const Places& p) { linkTo(p, u"Data/Log/2026/12/11"_s, QFileInfo(p.store).absolutePath()); },
            {}, {"/messages/data/log/2026/12/11/store.ini"}},
        {"a day and a year linked to /etc and to /",
            [](const Places& p) {
                linkTo(p, u"Data/Log/2026/12/12"_s, u"/etc"_s);
                linkTo(p, u"Data/Log/2027"_s, u"/"_s);
            },
            {},
            {"/messages/data/log/2026/12/12/passwd", "/messages/data/log/2026/12/12/hostname",
                "/messages/data/log/2027/etc/passwd", "/messages/data/log/2027/etc/12/passwd"}},
        {"leaving a moved year by its parent",
            [](const Places& p) { moveAway(p, u"Data/Log/2026"_s, p.elsewhere + u"/2026"); }, {kRecording},
            {"/messages/data/log/2026/../../../Secret.txt",
                "/messages/data/log/2026/12/10/../../../../Secret.txt",
                "/messages/data/log/2026/12/../../../../outside.wav"}},
        {"what is no recording in a day folder",
            [day](const Places& p) {
                ASSERT_TRUE(QDir().mkpath(p.home + u'/' + day + u"/folder.wav"));
                // The target "gone" is never created, so day 13 is a dangling link.
                linkTo(p, u"Data/Log/2026/12/13"_s, p.elsewhere + u"/gone");
                linkTo(p, day + u"/notes.wav", p.home + u"/Secret.txt");
            },
            {kRecording},
            {"/messages/data/log/2026/12/10/data", "/messages/data/log/2026/12/10/folder.wav",
                "/messages/data/log/2026/12/13/x.wav", "/messages/data/log/2026/12/10/notes.wav",
                "/messages/data/log/2026/12/10", "/messages/data/log/2026/12/10/extra/x.wav",
                "/messages/data/log/26/12/10/x.wav"}},
    };
    // Each row builds its own environment and server so that links from one row never reach the
    // next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const TestEnvironment env;
        WebFixture::install();
        QTemporaryDir elsewhere;
        ASSERT_TRUE(elsewhere.isValid());
        const Places places{env.programFolder(), elsewhere.path(), env.registryFolder() + u"/store.ini"};
        writeAt(places.store, "[Secret]\nPassword=" + WebFixture::kSecret + '\n');
        writeAt(places.elsewhere + u"/outside.wav", "RIFF" + WebFixture::kSecret);
        // An ASSERT inside a helper only returns from that helper; this stops the row as soon as
        // its arrangement fails.
        ASSERT_NO_FATAL_FAILURE(row.arrange(places));

        // The server starts only after the arrangement, so it sees the folders as the row left
        // them.
        ServerThread server(openWebSettings());
        for (const QByteArray& path : row.served) {
            const Answer answer = splitAnswer(exchange(server.port(), get(path.constData())));
            EXPECT_EQ(answer.statusLine, "HTTP/1.0 200 OK") << path.constData();
            EXPECT_EQ(answer.header("Content-Type"), "audio/wav") << path.constData();
            EXPECT_TRUE(answer.body == WebFixture::recordingBytes()) << path.constData();
        }
        for (const QByteArray& path : row.refused) {
            const QByteArray answer = exchange(server.port(), get(path.constData()));
            EXPECT_TRUE(answer.startsWith("HTTP/1.0 404 Not Found")) << path.constData();
            // A 404 is not enough: the body is also checked so that nothing from the store or the
            // outside wave slips into a refusal.
            EXPECT_FALSE(answer.contains(WebFixture::kSecret)) << path.constData();
        }
    }
}

} // namespace
