// The contact editor's record side: filling the window from a stored
// contact or from the defaults, checking and saving, and the picture.
#include "desktop/contacts/frmContact.h"

#include "common/AppPaths.h"
#include "common/FixedRecord.h"
#include "common/SettingsTable.h"
#include "common/SharedUtilities.h"
#include "desktop/contacts/ClickLabel.h"
#include "desktop/contacts/ContactPictures.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/KeyedTabWidget.h"
#include "desktop/foundation/SoundFileBar.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "desktop/foundation/mdlFunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <cstdio>
#include <optional>

namespace {

// Every stored field passes through FixedRecord::trimBlanks before it is shown or compared, so the
// tests below against "1", "2" and "3" see the bare value.
QString trimmed(const QString& field)
{
    return FixedRecord::trimBlanks(field);
}

// Surrounding whitespace is ignored; text that is not a whole number, an empty field included,
// gives no value, so callers leave the control untouched instead of reading 0. " 2 " gives 2, "2a"
// nothing.
std::optional<int> wholeNumber(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// A check box takes 0, 1 or 2 (grey); anything else leaves it as it is.
void setBox(QCheckBox* box, const QString& text)
{
    const std::optional<int> value = wholeNumber(text);
    if (!value || *value < 0 || *value > 2)
        return;
    // "0" clears, "1" ticks, "2" greys; "3" or "-1" were already turned away above.
    box->setCheckState(*value == 0 ? Qt::Unchecked : *value == 1 ? Qt::Checked : Qt::PartiallyChecked);
}

// Accepts -1, which clears the selection, up to the last index: with three entries, "3" or "x"
// keep the selection and "-1" clears it.
void setListIndex(QComboBox* list, const QString& text)
{
    const std::optional<int> value = wholeNumber(text);
    if (value && *value >= -1 && *value < list->count())
        list->setCurrentIndex(*value);
}

// A name not in the list leaves the selection as it is.
void setListText(QComboBox* list, const QString& text)
{
    const int at = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        list->setCurrentIndex(at);
}

// A text box refuses a field that was never written (NUL bytes).
void setText(QLineEdit* box, const QString& text)
{
    if (!text.contains(QChar(0)))
        box->setText(text);
}

void setText(QPlainTextEdit* box, const QString& text)
{
    // Stored CRLF pairs become single newlines for the editor.
    if (!text.contains(QChar(0)))
        box->setPlainText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// Limits count UTF-8 bytes, not letters: a 20-letter name of two-byte letters counts 40 and fails
// the 32-byte check.
int utf8Size(const QString& text)
{
    return int(text.toUtf8().size());
}

} // namespace

// Appends a description and its patterns, each ended by NUL: "Picture Files" with "*.PNG" gives
// "Picture Files", NUL, "*.PNG", NUL, which Image1_Click splits into the pair plus a trailing
// empty part.
QString frmContact::ahtAddFilterItem(
    const QString& strFilter, const QString& strDescription, const QString& varItem)
{
    return strFilter + strDescription + QChar(0) + varItem + QChar(0);
}

// A picture field names a file inside ContactPictures::folder(); an empty one keeps whatever
// picture is shown. The caption follows the name box's text after setText, so a never-written name
// leaves the previous caption.
void frmContact::LoadContact(const ContactRecord& record)
{
    const QString picture = trimmed(record.PictureFile);
    if (!picture.isEmpty()) {
        PicFileName = picture;
        showPicture(ContactPictures::folder() + picture);
    }
    setText(txtContactName, trimmed(record.ContactName));
    showCaption(txtContactName->text());
    setText(txtCallerName, trimmed(record.CallerName));
    setText(txtCallerNumber, trimmed(record.CallerNumber));
    // Kept so entriesPass can tell whether the number changed and must be checked against other
    // contacts.
    OriginalCallerNumber = trimmed(record.CallerNumber);
    // Only "2" ticks the block mark; any other value clears it.
    chkBlock->setChecked(trimmed(record.CallHandling) == u"2");
    const QString events = trimmed(record.EventsMode);
    // An events mode other than 1, 2 or 3 leaves whichever option is already chosen.
    if (events == u"1") {
        ptnEventsAsDefault->setChecked(true);
    } else if (events == u"2") {
        ptnNothingEvents->setChecked(true);
    } else if (events == u"3") {
        // A sound name not in the list keeps the list's current entry while the specific option is
        // still chosen.
        setListText(CmbPlayWhen, trimmed(record.SoundFile));
        ptnSpecificEvents->setChecked(true);
    }
    setBox(chkViewCD, trimmed(record.ShowCallDetails));
    setListIndex(cmbCallDisplayStyle, trimmed(record.DisplayStyle));
    setBox(chkPlayIn, trimmed(record.PlayCallSound));
    setBox(chkSayInCall, trimmed(record.SayText));
    setText(txtTTS, trimmed(record.SpeechText));
    const QString actions = trimmed(record.ActionsMode);
    if (actions == u"1")
        ptnActionAsDefault->setChecked(true);
    else if (actions == u"2")
        ptnNothingActions->setChecked(true);
    else if (actions == u"3")
        ptnSpecificActions->setChecked(true);
    setBox(chkSendToMail, trimmed(record.ForwardToMail));
    setText(txtMailTo, trimmed(record.MailTo));
    setBox(chkApp, trimmed(record.ForwardToApp));
    setText(txtAppTo, trimmed(record.AppCommand));
    setBox(chkMrakAsErgancy, trimmed(record.EmergencyMark));
    setText(TabNotes, trimmed(record.Notes));
    TabControl1->SelectTab(QStringLiteral("General"));
}

ContactRecord frmContact::BuildRecord() const
{
    // Fields not set below stay NUL, SoundFile among them unless the events mode is 3.
    ContactRecord record; // every field NUL until written
    // Specific wins over nothing; any other state, default included, is saved as "1".
    const QString events = ptnSpecificEvents->isChecked() ? QStringLiteral("3")
        : ptnNothingEvents->isChecked()                   ? QStringLiteral("2")
                                                          : QStringLiteral("1");
    const QString actions = ptnSpecificActions->isChecked() ? QStringLiteral("3")
        : ptnNothingActions->isChecked()                    ? QStringLiteral("2")
                                                            : QStringLiteral("1");
    record.ContactName = txtContactName->text();
    record.PictureFile = PicFileName;
    record.CallerName = txtCallerName->text();
    record.CallerNumber = txtCallerNumber->text();
    // Only a fully ticked block box gives "2", the value LoadContact reads back as blocked; a grey
    // box saves as "1".
    record.CallHandling = chkBlock->checkState() == Qt::Checked ? QStringLiteral("2") : QStringLiteral("1");
    record.EmergencyMark = StoredCheckState(chkMrakAsErgancy);
    record.EventsMode = events;
    record.ShowCallDetails = StoredCheckState(chkViewCD);
    // The display style is the list position, -1 when nothing is chosen, which setListIndex
    // accepts on load.
    record.DisplayStyle = QString::number(cmbCallDisplayStyle->currentIndex());
    record.PlayCallSound = StoredCheckState(chkPlayIn);
    if (events == u"3")
        record.SoundFile = CmbPlayWhen->currentText();
    record.SayText = StoredCheckState(chkSayInCall);
    record.SpeechText = TypingLimit::withCrLf(txtTTS->toPlainText());
    record.ActionsMode = actions;
    record.ForwardToMail = StoredCheckState(chkSendToMail);
    // Both action fields are saved as "0" whatever the boxes hold.
    record.MailAction = QStringLiteral("0");
    record.MailTo = txtMailTo->text();
    record.ForwardToApp = StoredCheckState(chkApp);
    record.AppAction = QStringLiteral("0");
    record.AppCommand = txtAppTo->text();
    record.Notes = TypingLimit::withCrLf(TabNotes->toPlainText());
    return record;
}

// Returns the editor to a new contact's state; the default events and notice settings are read
// last so they override the plain clears above. The original name, number, picture and
// ContactListIndex are forgotten, so the next duplicate checks and save start afresh.
void frmContact::ResetContactForm()
{
    txtAppTo->clear();
    txtContactName->clear();
    txtCallerName->clear();
    txtCallerNumber->clear();
    chkMrakAsErgancy->setCheckState(Qt::Unchecked);
    // The block mark starts clear too: a cancelled edit must not carry it over.
    chkBlock->setCheckState(Qt::Unchecked);
    ptnEventsAsDefault->setChecked(true);
    // The sound list is refilled before an entry is chosen; an empty list leaves the selection at
    // -1.
    SoundFileBar::fillList(CmbPlayWhen, QString());
    cmbCallDisplayStyle->setCurrentIndex(0);
    CmbPlayWhen->setCurrentIndex(CmbPlayWhen->count() > 0 ? 0 : -1);
    txtTTS->clear();
    ptnActionAsDefault->setChecked(true);
    chkSendToMail->setCheckState(Qt::Unchecked);
    txtMailTo->clear();
    txtAppTo->clear();
    TabNotes->clear();
    chkViewCD->setCheckState(Qt::Unchecked);
    chkPlayIn->setCheckState(Qt::Unchecked);
    chkSayInCall->setCheckState(Qt::Unchecked);
    chkApp->setCheckState(Qt::Unchecked);
    TabControl1->SelectTab(QStringLiteral("General"));
    Image1->clear();
    OriginalContact.clear();
    OriginalCallerNumber.clear();
    PicFileName.clear();
    m_pickedPicture.clear();
    ContactListIndex = 0;
    SetDefaultEvents();
    SetDefaultNotice();
}

void frmContact::SetDefaultEvents()
{
    // A missing number reads as 0 (the table's default), a missing text as empty.
    setBox(chkViewCD, SettingOrDefault(Setting::chkICViewCD));
    setListIndex(cmbCallDisplayStyle, SettingOrDefault(Setting::cmbCallDisplayStyleIncomming));
    setBox(chkPlayIn, SettingOrDefault(Setting::chkPlayInCall));
    // A stored sound name not in the refilled list keeps the first entry.
    setListText(CmbPlayWhen, SettingText(Setting::CmbPlayWhenCall));
    setBox(chkSayInCall, SettingOrDefault(Setting::chkSayInCommingCall));
    txtTTS->setPlainText(SettingText(Setting::IC_txtTTS));
}

void frmContact::SetDefaultNotice()
{
    setBox(chkSendToMail, SettingOrDefault(Setting::chkSendToMail));
    txtMailTo->setText(SettingText(Setting::txtMailTo));
    setBox(chkApp, SettingOrDefault(Setting::chkApp));
    txtAppTo->setText(SettingText(Setting::txtAppTo));
}

// Shows the failing box's tab and focuses the box before the message so the user sees what to
// correct; a null placeholder shows the text as translated. Always false, so a check can return it
// directly.
bool frmContact::refuse(int message, const QString& tab, QWidget* focus, const QString& placeholder)
{
    TabControl1->SelectTab(tab);
    focus->setFocus();
    const QString text = g_sTrans(message);
    ShowMessage(m_state.services.Dialogs(),
        placeholder.isNull() ? text : ReplacePlaceholder(text, placeholder), false);
    return false;
}

// Stops at the first failure, in order: name present, byte limits of name (32), caller name (40)
// and number (40), an empty number confirmed, duplicates, notes (1024), then the specific events
// and actions limits.
bool frmContact::entriesPass()
{
    const QString general = QStringLiteral("General");
    const QString name = txtContactName->text();
    const QString number = txtCallerNumber->text();
    if (name.isEmpty())
        return refuse(850, general, txtContactName);
    if (utf8Size(name) > 32)
        return refuse(851, general, txtContactName);
    if (utf8Size(txtCallerName->text()) > 40)
        return refuse(852, general, txtCallerName);
    if (utf8Size(number) > 40)
        return refuse(853, general, txtCallerNumber);
    // A contact without a number never matches a call: saved only when the
    // user says so.
    if (trimmed(number).isEmpty()) {
        TabControl1->SelectTab(general);
        txtCallerNumber->setFocus();
        // Only an answer of 6 from the dialog lets the save go on.
        if (ShowMessage(m_state.services.Dialogs(), g_sTrans(859), true) != 6)
            return false;
    }
    // Duplicates are checked only in NEW or EDIT; an edit skips a name or number left as loaded,
    // so a contact never clashes with itself: keeping "Ann" skips ContactExists, renaming to "Bob"
    // checks "Bob".
    const bool isNew = NewOrEdit == u"NEW";
    if (isNew || NewOrEdit == u"EDIT") {
        if ((isNew || name != OriginalContact) && ContactExists(trimmed(name)))
            return refuse(854, general, txtContactName);
        if (isNew || number != OriginalCallerNumber) {
            // The contact that already has the number is named in message 855.
            const QString owner = GetContactNameByNumber(trimmed(number));
            if (!owner.isEmpty())
                return refuse(855, general, txtCallerNumber, owner);
        }
    }
    // Notes are measured in the CRLF form BuildRecord saves, not as shown in the box.
    if (utf8Size(TypingLimit::withCrLf(TabNotes->toPlainText())) > 1024)
        return refuse(857, QStringLiteral("Notes"), TabNotes);
    // What takes effect at a call is never stored cut: a cut name, address or
    // command would name another file, recipient or program.
    const QString events = QStringLiteral("Events");
    const QString actions = QStringLiteral("Actions");
    // These limits apply only while the specific option is chosen.
    if (ptnSpecificEvents->isChecked()) {
        if (utf8Size(CmbPlayWhen->currentText()) > 64)
            return refuse(847, events, CmbPlayWhen);
        if (utf8Size(TypingLimit::withCrLf(txtTTS->toPlainText())) > 128)
            return refuse(848, events, txtTTS);
    }
    if (ptnSpecificActions->isChecked()) {
        if (utf8Size(txtMailTo->text()) > 64)
            return refuse(849, actions, txtMailTo);
        if (utf8Size(txtAppTo->text()) > 256)
            return refuse(858, actions, txtAppTo);
    }
    return true;
}

// Validates, copies a newly picked picture into the picture folder so PicFileName holds its stored
// name, builds the record, then writes; a failed copy stops before any contact write and keeps the
// pick for another try.
void frmContact::cmdOK_Click()
{
    if (!entriesPass())
        return;
    if (!m_pickedPicture.isEmpty()) {
        const std::optional<QString> stored = ContactPictures::store(m_pickedPicture);
        if (!stored) {
            ShowWriteFailure(m_state.services.Dialogs(), QStringLiteral("The picture could not be stored"));
            return;
        }
        PicFileName = *stored;
        m_pickedPicture.clear();
    }
    const ContactRecord record = BuildRecord();
    // Any events mode but default sets chkWhenCallerID to "1"; a failure there is reported and the
    // contact save still goes on.
    if (record.EventsMode != u"1") {
        if (!WriteSetting(Setting::chkWhenCallerID, QStringLiteral("1")))
            ShowWriteFailure(
                m_state.services.Dialogs(), QStringLiteral("The events setting could not be saved"));
    }
    if (NewOrEdit == u"NEW") {
        if (AddContactRecord(record) < 0) {
            ShowWriteFailure(m_state.services.Dialogs(), g_sTrans(844));
            return;
        }
    } else if (NewOrEdit == u"EDIT") {
        // An edit writes at ContactListIndex only when that record still bears OriginalContact;
        // when another contact now sits there, message 845 names the original and the editor stays
        // open.
        switch (WriteContactRecordIfNamed(record, ContactListIndex, OriginalContact)) {
        case GuardedWrite::Written:
            break;
        case GuardedWrite::OtherContact:
            ShowMessage(
                m_state.services.Dialogs(), ReplacePlaceholder(g_sTrans(845), OriginalContact), false);
            return;
        case GuardedWrite::Failed:
            ShowWriteFailure(m_state.services.Dialogs(), g_sTrans(844));
            return;
        }
    }
    // Reached only after a successful write or when NewOrEdit is neither NEW nor EDIT; the editor
    // then unloads.
    emit m_state.stores.contactSaved(ContactListIndex);
    Unload();
}

void frmContact::cmdCancel_Click()
{
    // Hidden rather than unloaded, then reset so the next opening shows nothing of this edit.
    hide();
    ResetContactForm();
}

void frmContact::showPicture(const QString& path)
{
    const QPixmap picture(path);
    // An unreadable file leaves the current picture as it is.
    if (picture.isNull())
        return;
    // Scaled to the label's inner size, keeping the aspect ratio.
    Image1->setPixmap(
        picture.scaled(Image1->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void frmContact::Image1_Click()
{
    OpenFileName& ofn = m_state.services.FileDialogs().g_OpenFileName();
    ofn.lpstrFilter.clear();
    const QStringList parts = ahtAddFilterItem(
        QString(), QStringLiteral("Picture Files"), QStringLiteral("*.PNG;*.JPG;*.JPEG;*.GIF;*.BMP"))
                                  .split(QChar(0));
    // Parts come in pairs of description and patterns; the trailing empty part left by the last
    // NUL fails i + 1 < size and is skipped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        // Picture names come in any letter case.
        QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
        for (const QString& pattern : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            patterns << pattern.toLower();
        ofn.lpstrFilter << FileFilter{parts[i], patterns.join(u';')};
    }
    ofn.lpstrTitle = QStringLiteral("Add Contact Picture");
    const SelectedFiles chosen = m_state.services.FileDialogs().ShowOpenDialog(this, kCenterOnOwner);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return;
    const QString path = chosen.Path + chosen.Files.constFirst();
    // Copied into Pics/ when the contact is saved: a cancelled edit leaves
    // nothing behind.
    const std::optional<QString> name = ContactPictures::nameFor(path);
    // With no free name the pick is dropped, leaving only a line on stderr and the current
    // picture.
    if (!name) {
        std::fprintf(stderr, "Ringvale: no free name for the picture %s in %s\n", qPrintable(path),
            qPrintable(ContactPictures::folder()));
        return;
    }
    showPicture(path);
    // PicFileName takes the name the picture will bear in the folder; m_pickedPicture keeps the
    // source until cmdOK_Click copies it.
    PicFileName = *name;
    m_pickedPicture = path;
}

void frmContact::cmdRemove_Click()
{
    // Does nothing when no picture is shown.
    if (Image1->pixmap().isNull())
        return;
    // Both the stored name and any pending pick go, so the next save writes an empty picture
    // field.
    PicFileName.clear();
    m_pickedPicture.clear();
    Image1->clear();
}
