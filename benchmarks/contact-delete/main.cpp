// Times deleting one contact of many (the contact file rewritten whole, kept
// ranges copied in the kernel, synced and renamed into place) beside
// `dd bs=1M conv=fsync` writing a file of the same size into the same folder
// (one block of the whole size is several times slower here), taking turns in
// one run; the contact is added back, untimed, after each delete.
//   bench-contact-delete [--contacts N] [--rounds N]      (default 10000, 21 rounds)
// Works in a throw-away program folder below TMPDIR (or /tmp): put that on
// the disk to be measured.
#include "benchmarks/support/Median.h"
#include "common/ContactFile.h"
#include "common/ContactRecord.h"
#include "desktop/foundation/ContactStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

ContactRecord contact(int i)
{
    ContactRecord record;
    record.ContactName = QStringLiteral("Contact %1").arg(i);
    record.CallerName = QStringLiteral("CALLER %1").arg(i);
    record.CallerNumber = QStringLiteral("555%1").arg(i, 7, 10, QLatin1Char('0'));
    record.PictureFile = i % 10 == 0 ? QStringLiteral("face%1.jpg").arg(i) : QString();
    record.CallHandling = QStringLiteral("1");
    record.EmergencyMark = QStringLiteral("0");
    record.EventsMode = QStringLiteral("1");
    record.ActionsMode = QStringLiteral("1");
    return record;
}

} // namespace

using BenchFigures::median;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    int count = 10000;
    int rounds = 21;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const int value = args[i + 1].toInt();
        if (value < 1)
            continue;
        if (args[i] == u"--contacts")
            count = value;
        else if (args[i] == u"--rounds")
            rounds = value;
    }
    QTemporaryDir home;
    qputenv("RINGVALE_HOME", home.path().toUtf8());
    const QString path = ContactFile::path();
    QDir().mkpath(QFileInfo(path).absolutePath());
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        for (int i = 1; i <= count; ++i)
            file.write(contact(i).toBytes());
    }
    const qint64 bytes = QFileInfo(path).size();
    const QString ddTarget = QFileInfo(path).absolutePath() + QStringLiteral("/dd-reference");
    std::vector<double> deletes;
    std::vector<double> dds;
    for (int r = 0; r <= rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        if (!DeleteContactRecord(count / 2)) {
            std::fprintf(stderr, "the delete failed\n");
            return 1;
        }
        const double deleteMs = timer.nsecsElapsed() / 1e6;
        if (AddContactRecord(contact(count + r + 1)) < 0) {
            std::fprintf(stderr, "adding the contact back failed\n");
            return 1;
        }

        QProcess dd;
        dd.setStandardErrorFile(QProcess::nullDevice());
        timer.start();
        dd.start(QStringLiteral("dd"),
            {QStringLiteral("if=/dev/zero"), QStringLiteral("of=") + ddTarget, QStringLiteral("bs=1M"),
                QStringLiteral("iflag=count_bytes"), QStringLiteral("count=%1").arg(bytes),
                QStringLiteral("conv=fsync")});
        dd.waitForFinished(-1);
        const double ddMs = timer.nsecsElapsed() / 1e6;
        QFile::remove(ddTarget);
        if (r == 0)
            continue; // the warm-up
        deletes.push_back(deleteMs);
        dds.push_back(ddMs);
    }
    std::printf("%d contacts, %lld bytes, %d rounds\n", count, static_cast<long long>(bytes), rounds);
    std::printf("DeleteContactRecord     median %7.1f ms  best %7.1f  worst %7.1f\n", median(deletes),
        *std::min_element(deletes.begin(), deletes.end()), *std::max_element(deletes.begin(), deletes.end()));
    std::printf("dd conv=fsync, same size median %7.1f ms  best %7.1f  worst %7.1f\n", median(dds),
        *std::min_element(dds.begin(), dds.end()), *std::max_element(dds.begin(), dds.end()));
    std::printf("delete / dd: %.2f (slower above 1)\n", median(deletes) / median(dds));
    return 0;
}
