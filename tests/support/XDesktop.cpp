/*
 * Starts openbox and, when asked, trayer on the run's X server under a temporary home, and reads
 * what the server shows by running xwininfo and xprop. start checks that every tool is on the path
 * before it launches anything, then waits for each program's sign that it is up, in turn: the
 * window manager's check property on the root window, then the trayer panel in the window tree.
 * Every query goes through run, which gives an empty string on a timeout or a nonzero exit, so a
 * failed query reads as nothing found.
 */
#include "tests/support/XDesktop.h"

#include "tests/support/WaitUntil.h"

#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

// An empty result stands both for a failed tool and for one that printed nothing; the callers
// treat either as not found.
QString run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(testTimeout(5000)) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

// Waiting after the kill means the program has ended before the destructor goes on to the next
// one.
void end(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}

} // namespace

XDesktop::~XDesktop()
{
    end(m_tray);
    end(m_windowManager);
}

QString XDesktop::start(bool withTray)
{
    QStringList tools{u"openbox"_s, u"xprop"_s, u"xwininfo"_s};
    if (withTray)
        tools << u"trayer"_s;
    // Every tool is looked for before anything is started, so a missing one ends start with its
    // name and leaves no program half started.
    for (const QString& tool : tools)
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool + u" is missing (scripts/bootstrap installs it)"_s;
    if (!m_home.isValid())
        return u"no folder for the desktop's home: "_s + m_home.errorString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, m_home.path());
    // Set besides HOME because the inherited environment may name cache and config folders of its
    // own, and those would win over the temporary home.
    environment.insert(u"XDG_CACHE_HOME"_s, m_home.path() + u"/.cache"_s);
    environment.insert(u"XDG_CONFIG_HOME"_s, m_home.path() + u"/.config"_s);
    m_windowManager.setProcessEnvironment(environment);
    m_tray.setProcessEnvironment(environment);
    m_windowManager.start(u"openbox"_s, {u"--sm-disable"_s});
    // The window manager puts this property on the root window once it manages the screen; until
    // then rootWindowIds finds no id. The 15000 bound becomes 60000 ms in a plain build and 240000
    // ms under AddressSanitizer.
    if (!waitUntil([] { return !rootWindowIds(u"_NET_SUPPORTING_WM_CHECK"_s).isEmpty(); }, 15000))
        return u"the window manager did not start: "_s
            + QString::fromLocal8Bit(m_windowManager.readAllStandardError());
    if (!withTray)
        return {};
    m_tray.start(u"trayer"_s,
        {u"--edge"_s, u"bottom"_s, u"--align"_s, u"right"_s, u"--widthtype"_s, u"request"_s,
            u"--heighttype"_s, u"pixel"_s, u"--height"_s, u"24"_s});
    // Its panel is up once it has set up (a window manager that came up a
    // moment before may leave it unmanaged: the tray works all the same).
    const auto panelUp = [] {
        // xwininfo writes each window's resource name and class in brackets, so trayer's panel
        // shows as ("panel" "trayer").
        return run(u"xwininfo"_s, {u"-root"_s, u"-tree"_s}).contains(u"(\"panel\" \"trayer\")"_s);
    };
    if (!waitUntil(panelUp, 15000))
        return u"the tray host did not start (%1): %2"_s.arg(
            m_tray.state() == QProcess::NotRunning ? u"ended"_s : u"running"_s,
            QString::fromLocal8Bit(m_tray.readAllStandardError()));
    return {};
}

// For the example line the captures are 0x600110, Name, 147, 72, 1130 and 713, giving QRect(1130,
// 713, 147, 72): the first offset pair after the size is skipped and the last pair, the screen
// position, is used. A window listed as "(has no name)" gets an empty name; header lines do not
// match and are skipped.
QList<XDesktop::Window> XDesktop::windows()
{
    // "     0x600110 "Name": ("res" "Class")  147x72+1130+713  +1130+713"
    static const QRegularExpression line(
        uR"re(^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \(.*\)\s+(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+?(-?\d+)\+?(-?\d+)\s*$)re"_s);
    QList<Window> found;
    for (const QString& text : run(u"xwininfo"_s, {u"-root"_s, u"-tree"_s}).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        found.append({match.captured(1), match.captured(2),
            QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                match.captured(4).toInt())});
    }
    return found;
}

bool XDesktop::viewable(const QString& id)
{
    // Also false when xwininfo fails, as for an id the server no longer knows.
    return run(u"xwininfo"_s, {u"-id"_s, id}).contains(u"Map State: IsViewable"_s);
}

QString XDesktop::xprop(const QStringList& arguments)
{
    return run(u"xprop"_s, arguments);
}

QStringList XDesktop::rootWindowIds(const QString& property)
{
    const QString text = xprop({u"-root"_s, property});
    QStringList ids;
    // Every hex number in the output is taken, so "# 0x1, 0x2" gives both ids; an absent property
    // or a failed xprop gives none.
    for (const QRegularExpressionMatch& match : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(text))
        ids << match.captured();
    return ids;
}
