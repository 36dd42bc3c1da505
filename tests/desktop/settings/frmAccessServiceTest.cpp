/*
 * Runs the real service and drives its web page through the remote access window, checking the
 * page with curl. One window turns access on without protection, and the page must answer 200 with
 * HTML. A second window turns protection on, and the page must then ask for credentials. A third
 * turns access off, and the port must refuse connections. Each window is built in its own block
 * and reads what the previous OK stored, and at the end the service is told to unload and must
 * exit with 0.
 */
#include "common/ChannelMessages.h"
#include "common/RegistryRoutines.h"
#include "desktop/foundation/ServiceClient.h"
#include "desktop/settings/frmAccess.h"
#include "tests/desktop/foundation/TestServices.h"
#include "tests/support/ServiceProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WaitUntil.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct Fetched {
    // Stays -1 when curl does not finish in time; status and body are then left empty.
    int curlExit = -1;
    QByteArray status;
    QByteArray body;
};

// curl as a browser would ask, with credentials when given.
Fetched fetch(quint16 port, const QString& credentials = QString())
{
    QProcess curl;
    // -w prints a newline and the HTTP status after the body, so the last line of the output is
    // the status.
    QStringList args{u"-s"_s, u"--max-time"_s, u"5"_s, u"-w"_s, u"\n%{http_code}"_s};
    if (!credentials.isEmpty())
        args << u"-u"_s << credentials;
    args << u"http://127.0.0.1:%1/"_s.arg(port);
    curl.start(u"curl"_s, args);
    Fetched result;
    if (!curl.waitForFinished(testTimeout(10000)))
        return result;
    result.curlExit = curl.exitCode();
    const QByteArray out = curl.readAllStandardOutput();
    // Splits at that last newline: for example "<html>...\n200" gives the body "<html>..." and the
    // status "200".
    const qsizetype cut = out.lastIndexOf('\n');
    result.body = out.left(cut);
    result.status = out.mid(cut + 1);
    return result;
}

// The real service with its web server steered by the window's OK.
TEST(frmAccessServiceTest, OkOpensProtectsAndClosesTheServicesWebPage)
{
    TestEnvironment env;
    env.installDefaults();
    ServiceClient client;
    auto svc = std::make_unique<Svc>(env, QStringList{u"-gc"_s}, std::nullopt, false);
    // Waits for the client's process channel to connect, so the OKs below reach the service.
    ASSERT_TRUE(waitUntil([&] { return client.udiProc.Channel(ChannelNumber::ProcChannel); }));

    // The service listens on a port the system picks (the test environment's
    // port file), whatever port the window stores.
    {
        TestDesktop desktop;
        frmAccess f(desktop.state.services, &client);
        f.chkAllowWWWRemoteAccess->setChecked(true);
        f.chkWWWProtect->setChecked(false);
        f.txtWWWPort->setText(u"8090"_s);
        f.cmdOK->click();
    }
    // The port now listened on: an OK that changes the settings may have
    // started the server again.
    const auto port = [&] { return env.waitForWebPort(); };
    ASSERT_NE(port(), 0);
    Fetched page;
    EXPECT_TRUE(waitUntil([&] {
        page = fetch(port());
        return page.status == "200";
    })) << page.curlExit
        << " " << page.status.constData();
    EXPECT_TRUE(page.body.contains("<html")) << page.body.left(300).constData();

    {
        TestDesktop desktop;
        frmAccess f(desktop.state.services, &client);
        f.chkWWWProtect->setChecked(true);
        f.txtWWWUserName->setText(u"ann"_s);
        // Eight characters, enough for the window to accept while protection is on.
        f.txtWWWPass->setText(u"pw7-long"_s);
        f.cmdOK->click();
    }
    EXPECT_TRUE(waitUntil([&] { return fetch(port()).status == "401"; }));
    EXPECT_EQ(fetch(port(), u"ann:pw7-long"_s).status, "200");
    EXPECT_EQ(fetch(port(), u"ann:wrong"_s).status, "401");
    // Kept so that, after access is turned off, the check tries the port that was served last.
    const quint16 last = port();

    {
        TestDesktop desktop;
        frmAccess f(desktop.state.services, &client);
        f.chkAllowWWWRemoteAccess->setChecked(false);
        f.cmdOK->click();
    }
    // 7: curl could not connect.
    EXPECT_TRUE(waitUntil([&] { return fetch(last).curlExit == 7; }));
    EXPECT_EQ(RegistryRoutines::forProduct(u"RemoteAccess\\TabInternetAccess"_s)
                  .getString(u"chkAllowWWWRemoteAccess"_s),
        u"0");

    // UNLOAD asks the service to stop, and an exit code of 0 is required.
    client.udiProc.Send(u"UNLOAD"_s);
    EXPECT_EQ(svc->waitForExit(), 0);
}

} // namespace
