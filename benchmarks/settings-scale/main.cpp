// Wall time of the real ringvale-reg reading and writing a settings store
// that grows: one key holding N values, and N keys of one value each, for
// each N asked for (default 5,000, 20,000, 40,000 and 100,000).
//   bench-settings-scale [--rounds R] [--timeout S] [--against PROGRAM] [N...]
// Each figure is the median of R rounds (3): `get` of the last value,
// `set` of a new value into the last key (the store is laid out afresh
// before each), and `list` of the last key. A command still running after S
// seconds (60) is killed and shown as "> S s". The first line is the same
// commands on a store of 10 values: what starting the program costs.
// --against PROGRAM: another build's ringvale-reg takes turns with this
// one, round by round, and its figure follows in brackets.
#include "benchmarks/support/Median.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kProduct = u"SOFTWARE\\Brask\\Ringvale 1.1"_s;

enum class Shape { OneKey, ManyKeys };

struct Store {
    QByteArray text;
    QString lastKey; // as ringvale-reg takes it
    QString lastName;
};

Store layOut(Shape shape, int n)
{
    Store store;
    store.text = "[" + kProduct.toUtf8() + "]\n";
    if (shape == Shape::OneKey) {
        store.text += "[" + kProduct.toUtf8() + "\\Big]\n";
        for (int v = 0; v < n; ++v)
            store.text += "txtValue" + QByteArray::number(v) + "=sz:value " + QByteArray::number(v) + "\n";
        store.lastKey = u"HKLM\\"_s + kProduct + u"\\Big"_s;
        store.lastName = u"txtValue%1"_s.arg(n - 1);
    } else {
        for (int k = 0; k < n; ++k) {
            store.text += "[" + kProduct.toUtf8() + "\\Key" + QByteArray::number(k) + "]\n";
            store.text += "txtValue=sz:value " + QByteArray::number(k) + "\n";
        }
        store.lastKey = u"HKLM\\"_s + kProduct + u"\\Key%1"_s.arg(n - 1);
        store.lastName = u"txtValue"_s;
    }
    return store;
}

// Seconds, or nothing when it ran past the timeout or failed.
std::optional<double> timeCommand(
    const QString& program, const QString& folder, const QStringList& args, int timeoutS)
{
    QProcess tool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"RINGVALE_REGISTRY"_s, folder);
    tool.setProcessEnvironment(env);
    tool.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    tool.start(program, args);
    if (!tool.waitForFinished(timeoutS * 1000)) {
        tool.kill();
        tool.waitForFinished();
        return std::nullopt;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "ringvale-reg %s: %s\n", args.join(u' ').toLocal8Bit().constData(),
            tool.readAllStandardError().constData());
        return std::nullopt;
    }
    return seconds;
}

QString figure(const std::vector<double>& seconds, bool timedOut, int timeoutS)
{
    if (timedOut)
        return u"> %1 s"_s.arg(timeoutS);
    if (seconds.empty())
        return u"failed"_s;
    return u"%1 s"_s.arg(BenchFigures::median(seconds), 0, 'f', 3);
}

bool writeStore(const QString& folder, const QByteArray& text)
{
    QFile file(folder + u"/HKEY_LOCAL_MACHINE.ini"_s);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

struct Figures {
    std::vector<double> seconds;
    bool timedOut = false;
};

void measure(const char* shapeName, Shape shape, int n, int rounds, int timeoutS, const QString& against)
{
    const Store store = layOut(shape, n);
    QTemporaryDir folder;
    const struct {
        const char* name;
        QStringList args;
    } commands[] = {
        {"get", {u"get"_s, store.lastKey, store.lastName}},
        {"set", {u"set"_s, store.lastKey, u"txtNew"_s, u"new value"_s}},
        {"list", {u"list"_s, store.lastKey}},
    };
    QStringList programs{QStringLiteral(RINGVALE_BIN_DIR "/ringvale-reg")};
    if (!against.isEmpty())
        programs << against;
    std::printf("%-10s %7d  %9lld bytes", shapeName, n, static_cast<long long>(store.text.size()));
    for (const auto& command : commands) {
        std::vector<Figures> figures(size_t(programs.size()));
        for (int r = 0; r < rounds; ++r) {
            for (qsizetype p = 0; p < programs.size(); ++p) {
                Figures& of = figures[size_t(p)];
                if (of.timedOut)
                    continue;
                if (!writeStore(folder.path(), store.text)) {
                    std::fprintf(stderr, "cannot write the store\n");
                    return;
                }
                const std::optional<double> took
                    = timeCommand(programs[p], folder.path(), command.args, timeoutS);
                if (took)
                    of.seconds.push_back(*took);
                else
                    of.timedOut = true;
            }
        }
        QString said = figure(figures[0].seconds, figures[0].timedOut, timeoutS);
        if (figures.size() > 1)
            said += u" ("_s + figure(figures[1].seconds, figures[1].timedOut, timeoutS) + u')';
        std::printf("  %s %-10s", command.name, said.toUtf8().constData());
        std::fflush(stdout);
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    int timeoutS = 60;
    QString against;
    std::vector<int> sizes;
    const QStringList args = app.arguments().mid(1);
    for (qsizetype i = 0; i < args.size(); ++i) {
        bool ok = true;
        if (args[i] == u"--rounds")
            rounds = args.value(++i).toInt(&ok);
        else if (args[i] == u"--timeout")
            timeoutS = args.value(++i).toInt(&ok);
        else if (args[i] == u"--against")
            against = args.value(++i);
        else
            sizes.push_back(args[i].toInt(&ok));
        if (!ok || rounds < 1 || timeoutS < 1 || (!sizes.empty() && sizes.back() < 1)) {
            std::fprintf(stderr,
                "usage: bench-settings-scale [--rounds R] [--timeout S] [--against PROGRAM] [N...]\n");
            return 2;
        }
    }
    if (sizes.empty())
        sizes = {5000, 20000, 40000, 100000};
    std::printf("shape            N      store      ringvale-reg: median wall time of %d rounds\n", rounds);
    measure("one key", Shape::OneKey, 10, rounds, timeoutS, against);
    for (const int n : sizes)
        measure("one key", Shape::OneKey, n, rounds, timeoutS, against);
    for (const int n : sizes)
        measure("many keys", Shape::ManyKeys, n, rounds, timeoutS, against);
    return 0;
}
