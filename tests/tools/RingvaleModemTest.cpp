/*
 * Tests the ringvale-modem tool. SetUp starts it in serve mode as a child process: it puts a
 * symlink at m_link leading to a fake modem port and reports "serving" on standard error. This
 * process then opens that link with SystemSerialPort and collects every byte the modem sends into
 * m_got. Other tests run the tool's client commands, which make the serving modem send RING,
 * caller ID or raw bytes down the port. The exit codes checked are 2 for bad arguments, 3 when no
 * modem serves, and 1 for a second serve on the same link. TearDown closes the port, stops serve
 * if it still runs, and checks that the link is gone.
 */
#include "platform/SimulatedTelephony.h"
#include "platform/SystemSerialPort.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"
#include "tests/tools/ToolRun.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// A fake modem served by the real tool, and this process as the program that
// has its port open.
class RingvaleModemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_link = m_env.runtimeBase() + u"/modem"_s;
        // Serve is told to answer AT#CID=1 with ERROR and to answer ATS0=0 with no result at all,
        // as the first test checks.
        startServe(m_serve, {u"--error"_s, u"AT#CID=1"_s, u"--silent"_s, u"ATS0=0"_s});
        // Waits for both signs before opening the port: the link exists and serve has said
        // "serving".
        ASSERT_TRUE(waitUntil(
            [&] { return QFileInfo(m_link).isSymLink() && m_serveErr.contains(u"serving"_s); }, 10000))
            << m_serveErr.toStdString();
        ASSERT_TRUE(m_port.open(m_link).ok());
        // Bytes accumulate here until received() or a test clears them.
        QObject::connect(&m_port, &SerialPort::Received, [this](const QByteArray& bytes) { m_got += bytes; });
    }

    void TearDown() override
    {
        m_port.close();
        // A test may already have stopped serve. Otherwise it is terminated and must exit with
        // code 0.
        if (m_serve.state() != QProcess::NotRunning) {
            m_serve.terminate();
            EXPECT_TRUE(m_serve.waitForFinished(testTimeout(5000)));
            EXPECT_EQ(m_serve.exitCode(), 0);
        }
        // Checked whether serve ended here or in the test.
        EXPECT_FALSE(QFileInfo(m_link).isSymLink()) << "serve removes its link when it ends";
    }

    void startServe(QProcess& process, const QStringList& extra)
    {
        process.setProcessEnvironment(m_env.processEnvironment());
        // Standard error from every serve process, including the second one started in a test, is
        // appended to the same m_serveErr.
        QObject::connect(&process, &QProcess::readyReadStandardError,
            [this, &process] { m_serveErr += QString::fromUtf8(process.readAllStandardError()); });
        process.start(TestEnvironment::binary(u"ringvale-modem"_s),
            QStringList{u"serve"_s, u"--link"_s, m_link} + extra);
        ASSERT_TRUE(process.waitForStarted(testTimeout(5000)));
    }

    // Runs the tool while this process's event loop (the port, the line) goes on.
    ToolRun run(const QStringList& args, int timeoutMs = 20000)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env.processEnvironment());
        tool.start(TestEnvironment::binary(u"ringvale-modem"_s), args);
        EXPECT_TRUE(tool.waitForStarted(testTimeout(5000)));
        EXPECT_TRUE(waitUntil([&] { return tool.state() == QProcess::NotRunning; }, timeoutMs))
            << args.join(u' ').toStdString();
        return {tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1,
            QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
    }

    // Needs an exact match, not a prefix. The buffer is cleared even on a mismatch, so stray bytes
    // do not spoil the next check.
    bool received(const QByteArray& expected)
    {
        const bool ok = waitUntil([&] { return m_got == expected; });
        m_got.clear();
        return ok;
    }

    TestEnvironment m_env;
    QString m_link;
    QProcess m_serve;
    QString m_serveErr;
    SystemSerialPort m_port;
    QByteArray m_got;
};

} // namespace

TEST_F(RingvaleModemTest, AnswersCommandsAsToldAndPrintsWhatItReceives)
{
    m_port.write("ATZ\r");
    // The command is echoed first, then the result follows: "ATZ\r" then "\r\nOK\r\n".
    EXPECT_TRUE(received("ATZ\r\r\nOK\r\n"));
    m_port.write("AT#CID=1\r");
    EXPECT_TRUE(received("AT#CID=1\r\r\nERROR\r\n"));
    m_port.write("ATS0=0\r");
    m_port.write("ATE0\r");
    // ATS0=0 gets its echo but no result. The OK that follows belongs to ATE0.
    EXPECT_TRUE(received("ATS0=0\rATE0\r\r\nOK\r\n"));
    m_port.write("AT\r");
    // ATE0 has turned echo off, so only the result comes back.
    EXPECT_TRUE(received("\r\nOK\r\n"));
    QString printed;
    // Serve prints one line per command it received: five commands, five lines.
    EXPECT_TRUE(waitUntil([&] {
        printed += QString::fromUtf8(m_serve.readAllStandardOutput());
        return printed.count(u'\n') >= 5;
    }));
    EXPECT_EQ(
        printed, u"received: ATZ\nreceived: AT#CID=1\nreceived: ATS0=0\nreceived: ATE0\nreceived: AT\n"_s);
}

TEST_F(RingvaleModemTest, ClientCommandsReachThePort)
{
    EXPECT_EQ(run({u"ring"_s}).exitCode, 0);
    EXPECT_TRUE(received("\r\nRING\r\n"));

    const ToolRun cid
        = run({u"cid"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--format"_s, u"spaced"_s});
    EXPECT_EQ(cid.exitCode, 0) << cid.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return m_got.endsWith("NMBR = 5551234\r\nNAME = Ann Lee\r\n"); }))
        << m_got.constData();
    m_got.clear();

    EXPECT_EQ(run({u"cid"_s, u"--private"_s}).exitCode, 0);
    // A private caller sends P for both the number and the name.
    EXPECT_TRUE(waitUntil([&] { return m_got.endsWith("NMBR=P\r\nNAME=P\r\n"); })) << m_got.constData();
    m_got.clear();

    // The escapes become single bytes, so \xe9 arrives as the one byte 0xE9, not as UTF-8.
    EXPECT_EQ(run({u"raw"_s, u"\\x10X\\r\\nNAME=Ren\\xe9\\r\\n"_s}).exitCode, 0);
    EXPECT_TRUE(received("\x10X\r\nNAME=Ren\xe9\r\n"));
}

TEST_F(RingvaleModemTest, RefusesBadArgumentsAndSaysWhenNoModemServes)
{
    // Among the refusals: a call with zero rings and a --number given twice.
    const QStringList usage[] = {
        {},
        {u"dial"_s},
        {u"serve"_s},
        {u"cid"_s, u"--name"_s, u"X"_s},
        {u"cid"_s, u"--number"_s, u"1"_s, u"--format"_s, u"fancy"_s},
        {u"ring"_s, u"--number"_s, u"1"_s},
        {u"raw"_s},
        {u"raw"_s, u"\\q"_s},
        {u"call"_s, u"--name"_s, u"X"_s},
        {u"call"_s, u"--number"_s, u"1"_s, u"--rings"_s, u"0"_s},
        {u"call"_s, u"--number"_s, u"1"_s, u"--number"_s, u"2"_s},
    };
    for (const QStringList& args : usage) {
        const ToolRun result = run(args);
        EXPECT_EQ(result.exitCode, 2) << args.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(u"ringvale-modem: "_s)) << result.err.toStdString();
    }

    // One fake modem per installation.
    QProcess second;
    // A second serve on the same link ends at once with exit 1.
    startServe(second, {});
    ASSERT_TRUE(second.waitForFinished(testTimeout(10000)));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(m_serveErr.contains(u"another program already serves at"_s)) << m_serveErr.toStdString();
    m_port.write("AT\r");
    // The reply still has its echo and OK, so the port is still answered by the first modem.
    EXPECT_TRUE(received("AT\r\r\nOK\r\n")) << "the first modem keeps its link";

    // No call is offered while no modem would follow it up.
    m_serve.terminate();
    ASSERT_TRUE(m_serve.waitForFinished(testTimeout(5000)));
    for (const QStringList& args : {QStringList{u"ring"_s}, QStringList{u"call"_s, u"--number"_s, u"1"_s}}) {
        const ToolRun none = run(args);
        EXPECT_EQ(none.exitCode, 3);
        EXPECT_TRUE(none.err.contains(u"no fake modem is serving"_s)) << none.err.toStdString();
    }
}

// A whole call: the modem brings the first two rings and the caller ID, the
// line device (opened as owner at the second ring, as the line engine does
// in modem mode) the rest and the hang-up.
TEST_F(RingvaleModemTest, CallRingsOnTheModemThenOnTheLine)
{
    SimulatedLines::Config config;
    // Ties the simulated line to the modem at m_link.
    config.serialPorts = {m_link};
    SimulatedLines lines(config);
    ASSERT_TRUE(lines.isServing()) << "a line with a modem is served while it is closed";
    SimulatedTelephony tapi(&lines);
    ASSERT_EQ(tapi.Initialize(), 0);
    QStringList events;
    QObject::connect(&tapi, &TelephonyControl::InComeCall, [&] { events << u"InComeCall"_s; });
    QObject::connect(
        &tapi, &TelephonyControl::Ring, [&](qint32 count) { events << u"Ring %1"_s.arg(count); });
    QObject::connect(&tapi, &TelephonyControl::Disconnected, [&] {
        events << u"Disconnected"_s;
        tapi.LineDrop();
    });
    QObject::connect(&tapi, &TelephonyControl::Idle, [&] { events << u"Idle"_s; });
    // On the second RING the port is closed and the line is opened in its place, so the modem's
    // rings stop reaching this process.
    QObject::connect(&m_port, &SerialPort::Received, [&] {
        if (m_got.count("RING") == 2 && !tapi.IsLineOpen()) {
            m_port.close();
            EXPECT_EQ(tapi.LineOpen(4, 8), 0);
        }
    });

    // With --rings 3, two rings go to the modem and the third goes to the line.
    const ToolRun call = run(
        {u"call"_s, u"--number"_s, u"5551234"_s, u"--name"_s, u"Ann Lee"_s, u"--rings"_s, u"3"_s}, 30000);
    ASSERT_EQ(call.exitCode, 0) << call.err.toStdString();
    EXPECT_EQ(
        call.out, u"line: offer\nmodem: RING\nmodem: caller ID\nmodem: RING\nline: ring\nline: hang-up\n"_s);
    // The caller ID block, starting with DATE=, comes right after the first RING.
    EXPECT_TRUE(m_got.startsWith("\r\nRING\r\n\r\nDATE=")) << m_got.constData();
    EXPECT_TRUE(m_got.endsWith("NMBR=5551234\r\nNAME=Ann Lee\r\n\r\nRING\r\n")) << m_got.constData();
    ASSERT_TRUE(waitUntil([&] { return events.contains(u"Idle"_s); }));
    // The line was opened after the modem's rings, so the third ring is its first. The drop in the
    // Disconnected handler brings it to Idle.
    EXPECT_EQ(events.join(u", "_s), u"InComeCall, Ring 1, Disconnected, Idle"_s);
}
