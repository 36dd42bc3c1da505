/*
 * Tests the wave file module: the table of telephone formats, the mu-law codec, write-read-decode
 * round trips, rejection of malformed files, a read size bound, tolerance of cut-off and padded
 * files, and how a write replaces whatever stands at the target name. Helpers build RIFF bytes by
 * hand in little-endian order, so each malformed case shows exactly which field is wrong. The
 * file-based tests write into a temporary folder that belongs to each test.
 */
#include "common/WaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds an interleaved sine of amplitude 12000 that puts the same value in every channel of a
// frame. Frame 0 is always 0.
PcmSound sine(quint32 rate, quint16 channels, int frames, double hz = 440.0)
{
    PcmSound sound;
    sound.samplesPerSec = rate;
    sound.channels = channels;
    for (int f = 0; f < frames; ++f) {
        const auto value = static_cast<qint16>(12000.0 * std::sin(2 * M_PI * hz * f / rate));
        for (int c = 0; c < channels; ++c)
            sound.samples.push_back(value);
    }
    return sound;
}

// Low byte first: 0x1234 becomes the bytes 0x34, 0x12.
QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

// Two little-endian halves with the low half first, which gives four bytes with the least
// significant byte first.
QByteArray le32(quint32 v)
{
    return le16(quint16(v & 0xFFFF)) + le16(quint16(v >> 16));
}

// The size field counts only the body. No pad byte is added for an odd size, so a test that needs
// one must add it itself.
QByteArray chunk(const QByteArray& id, const QByteArray& body)
{
    return id + le32(quint32(body.size())) + body;
}

// The RIFF size covers the four "WAVE" bytes as well as the chunks, hence the + 4.
QByteArray riff(const QByteArray& chunks)
{
    return "RIFF" + le32(quint32(chunks.size() + 4)) + "WAVE" + chunks;
}

// A 16-byte PCM format body: tag 1, mono, 8000 Hz, 16000 bytes per second (8000 × 2), block align
// 2, 16 bits.
QByteArray pcmFmt()
{
    return le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16);
}

class WaveFileTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros can only return from void
    // functions.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }
    QTemporaryDir m_dir;
};

} // namespace

// Each row gives the fields expected from TelephoneWaveFormat(record). All records are mono at
// 8000 Hz.
TEST(WaveFormats, TelephoneRecordsHoldTheTable)
{
    struct Row {
        int record;
        quint16 tag, avgBytes, blockAlign, bits, cbSize;
    };
    const Row rows[] = {
        {1, 1, 16000, 2, 16, 0},
        {2, 7, 8000, 1, 8, 0},
        {3, 34, 1067, 32, 1, 32},
        {4, 49, 1625, 65, 0, 2},
        {5, 17, 4055, 256, 4, 2},
    };
    for (const Row& row : rows) {
        const WaveFormat format = TelephoneWaveFormat(row.record);
        SCOPED_TRACE(row.record);
        EXPECT_EQ(format.wFormatTag, row.tag);
        EXPECT_EQ(format.nChannels, 1);
        EXPECT_EQ(format.nSamplesPerSec, 8000u);
        EXPECT_EQ(format.nAvgBytesPerSec, row.avgBytes);
        EXPECT_EQ(format.nBlockAlign, row.blockAlign);
        EXPECT_EQ(format.wBitsPerSample, row.bits);
        EXPECT_EQ(format.cbSize(), row.cbSize);
    }
    // extraWord reads a little-endian word from the extra bytes. For record 4 that is 0x40, 0x01,
    // which gives 0x0140 = 320, as checked against the raw bytes below.
    EXPECT_EQ(TelephoneWaveFormat(4).extraWord(0), 320);
    EXPECT_EQ(TelephoneWaveFormat(5).extraWord(0), 505);
    EXPECT_EQ(TelephoneWaveFormat(3).extraWord(0), 1);
    EXPECT_EQ(TelephoneWaveFormat(3).extraWord(1), 240);
    // cbSize 32: a reader that trusts it finds 32 bytes, zero past the given ones.
    EXPECT_EQ(TelephoneWaveFormat(3).extra.size(), 32);
    EXPECT_EQ(TelephoneWaveFormat(3).extra.mid(10), QByteArray(22, '\0'));

    // Every extra byte, as a consumer reading cbSize bytes sees them.
    const QByteArray trueSpeech = QByteArray("\x01\x00\xF0\x00\x00\xF0\x40", 7) + QByteArray(25, '\0');
    EXPECT_EQ(TelephoneWaveFormat(3).extra, trueSpeech);
    EXPECT_EQ(TelephoneWaveFormat(4).extra, QByteArray("\x40\x01", 2));
    EXPECT_EQ(TelephoneWaveFormat(5).extra, QByteArray("\xF9\x01", 2));

    // InitWaveFormats fills g_WaveFormats, indexed from 1 by record number, with the same values
    // TelephoneWaveFormat returns.
    InitWaveFormats();
    for (int record = 1; record <= TelephoneWaveFormatCount; ++record)
        EXPECT_EQ(g_WaveFormats[record], TelephoneWaveFormat(record)) << record;
    WaveFormat copy;
    // Record 1 is plain 16-bit mono PCM at 8000 Hz, so copying it must equal PcmWaveFormat(8000,
    // 1, 16).
    CopyWaveFormat(g_WaveFormats[1], copy);
    EXPECT_EQ(copy, PcmWaveFormat(8000, 1, 16));
}

TEST(WaveCodec, MuLawKeepsSamplesWithinItsStep)
{
    EXPECT_EQ(WaveCodec::muLawEncode(0), 0xFF);
    EXPECT_EQ(WaveCodec::muLawDecode(0xFF), 0);
    // The extremes come back as ±32124, not ±32767/−32768: the loudest code decodes to that level.
    EXPECT_EQ(WaveCodec::muLawDecode(WaveCodec::muLawEncode(32767)), 32124);
    EXPECT_EQ(WaveCodec::muLawDecode(WaveCodec::muLawEncode(-32768)), -32124);
    for (int sample = -32000; sample <= 32000; sample += 97) {
        const int back = WaveCodec::muLawDecode(WaveCodec::muLawEncode(qint16(sample)));
        // The step grows with the level: about 1/16 of it, at least a few units.
        EXPECT_LE(std::abs(back - sample), std::abs(sample) / 16 + 8) << sample;
    }
}

TEST_F(WaveFileTest, EncodableFormatsRoundTrip)
{
    struct Row {
        const char* name;
        WaveFormat format;
        int tolerance;
    };
    // The tolerance is each format's worst allowed sample error. 16-bit PCM must come back exact.
    const Row rows[] = {
        {"pcm16", PcmWaveFormat(8000, 1, 16), 0},
        {"pcm16 stereo", PcmWaveFormat(22050, 2, 16), 0},
        {"pcm8", PcmWaveFormat(8000, 1, 8), 256},
        {"mu-law", TelephoneWaveFormat(2), 800},
        {"ima adpcm", TelephoneWaveFormat(5), 1500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // 1234 frames: not a whole number of ADPCM blocks, an odd byte count for 8-bit.
        const PcmSound sound = sine(row.format.nSamplesPerSec, row.format.nChannels, 1234);
        const QString file = path(QString::fromLatin1(row.name) + QStringLiteral(".wav"));
        QString error;
        ASSERT_TRUE(WriteWaveFile(file, row.format, sound, &error)) << error.toStdString();
        const std::optional<WaveFileData> wave = ReadWaveFile(file, &error);
        ASSERT_TRUE(wave) << error.toStdString();
        EXPECT_EQ(wave->format, row.format);
        // The whole file length must be even.
        EXPECT_EQ(QFileInfo(file).size() % 2, 0);
        if (row.format.wFormatTag != WaveFormatTag::Pcm) {
            // Compressed formats record the true sample count, so decoding can drop the padding of
            // the last block.
            EXPECT_EQ(wave->factSamples, std::optional<quint32>(1234));
        }
        const std::optional<PcmSound> back
            = DecodeWaveData(wave->format, wave->data, wave->factSamples, &error);
        ASSERT_TRUE(back) << error.toStdString();
        ASSERT_EQ(back->frames(), 1234);
        int worst = 0;
        for (size_t i = 0; i < sound.samples.size(); ++i)
            worst = std::max(worst, std::abs(back->samples[i] - sound.samples[i]));
        EXPECT_LE(worst, row.tolerance);
    }
}

TEST_F(WaveFileTest, ImaAdpcmFillsWholeBlocks)
{
    // 2400 samples fill 4 blocks of 505 (2020) with 380 left over, so a fifth block is needed,
    // giving 5 × 256 bytes of data.
    const PcmSound sound = sine(8000, 1, 2400);
    QString error;
    ASSERT_TRUE(WriteWaveFile(path(QStringLiteral("a.wav")), TelephoneWaveFormat(5), sound, &error));
    const std::optional<WaveFileData> wave = ReadWaveFile(path(QStringLiteral("a.wav")), &error);
    ASSERT_TRUE(wave);
    // 2400 samples need five blocks of 505.
    EXPECT_EQ(wave->data.size(), 5 * 256);
}

TEST_F(WaveFileTest, FormatsWithoutEncoderAreRefusedBeforeAnyFileExists)
{
    // Records 3 and 4 have a format entry but no encoder. open() must refuse them and leave no
    // file behind.
    for (int record : {3, 4}) {
        const QString file = path(QStringLiteral("r%1.wav").arg(record));
        QString error;
        WaveFileWriter writer;
        EXPECT_FALSE(writer.open(file, TelephoneWaveFormat(record), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("not available"))) << error.toStdString();
        EXPECT_FALSE(QFile::exists(file));
    }
}

TEST_F(WaveFileTest, BadFilesAreErrorsNotCrashes)
{
    const QByteArray data = chunk("data", QByteArray(16, '\1'));
    struct Row {
        const char* name;
        QByteArray bytes;
    };
    // Each row breaks one thing: no RIFF or WAVE header, a missing chunk, a format body cut to 10
    // bytes, a size running past the end, zero channels, 24-bit samples, a format tag with no
    // decoder, or an ADPCM block align of 3 that cannot hold 505 samples.
    const Row rows[] = {
        {"empty", {}},
        {"text", "hello, this is not a wave file at all"},
        {"riff but not wave", "RIFF" + le32(4) + "AVI "},
        {"no format", riff(data)},
        {"no data", riff(chunk("fmt ", pcmFmt()))},
        {"short format", riff(chunk("fmt ", pcmFmt().left(10)) + data)},
        {"chunk past the end", riff("fmt " + le32(5000) + pcmFmt() + data)},
        {"no channels",
            riff(chunk("fmt ", le16(1) + le16(0) + le32(8000) + le32(0) + le16(0) + le16(16)) + data)},
        {"24-bit",
            riff(chunk("fmt ", le16(1) + le16(1) + le32(8000) + le32(24000) + le16(3) + le16(24)) + data)},
        {"gsm",
            riff(chunk("fmt ",
                     le16(49) + le16(1) + le32(8000) + le32(1625) + le16(65) + le16(0) + le16(2) + le16(320))
                + data)},
        {"adpcm bad block",
            riff(chunk("fmt ",
                     le16(17) + le16(1) + le32(8000) + le32(4055) + le16(3) + le16(4) + le16(2) + le16(505))
                + data)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString error;
        const QString file = write(QString::fromLatin1(row.name), row.bytes);
        // Every case must fail with a message, not with an empty error or a crash.
        EXPECT_FALSE(LoadWaveSound(file, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    QString error;
    EXPECT_FALSE(ReadWaveFile(path(QStringLiteral("missing.wav")), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("does not exist")));
}

TEST_F(WaveFileTest, ReadIsBoundedBySize)
{
    // The file is 12 header bytes + 24 for fmt + 4008 for data = 4044 bytes, so it fits a limit of
    // 5000 but not one of 1000.
    const QString file = write(
        QStringLiteral("big.wav"), riff(chunk("fmt ", pcmFmt()) + chunk("data", QByteArray(4000, 0))));
    QString error;
    EXPECT_TRUE(ReadWaveFile(file, &error, 5000));
    EXPECT_FALSE(ReadWaveFile(file, &error, 1000));
}

TEST_F(WaveFileTest, CutOffRecordingReadsWhatIsThere)
{
    // A recorder that ended without its last step leaves size fields unset.
    const QByteArray bytes = "RIFF" + le32(0) + "WAVE" + chunk("fmt ", pcmFmt()) + "data" + le32(0xFFFFFFFF)
        + QByteArray(100, '\2');
    QString error;
    const std::optional<WaveFileData> wave = ParseWaveFile(bytes, &error);
    ASSERT_TRUE(wave) << error.toStdString();
    EXPECT_EQ(wave->data.size(), 100);
}

TEST_F(WaveFileTest, UnknownChunksAndOddSizesAreSkipped)
{
    // The LIST chunk has an odd size of 3 plus a pad byte. If the pad is not skipped, fmt is never
    // found. The data holds the samples 1000 and 2000.
    const QByteArray bytes = riff(chunk("LIST", "abc") + QByteArray(1, '\0') + chunk("fmt ", pcmFmt())
        + chunk("data", le16(1000) + le16(2000)));
    QString error;
    const std::optional<WaveFileData> wave = ParseWaveFile(bytes, &error);
    ASSERT_TRUE(wave) << error.toStdString();
    const std::optional<PcmSound> sound = DecodeWaveData(wave->format, wave->data, std::nullopt, &error);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->samples, (std::vector<qint16>{1000, 2000}));
}

TEST(WaveCodec, ConvertSoundMixesAndResamples)
{
    PcmSound stereo;
    stereo.samplesPerSec = 16000;
    stereo.channels = 2;
    for (int f = 0; f < 1600; ++f)
        stereo.samples.insert(stereo.samples.end(), {1000, 3000});
    // Each stereo frame 1000, 3000 mixes to 2000. Halving 16000 Hz to 8000 Hz turns 1600 frames
    // into 800, which is 100 ms.
    const PcmSound mono = ConvertSound(stereo, 8000, 1);
    EXPECT_EQ(mono.frames(), 800);
    EXPECT_EQ(mono.durationMs(), 100);
    EXPECT_TRUE(std::all_of(mono.samples.begin(), mono.samples.end(), [](qint16 s) { return s == 2000; }));
}

// A recording or a spoken text is a new file of the writer's own: what
// stands at its name is replaced, a link is never written through (nothing
// is made where a link to nothing leads), and a folder there is refused.
TEST_F(WaveFileTest, WhatStandsAtTheNameIsReplacedNeverWrittenThrough)
{
    const PcmSound sound = sine(8000, 1, 800);
    const WaveFormat format = PcmWaveFormat(8000, 1, 16);
    const QByteArray theirs = "the user's own bytes";
    // The entries are what may already stand at Speech.wav before the write. Only a folder there
    // makes the write fail.
    enum class There { SymbolicLink, HardLink, LinkToNothing, OldFile, Folder };
    const struct {
        const char* name;
        There there;
        bool written;
    } rows[] = {
        {"a symbolic link to a file", There::SymbolicLink, true},
        {"a hard link to a file", There::HardLink, true},
        {"a link to nothing", There::LinkToNothing, true},
        {"an older file of that name", There::OldFile, true},
        {"a folder", There::Folder, false},
    };
    // Each case runs twice: once through the path overload and once through the overload that
    // takes an open folder descriptor and a name.
    for (const bool throughFolder : {false, true}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.name) + (throughFolder ? ", through the folder" : ", by path"));
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString at = dir.filePath(QStringLiteral("Speech.wav"));
            const QString target = dir.filePath(QStringLiteral("elsewhere.txt"));
            const QByteArray native = QFile::encodeName(at);
            switch (row.there) {
            case There::SymbolicLink:
            case There::HardLink: {
                QFile file(target);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size());
                file.close();
                ASSERT_TRUE(row.there == There::SymbolicLink
                        ? QFile::link(target, at)
                        : ::link(QFile::encodeName(target).constData(), native.constData()) == 0);
                break;
            }
            case There::LinkToNothing:
                ASSERT_TRUE(QFile::link(target, at));
                break;
            case There::OldFile: {
                QFile file(at);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size());
                break;
            }
            case There::Folder:
                ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Speech.wav")));
                break;
            }

            QString error;
            bool written = false;
            if (throughFolder) {
                // The folder descriptor is opened for the descriptor overload and closed right
                // after the write.
                const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
                ASSERT_GE(folder, 0);
                written = WriteWaveFile(folder, QStringLiteral("Speech.wav"), format, sound, &error);
                ::close(folder);
            } else {
                written = WriteWaveFile(at, format, sound, &error);
            }

            EXPECT_EQ(written, row.written) << error.toStdString();
            struct stat st { };
            // lstat rather than stat, so a link still at the name shows up as a link and is not
            // followed.
            ASSERT_EQ(::lstat(native.constData(), &st), 0);
            if (row.written) {
                EXPECT_TRUE(S_ISREG(st.st_mode));
                // One link means the name now holds a new file, not the one shared with the
                // target.
                EXPECT_EQ(st.st_nlink, 1u);
                // The new file's permission bits must be exactly owner read and write.
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                QString readError;
                const std::optional<PcmSound> back = LoadWaveSound(at, &readError);
                ASSERT_TRUE(back) << readError.toStdString();
                EXPECT_EQ(back->samples, sound.samples);
            } else {
                EXPECT_TRUE(S_ISDIR(st.st_mode));
                EXPECT_TRUE(error.contains(QStringLiteral("Speech.wav"))) << error.toStdString();
            }
            // A dangling link must not have created its target. Any other target must still hold
            // the user's bytes.
            if (row.there == There::LinkToNothing) {
                EXPECT_FALSE(QFileInfo::exists(target));
            } else if (row.there != There::OldFile && row.there != There::Folder) {
                QFile kept(target);
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), theirs);
            }
        }
    }
}
