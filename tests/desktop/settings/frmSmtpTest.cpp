/*
 * Checks the SMTP settings dialog against a stored settings group. Each case seeds values with
 * store(), opens a fresh dialog through open(), and drives its radio buttons, text boxes and OK or
 * Cancel. It then checks the widgets and what stored() and isStored() report. The fixture holds
 * one dialog at a time: open() replaces the previous one, and TearDown destroys it before the base
 * fixture tears down. The cases cover which stored MAPI values select MAPI, the refusal of OK
 * without a server on a first opening, MAPI disabling the server fields, text stored exactly as
 * typed, Cancel, and a screenshot.
 */
#include "desktop/settings/frmSmtp.h"
#include "tests/desktop/settings/SettingsGroups.h"

#include "tests/desktop/settings/ForwardFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

class frmSmtpTest : public ForwardFixture {
protected:
    void TearDown() override
    {
        // The dialog was built from state.services, so it is destroyed before the base fixture's
        // teardown runs.
        window.reset();
        ForwardFixture::TearDown();
    }
    frmSmtp& open()
    {
        // Each call builds a new dialog from the store as it is now, so a later open() reads what
        // the previous OK wrote; assigning destroys the earlier dialog.
        window = std::make_unique<frmSmtp>(state.services);
        return *window;
    }
    QList<QWidget*> serverFields() const
    {
        return {window->lblSMTP, window->txtSMTP, window->lblUserName, window->txtSMTPUserName,
            window->lblPass, window->txtSMTPPass};
    }
    std::unique_ptr<frmSmtp> window;
};

TEST_F(frmSmtpTest, OnlyTheExactOneSelectsMapi)
{
    // Each row gives the stored MAPI value (nullopt for no value at all) and whether MAPI is
    // selected; only exactly "1" selects it, so another word or a space on either side means SMTP.
    const std::pair<std::optional<QString>, bool> rows[] = {
        {u"1"_s, true},
        {u"0"_s, false},
        {std::nullopt, false},
        {u"True"_s, false},
        {u" 1"_s, false},
        {u"1 "_s, false},
    };
    store(kSmtp, u"txtSMTP"_s, u"smtp.example.com"_s); // OK takes SMTP with a server
    for (const auto& [mapi, selected] : rows) {
        // The value as text for failure messages, or "(missing)" for the row with no value.
        const std::string at = mapi.value_or(u"(missing)"_s).toStdString();
        // A missing row deletes the value, so the previous row's write does not carry over into
        // it.
        if (mapi)
            store(kSmtp, u"MAPI"_s, *mapi);
        else
            (void)RegistryRoutines::forProduct(kSmtp).DeleteValue(u"MAPI"_s);
        frmSmtp& f = open();
        EXPECT_EQ(f.ptnMapi->isChecked(), selected) << at;
        EXPECT_EQ(f.ptnAppSMTP->isChecked(), !selected) << at;
        for (QWidget* field : serverFields())
            EXPECT_EQ(enabled(field), !selected) << at << field->objectName().toStdString();
        // An untouched OK keeps the value, however it is written; the other
        // button stores what it stands for.
        const QByteArray before = env.storeBytes();
        f.cmdOK->click();
        EXPECT_EQ(f.result(), QDialog::Accepted) << at;
        EXPECT_EQ(env.storeBytes(), before) << at;
        // A second dialog reads the same untouched value; clicking the other button then stores
        // its plain value, e.g. row " 1" shows SMTP, a MAPI click stores "1".
        frmSmtp& g = open();
        (selected ? g.ptnAppSMTP : g.ptnMapi)->click();
        g.cmdOK->click();
        EXPECT_EQ(stored(kSmtp, u"MAPI"_s), selected ? u"0" : u"1") << at;
    }
}

TEST_F(frmSmtpTest, FirstOpeningRefusesOkWithoutAServer)
{
    // Nothing is seeded: all three boxes start empty and OK must be refused.
    frmSmtp& f = open();
    EXPECT_EQ(f.windowTitle(), u"#105");
    EXPECT_EQ(f.lblSMTP->text(), u"#306");
    EXPECT_EQ(f.chkUserNamePassServer->text(), u"#322");
    for (QLineEdit* box : {f.txtSMTP, f.txtSMTPUserName, f.txtSMTPPass})
        EXPECT_TRUE(box->text().isEmpty());
    f.cmdOK->click();
    ASSERT_EQ(dialogs.messageRequests.size(), 1);
    EXPECT_EQ(dialogs.messageRequests.first().text, u"#381");
    EXPECT_EQ(f.focusWidget(), f.txtSMTP);
    EXPECT_NE(f.result(), QDialog::Accepted);
    // The refusal writes nothing: none of the four values may exist afterwards.
    for (const char* name : {"MAPI", "txtSMTP", "txtSMTPUserName", "txtSMTPPass"})
        EXPECT_FALSE(isStored(kSmtp, QString::fromLatin1(name))) << name;
}

TEST_F(frmSmtpTest, MapiDisablesTheServerFieldsButStoresThemAsTheyStand)
{
    store(kSmtp, u"txtSMTP"_s, u"smtp.example.com"_s);
    store(kSmtp, u"txtSMTPUserName"_s, u"ann"_s);
    store(kSmtp, u"txtSMTPPass"_s, u"p*ss word"_s);
    frmSmtp& f = open();
    // MAPI disables the server fields but their text stays, as the next check shows.
    f.ptnMapi->click();
    for (QWidget* field : serverFields())
        EXPECT_FALSE(enabled(field)) << field->objectName().toStdString();
    EXPECT_EQ(f.txtSMTP->text(), u"smtp.example.com");
    f.txtSMTP->clear(); // no server needed with MAPI
    // With MAPI, an empty server raises no message; each field is stored as it stands, the server
    // as "".
    f.cmdOK->click();
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_EQ(stored(kSmtp, u"MAPI"_s), u"1");
    EXPECT_EQ(stored(kSmtp, u"txtSMTP"_s), u"");
    EXPECT_EQ(stored(kSmtp, u"txtSMTPUserName"_s), u"ann");
    EXPECT_EQ(stored(kSmtp, u"txtSMTPPass"_s), u"p*ss word");

    // Reopening reads MAPI as "1"; switching to SMTP enables every server field again.
    frmSmtp& g = open();
    g.ptnAppSMTP->click();
    for (QWidget* field : serverFields())
        EXPECT_TRUE(enabled(field)) << field->objectName().toStdString();
}

TEST_F(frmSmtpTest, ABlankServerPassesAndThePasswordIsStoredAsTypedAndShownMasked)
{
    frmSmtp& f = open();
    // Only spaces still count as a server: no message, and the text is not trimmed when stored.
    f.txtSMTP->setText(u"   "_s);
    f.txtSMTPUserName->setText(u" ann "_s);
    f.txtSMTPPass->setText(u"s3cr et"_s);
    // Checked here, yet not stored, and the next dialog shows it unchecked.
    f.chkUserNamePassServer->setChecked(true);
    f.cmdOK->click();
    EXPECT_TRUE(dialogs.messageRequests.isEmpty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
    // The transport was not chosen: nothing stored stays so (SMTP).
    EXPECT_FALSE(RegistryRoutines::forProduct(kSmtp).hasValue(u"MAPI"_s));
    EXPECT_EQ(stored(kSmtp, u"txtSMTP"_s), u"   ");
    EXPECT_EQ(stored(kSmtp, u"txtSMTPUserName"_s), u" ann ");
    EXPECT_EQ(stored(kSmtp, u"txtSMTPPass"_s), u"s3cr et");
    // The box means nothing: nothing of it is stored or read.
    EXPECT_FALSE(isStored(kSmtp, u"chkUserNamePassServer"_s));

    frmSmtp& g = open();
    EXPECT_EQ(g.txtSMTPPass->text(), u"s3cr et");
    // Seven characters shown as seven asterisks: the box masks its text while holding it
    // unchanged.
    EXPECT_EQ(g.txtSMTPPass->displayText(), u"*******");
    EXPECT_FALSE(g.chkUserNamePassServer->isChecked());
}

TEST_F(frmSmtpTest, CancelStoresNothing)
{
    // Cancel after switching to SMTP and typing a server must leave MAPI at "1" and write no
    // server.
    store(kSmtp, u"MAPI"_s, u"1"_s);
    frmSmtp& f = open();
    f.ptnAppSMTP->click();
    f.txtSMTP->setText(u"smtp.example.com"_s);
    f.cmdCancel->click();
    EXPECT_EQ(stored(kSmtp, u"MAPI"_s), u"1");
    EXPECT_FALSE(isStored(kSmtp, u"txtSMTP"_s));
}

TEST_F(frmSmtpTest, Screenshot)
{
    store(kSmtp, u"txtSMTP"_s, u"smtp.example.com:587"_s);
    store(kSmtp, u"txtSMTPUserName"_s, u"ann"_s);
    store(kSmtp, u"txtSMTPPass"_s, u"secret"_s);
    // A failed language load stops the test before the picture is taken.
    ASSERT_NO_FATAL_FAILURE(loadEnglish());
    frmSmtp& f = open();
    f.show();
    EXPECT_TRUE(WidgetShots::save(&f, u"frmSmtp.png"_s));
}

} // namespace
