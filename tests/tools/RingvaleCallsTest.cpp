/*
 * Runs the ringvale-calls program as a process of its own against a day of stored calls written in
 * SetUp, and checks what it prints, its exit codes, the libraries it links and the bytes it leaves
 * in the day file. Each test has its own TestEnvironment, whose process environment is handed to
 * the child, so the tool reads the files the helpers wrote. Helpers such as writeDay, dayBytes and
 * lastLines read and write those same files directly, which lets a test compare the tool's work
 * byte for byte.
 */
#include "common/CallStore.h"
#include "common/DataPaths.h"
#include "common/FixedRecord.h"
#include "tests/support/CallDays.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolRun.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A day of four calls: read, unread, an unread voice message with the
// emergency mark, and a recorded dialled call with a two-line note.
class RingvaleCallsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CallRecord unread = storedCall(u"Bob"_s, u"5552222"_s, u"10:02:00"_s);
        unread.ReadMark = u" "_s;
        CallRecord voice = storedCall(u"Carol"_s, u"5553333"_s, u"10:03:00"_s);
        voice.CallType = u"2"_s;
        voice.ReadMark = u" "_s;
        voice.EmergencyMark = u"1"_s;
        CallRecord recorded = storedCall(u"UNKNOWN"_s, u"5554444"_s, u"10:04:00"_s);
        recorded.CallType = u"4"_s;
        recorded.Description = u"Outgoing call"_s;
        recorded.Notes = u"call back\r\nafter six"_s.leftJustified(256, u' ');
        writeDay(kDay, {storedCall(u"Ann"_s, u"5551111"_s, u"10:01:00"_s), unread, voice, recorded});
        // The last list gets one line per call, numbered 4 down to 1.
        writeLast({u"4:"_s + kDay, u"3:"_s + kDay, u"2:"_s + kDay, u"1:"_s + kDay});
    }

    // A run that outlives its bound is killed; a killed or crashed run gives -1 as its exit code,
    // so it never passes for a status the tool chose.
    ToolRun calls(const QStringList& args)
    {
        QProcess process;
        process.setProcessEnvironment(env.processEnvironment());
        process.start(TestEnvironment::binary(u"ringvale-calls"_s), args);
        if (!process.waitForFinished(testTimeout(20000)))
            process.kill();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
    }

    // A record that cannot be read fails the test without ending it, and a default record comes
    // back.
    CallRecord stored(qint32 n)
    {
        CallRecord record;
        EXPECT_TRUE(ReadCallRecord(record, kDay, n));
        return record;
    }

    TestEnvironment env;
};

TEST_F(RingvaleCallsTest, RowsPrintsTheDayAsTheMainListHoldsIt)
{
    const ToolRun run = calls({u"rows"_s, kDay});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    // Four lines for four calls: the note's CR LF must not split the fourth row.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    const QString date = u"Thursday, December 10, 2026"_s;
    EXPECT_EQ(lines[0],
        u"1\tAnn - 5551111\t"_s + date + u" 10:01:00\tIncoming call\t"_s + kDay + u"\tnormal\t-,-,-\t1"_s);
    // Only the tails are compared: the unread call shows bold where the read one shows normal.
    EXPECT_TRUE(lines[1].endsWith(u"\tbold\t-,-,-\t1"_s)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(u"\tbold\t4,-,7\t1"_s)) << lines[2].toStdString();
    const QStringList noted = lines[3].split(u'\t');
    ASSERT_EQ(noted.size(), 8);
    EXPECT_EQ(noted[3], u"Outgoing call"_s);
    EXPECT_EQ(noted[6], u"-,-,10"_s);
    EXPECT_EQ(noted[7], u"3"_s) << "the row's line and a two-line note below it";
}

TEST_F(RingvaleCallsTest, RowsRefusesTheScreenshotOptionAsAUsageError)
{
    QTemporaryDir shots;
    const QString png = shots.filePath(u"day.png"_s);
    const ToolRun run = calls({u"rows"_s, kDay, u"--screenshot"_s, png});
    // Exit status 2 is a usage error; nothing goes to standard output and no image file is made.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith(u"ringvale-calls: rows takes no --screenshot"_s)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(png));
}

// The tool must run where no display library is installed.
TEST_F(RingvaleCallsTest, BinaryNeedsNeitherQtWidgetsNorQtGui)
{
    QProcess ldd;
    ldd.start(u"ldd"_s, {TestEnvironment::binary(u"ringvale-calls"_s)});
    ASSERT_TRUE(ldd.waitForFinished(testTimeout(20000)));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    // Checked first so that an empty or failed ldd listing cannot make the two checks below pass.
    ASSERT_TRUE(libraries.contains(u"libQt6Core"_s)) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(u"libQt6Widgets"_s)) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(u"libQt6Gui"_s)) << libraries.toStdString();
}

TEST_F(RingvaleCallsTest, EachCommandWritesTheDayFileAsTheDesktopDoes)
{
    EXPECT_EQ(calls({u"flag"_s, kDay, u"2"_s}).exitCode, 0);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).FlagMark), u"1"_s);
    EXPECT_EQ(calls({u"unflag"_s, kDay, u"2"_s}).exitCode, 0);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).FlagMark), u"0"_s);
    EXPECT_EQ(calls({u"read"_s, kDay, u"2"_s}).exitCode, 0);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(2).ReadMark), u"1"_s);
    EXPECT_EQ(calls({u"note"_s, kDay, u"1"_s, u"ring back; tab\there"_s}).exitCode, 0);
    EXPECT_EQ(FixedRecord::trimBlanks(stored(1).Notes), u"ring back; tab\there"_s);

    // Deleting calls 4 and 2 of 4, 3, 2, 1 leaves Ann and Carol, and the two remaining last-list
    // lines are numbered 2 and 1.
    const ToolRun deleted = calls({u"delete"_s, kDay, u"4"_s, u"2"_s});
    ASSERT_EQ(deleted.exitCode, 0) << deleted.err.toStdString();
    EXPECT_EQ(dayNames(kDay), (QStringList{u"Ann"_s, u"Carol"_s}));
    EXPECT_EQ(lastLines(), (QStringList{u"2:"_s + kDay, u"1:"_s + kDay}));
}

// A day file written in a single-byte code page: a change touches only its
// own field, so the Latin-1 bytes around it survive.
TEST_F(RingvaleCallsTest, ChangesLeaveEveryOtherByteOfTheRecordAsStored)
{
    // Finds a field by its member pointer in the record layout; an unknown member gives a default
    // field.
    const auto fieldOf = [](QString CallRecord::*member) {
        for (const RecordField<CallRecord>& field : CallRecord::layout()) {
            if (field.member == member)
                return field;
        }
        return RecordField<CallRecord>{};
    };
    const RecordField<CallRecord> name = fieldOf(&CallRecord::CallerName);
    const QByteArray latin1 = QStringLiteral("Ren\u00e9e Fran\u00e7ois-Lef\u00e8vre de la Tour").toLatin1();
    CallRecord unread = storedCall(u"x"_s, u"5552222"_s, u"10:02:00"_s);
    unread.ReadMark = u" "_s;
    // A flag mark of "0" and a blank read mark make flag and read each change a byte the record
    // really holds.
    unread.FlagMark = u"0"_s;
    QByteArray record = unread.toBytes();
    // Replacing as many bytes as are put in keeps the record's length; the Latin-1 bytes go in
    // raw, not through toBytes.
    record.replace(name.offset, latin1.size(), latin1);
    const RecordField<CallRecord> notes = fieldOf(&CallRecord::Notes);
    record.replace(notes.offset, latin1.size(), latin1);
    const QString note = u"ring back"_s;

    struct Case {
        QStringList args;
        RecordField<CallRecord> field;
        QByteArray fieldBytes;
    };
    const Case cases[] = {
        {{u"flag"_s, kDay, u"1"_s}, fieldOf(&CallRecord::FlagMark), "1"},
        {{u"read"_s, kDay, u"1"_s}, fieldOf(&CallRecord::ReadMark), "1"},
        {{u"note"_s, kDay, u"1"_s, note}, notes, FixedRecord::fitField(note, notes.width)},
    };
    for (const Case& c : cases) {
        const std::string what = c.args.first().toStdString();
        // Each case starts again from the one raw record, not from the previous case's result.
        writeDay(kDay, {});
        QFile day(DataPaths::native(DataPaths::dayFile(kDay)));
        ASSERT_TRUE(day.open(QIODevice::WriteOnly));
        ASSERT_EQ(day.write(record), record.size());
        day.close();

        const ToolRun run = calls(c.args);
        ASSERT_EQ(run.exitCode, 0) << what << run.err.toStdString();
        QByteArray expected = record;
        // What the tool may change is this field alone; every other byte must equal the stored
        // record.
        expected.replace(c.field.offset, c.field.width, c.fieldBytes);
        const QByteArray after = dayBytes(kDay);
        EXPECT_EQ(after, expected) << what;
        qsizetype changed = 0;
        for (qsizetype i = 0; i < qMin(after.size(), record.size()); ++i)
            changed += after[i] != record[i] ? 1 : 0;
        // For a one-byte mark exactly one byte may differ over the common length.
        if (c.field.width == 1) {
            EXPECT_EQ(changed, 1) << what;
        }
    }
}

TEST_F(RingvaleCallsTest, NothingWrittenIsExitStatusOneAndBadArgumentsTwo)
{
    const QByteArray before = dayBytes(kDay);
    struct Case {
        QStringList args;
        int exitCode;
    };
    // Status 1 for a well-formed request that finds nothing to do (call 5 of four, a day SetUp did
    // not write, call 9); status 2 for a malformed one (call 0, an extra number, a missing number
    // or note, a day path not in the backslash form, an unknown command).
    const Case cases[] = {
        {{u"flag"_s, kDay, u"5"_s}, 1},
        {{u"read"_s, u"\\Data\\Log\\2026\\12\\11\\"_s, u"1"_s}, 1},
        {{u"note"_s, kDay, u"9"_s, u"x"_s}, 1},
        {{u"delete"_s, kDay, u"1"_s, u"9"_s}, 1}, // one unknown call: none deleted
        {{u"flag"_s, kDay, u"0"_s}, 2},
        {{u"flag"_s, kDay, u"1"_s, u"2"_s}, 2},
        {{u"delete"_s, kDay}, 2},
        {{u"note"_s, kDay, u"1"_s}, 2},
        {{u"rows"_s, u"Data/Log/2026/12/10"_s}, 2},
        {{u"wipe"_s, kDay, u"1"_s}, 2},
    };
    for (const Case& c : cases) {
        const ToolRun run = calls(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(run.err.startsWith(u"ringvale-calls: "_s)) << run.err.toStdString();
    }
    // After every case the day file and all four last-list lines stand as before, so "delete 1 9"
    // removed nothing.
    EXPECT_EQ(dayBytes(kDay), before);
    EXPECT_EQ(lastLines().size(), 4);
}

} // namespace
