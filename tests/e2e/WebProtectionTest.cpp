#include "common/RegistryRoutines.h"
#include "tests/e2e/LiveWeb.h"

#include <QFile>

#include <csignal>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kWebKey = u"RemoteAccess\\TabInternetAccess"_s;

// The real service's web page over a store whose protection switch a person
// or a damaged disk block left in some state.
class WebProtection : public LiveWeb {
protected:
    QString storeFile() const { return env.registryFolder() + u"/HKEY_LOCAL_MACHINE.ini"_s; }

    // The status of GET / from 127.0.0.1, with or without the password.
    std::string statusOf(bool withPassword) const
    {
        QByteArray request = "GET / HTTP/1.0\r\n";
        if (withPassword)
            request
                += "Authorization: Basic " + QByteArray(QByteArray("ada:") + kPassword).toBase64() + "\r\n";
        return ask(request + "\r\n").mid(9, 3).toStdString();
    }

    // The service started over the store as it is; stopped as systemd stops it.
    void startOverTheStore()
    {
        QFile::remove(env.webPortFile());
        events.clear();
        ASSERT_NO_FATAL_FAILURE(start());
        port = env.waitForWebPort();
        ASSERT_NE(port, 0) << svc->userStderr().toStdString();
    }
    void stop()
    {
        svc->signal(SIGTERM);
        EXPECT_EQ(svc->waitForExit(), 0);
        // Its last report, the line closed, comes before the next start's.
        EXPECT_TRUE(waitUntil([&] { return events.contains(u"LineStatus\r\n0\r\n1\r\nFalse"_s); }));
    }

    static constexpr char kPassword[] = "correct horse";
};

} // namespace

// Only the "0" a person stored opens the calls page (which can delete calls)
// to everyone. A switch that is missing, empty or on a line a damaged disk
// block took along asks for the password; with the password gone too, the
// page admits nobody and the service says why.
TEST_F(WebProtection, ASwitchThatCannotBeReadAsksForThePassword)
{
    enum class Switch { Zero, Missing, Empty, DamagedLine };
    const struct {
        const char* name;
        Switch state;
        const char* without; // the answer to a request without the password
        std::optional<const char*> with; // nothing: not asked
        const char* says; // what the service says of its web page
    } rows[] = {
        // A NUL where the line begins, as a bad block leaves: the line and
        // those under it (the user name and password, written after it) are
        // set aside.
        {"a NUL at the start of its line", Switch::DamagedLine, "401", std::nullopt,
            "web page closed: no password is set"},
        {"missing", Switch::Missing, "401", "200", "user name ada, password asked)"},
        {"empty", Switch::Empty, "401", "200", "user name ada, password asked)"},
        {"\"0\"", Switch::Zero, "200", "200", "no password asked)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        protect(u"ada"_s, QString::fromLatin1(kPassword));
        const RegistryRoutines web = RegistryRoutines::forProduct(kWebKey);
        switch (row.state) {
        case Switch::Zero:
            set(kWebKey, u"chkWWWProtect"_s, u"0"_s);
            break;
        case Switch::Missing:
            ASSERT_EQ(web.DeleteValue(u"chkWWWProtect"_s), 0);
            break;
        case Switch::Empty:
            set(kWebKey, u"chkWWWProtect"_s, QString());
            break;
        case Switch::DamagedLine: {
            QFile file(storeFile());
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            QByteArray bytes = file.readAll();
            const qsizetype at = bytes.indexOf("\nchkWWWProtect=");
            ASSERT_GE(at, 0);
            bytes[at + 1] = '\0';
            ASSERT_TRUE(file.seek(0));
            ASSERT_EQ(file.write(bytes), bytes.size());
            break;
        }
        }
        ASSERT_NO_FATAL_FAILURE(startOverTheStore());
        EXPECT_EQ(statusOf(false), row.without);
        if (row.with) {
            EXPECT_EQ(statusOf(true), *row.with);
        }
        ASSERT_NO_FATAL_FAILURE(stop());
        EXPECT_TRUE(svc->progress().contains(row.says)) << svc->progress().toStdString();
    }
}
