/*
 * Writes test fixtures where the application reads them: a contact file of fixed-size records at
 * ContactFile::path(), and a picture file in the program folder's Pics directory. The writers use
 * gtest ASSERT macros, which return only from the helper itself, so the calling test goes on
 * unless it checks for a fatal failure.
 */
#include "tests/support/DataFiles.h"

#include "common/AppPaths.h"
#include "common/ContactFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <gtest/gtest.h>

// Every field is set, with optional texts left empty and the flags given fixed "0" or "1" strings,
// so two records from this function differ only in name and number.
ContactRecord contactAsEditorWrites(const QString& name, const QString& number)
{
    ContactRecord record;
    record.ContactName = name;
    record.PictureFile = QString();
    record.CallerName = QStringLiteral("CALLER ") + name;
    record.CallerNumber = number;
    record.CallHandling = QStringLiteral("1");
    record.EmergencyMark = QStringLiteral("0");
    record.EventsMode = QStringLiteral("1");
    record.ShowCallDetails = QStringLiteral("1");
    record.DisplayStyle = QStringLiteral("0");
    record.PlayCallSound = QStringLiteral("1");
    record.SayText = QStringLiteral("0");
    record.SpeechText = QString();
    record.ActionsMode = QStringLiteral("1");
    record.ForwardToMail = QStringLiteral("0");
    record.MailAction = QStringLiteral("0");
    record.MailTo = QString();
    record.ForwardToApp = QStringLiteral("0");
    record.AppAction = QStringLiteral("0");
    record.AppCommand = QString();
    record.Notes = QString();
    return record;
}

void writeContactFile(const QList<ContactRecord>& contacts, const QByteArray& tail)
{
    const QString path = ContactFile::path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A new file put in place, as the contact editor saves: readers that
    // keep an index see another file.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const ContactRecord& c : contacts)
        ASSERT_EQ(file.write(c.toBytes()), ContactRecord::Size);
    ASSERT_EQ(file.write(tail), tail.size());
    // Nothing appears at path until commit replaces the file as a whole; if an earlier assertion
    // returns, QSaveFile drops its temporary file.
    ASSERT_TRUE(file.commit());
}

void writeContactPicture(const QString& name)
{
    const QString folder = AppPaths::programFolder() + QStringLiteral("/Pics");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile picture(folder + u'/' + name);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    const QByteArray png = QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==");
    // The file written holds exactly the decoded base64 bytes, and a short write fails the
    // assertion.
    ASSERT_EQ(picture.write(png), png.size());
}
