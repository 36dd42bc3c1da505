/*
 * Shows one call from a grid as a modal window: caller, time, a byte-limited editable note, and
 * the matching contact with its picture and a balloon of its settings. ShowCall reads the grid's
 * selected row and keeps that call in m_shown, so SaveNote writes to it even if the grid is
 * refilled. Prev and Next save the note first and stay put if the save fails. done and Form_Unload
 * save again, and m_unloaded lets the unload run once, whether from done or the destructor. A
 * contactSaved signal refreshes the contact part.
 */
#include "desktop/calls/frmCallDetails.h"

#include "common/ContactRecord.h"
#include "common/FixedRecord.h"
#include "common/SharedFile.h"
#include "common/SharedUtilities.h"
#include "desktop/contacts/ClickLabel.h"
#include "desktop/contacts/ContactPictures.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/ImageList2.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/TypingLimit.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/KeyedPopupMenu.h"

#include <QAction>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QToolBar>

namespace {

// The note's limit in UTF-8 bytes, enforced while typing and again by SaveNote.
constexpr int kNoteBytes = 256;
// The window as it was drawn, in pixels: its size, the margin round the
// panels, one line of a panel and the gaps between its lines.
constexpr QSize kStartSize(560, 320);
constexpr int kMargin = 8;
constexpr int kLine = 22;
constexpr int kLineGap = 4;
constexpr int kNoteGap = 8;
constexpr QSize kPictureSize(132, 148);
constexpr int kBalloonAnchor = 10;
// A field's text: blanks trimmed; a field never written (NULs) is empty.
QString trimmed(const QString& field)
{
    // Everything from the first NUL on is dropped before trimming; for example, "Ann" then two
    // blanks then NULs gives "Ann".
    const qsizetype nul = field.indexOf(QChar(0));
    return FixedRecord::trimBlanks(nul < 0 ? field : field.left(nul));
}

// A picture name as a contact stores it: a bare file name in Pics/.
bool isPlainFileName(const QString& name)
{
    // Empty, "." and ".." are rejected, as is any name holding a slash, a backslash or a control
    // character. So the name can only be used as a file directly in the pictures folder.
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    return true;
}

QString handlingLine(const QString& field)
{
    // Values 1 to 4 pick the translation at the same position; for example, 2 gives text 407, ":
    // ", then text 674. Any other value, or a field that is not a number, gives an empty line.
    static const int texts[] = {1, 674, 5, 6};
    bool ok = false;
    const double value = trimmed(field).toDouble(&ok);
    for (int n = 1; ok && n <= 4; ++n)
        if (value == double(n))
            return g_sTrans(407) + u": " + g_sTrans(texts[n - 1]);
    return {};
}

QString modeLine(int heading, const QString& field)
{
    const QString mode = trimmed(field);
    // Only "1", "2" and "3" give a line, using texts 1, 675 and 6; anything else returns empty.
    const int text = mode == u"1" ? 1 : mode == u"2" ? 675 : mode == u"3" ? 6 : 0;
    return text ? g_sTrans(heading) + u": " + g_sTrans(text) : QString();
}

// The box shows LF where the record holds CR LF.
QString forBox(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace

frmCallDetails::frmCallDetails(DesktopState& state, WindowRegistry& windows, QWidget* owner)
    : QDialog(owner)
    , m_state(state)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("frmCallDetails"));
    // Form_Load runs here, so every widget exists before SetGrid is called.
    Form_Load();
    // A contact saved meanwhile may be this call's.
    connect(&m_state.stores, &StoreSignals::contactSaved, this, [this] { GetContact(); });
}

frmCallDetails::~frmCallDetails()
{
    // The unload runs here only if done has not already run it.
    if (!m_unloaded)
        Form_Unload();
}

// Builds the widgets, captions, menu and toolbar, lays them out and hooks the events. The contact
// row stays hidden until GetContact finds a contact.
void frmCallDetails::Form_Load()
{
    const auto label = [](QWidget* parent, const char* name) { return named(new QLabel(parent), name); };
    picHolder = named(new QWidget(this), "picHolder");
    tabTitels = named(new QWidget(this), "tabTitels");
    tabDetails = named(new QWidget(this), "tabDetails");
    tabContactPic = named(new QWidget(this), "tabContactPic");
    lblFrom = label(tabTitels, "lblFrom");
    lblReceive = label(tabTitels, "lblReceive");
    lblNotes = label(tabTitels, "lblNotes");
    lblContact = label(tabTitels, "lblContact");
    lblFromInf = label(tabDetails, "lblFromInf");
    lblReceiveInf = label(tabDetails, "lblReceiveInf");
    txtNote = named(new QPlainTextEdit(tabDetails), "txtNote");
    lblContactInf = named(new ClickLabel(tabDetails), "lblContactInf");
    txtBallon = named(new QLineEdit(tabDetails), "txtBallon");
    txtBallon->setReadOnly(true);
    txtBallon->setFrame(false);
    txtBallon->setFocusPolicy(Qt::NoFocus);
    txtBallon->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
    imgContact = label(tabContactPic, "imgContact");
    imgContact->setAlignment(Qt::AlignCenter);
    QFont link = lblContactInf->font();
    link.setUnderline(true);
    lblContactInf->setFont(link);
    lblContactInf->setCursor(Qt::PointingHandCursor);
    lblContactInf->setStyleSheet(QStringLiteral("color: #0000c0;"));

    // The panels are laid out, so a right-to-left translation mirrors them
    // as a whole: captions at the right, the picture at the left. A label
    // aligns by its own text's direction, so names and dates, which read
    // left to right, are put at the right edge by hand.
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        for (QLabel* l : std::initializer_list<QLabel*>{
                 lblFrom, lblReceive, lblFromInf, lblReceiveInf, lblNotes, lblContactInf, lblContact})
            l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }

    SetTranslatedCaption(this, 650);
    SetTranslatedCaption(lblFrom, 136);
    SetTranslatedCaption(lblReceive, 137);
    SetTranslatedCaption(lblNotes, 511);
    SetTranslatedCaption(lblContact, 679);

    CreateMenu();
    cToolbar1 = named(new QToolBar(picHolder), "cToolbar1");
    cToolbar1->setIconSize(QSize(16, 16));
    cToolbar1->setMovable(false);
    const QList<QIcon>& images = vbalImageList2();
    const struct {
        int tip;
        int image;
    } buttons[] = {{36, 8}, {37, 7}, {0, -1}, {461, 9}};
    for (int index = 0; index < 4; ++index) {
        QAction* action = nullptr;
        if (buttons[index].image < 0) {
            action = cToolbar1->addSeparator();
        } else {
            action = cToolbar1->addAction(images.value(buttons[index].image), QString());
            action->setToolTip(g_sTrans(buttons[index].tip));
            connect(action, &QAction::triggered, this, [this, index] { cToolbar1_ButtonClick(index); });
        }
        toolbarButtons << action;
    }
    layOut();

    // Caps the note at kNoteBytes bytes as it is typed and warns through m_cBalloon; the pointer
    // is not kept here.
    auto* note = new TypingLimit(txtNote, kNoteBytes, m_cBalloon, g_sTrans(15), g_sTrans(864));
    Q_UNUSED(note);
    connect(lblContactInf, &ClickLabel::clicked, this, &frmCallDetails::lblContactInf_Click);
    // Mouse tracking delivers moves without a pressed button. The filter turns moves on the
    // contact name into the balloon, and moves over the window or panels into a reset.
    for (QWidget* w :
        {static_cast<QWidget*>(this), tabDetails, tabTitels, static_cast<QWidget*>(lblContactInf)}) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }
    lblContactInf->hide();
    lblContact->hide();
}

void frmCallDetails::layOut()
{
    // picHolder stacks the menu bar over the toolbar. Below it, the captions, values and picture
    // sit side by side, and the values take the spare width.
    auto* bands = new QVBoxLayout(picHolder);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    bands->addWidget(tbrMenu);
    bands->addWidget(cToolbar1);

    // The captions and the values stand in two panels of the same rows, so
    // each caption stays level with its value however long either is.
    const auto rows = [](QWidget* panel) {
        auto* column = new QVBoxLayout(panel);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        return column;
    };
    for (QLabel* l : {lblFrom, lblReceive, lblNotes, lblContact, lblFromInf, lblReceiveInf,
             static_cast<QLabel*>(lblContactInf)})
        l->setMinimumHeight(kLine);
    // The call's own texts take the width the window has, as they always
    // did, rather than widening it for a long caller name.
    for (QLabel* l : {lblFromInf, lblReceiveInf, static_cast<QLabel*>(lblContactInf)})
        l->setSizePolicy(QSizePolicy::Ignored, l->sizePolicy().verticalPolicy());
    // Without a contact its row stays empty rather than giving its room away.
    for (QLabel* l : {lblContact, static_cast<QLabel*>(lblContactInf)}) {
        QSizePolicy policy = l->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        l->setSizePolicy(policy);
    }
    QVBoxLayout* titles = rows(tabTitels);
    titles->addWidget(lblFrom);
    titles->addSpacing(kLineGap);
    titles->addWidget(lblReceive);
    titles->addSpacing(kLineGap);
    // The Notes caption takes the spare height and stays at the top, matching txtNote's stretch in
    // the values panel.
    titles->addWidget(lblNotes, 1, Qt::AlignTop);
    titles->addSpacing(kNoteGap);
    titles->addWidget(lblContact);

    // txtBallon becomes a fixed 10-pixel square at the contact name's right edge, followed by a
    // 10-pixel gap. The balloon is attached to it in lblContactInf_MouseMove.
    txtBallon->setFixedSize(kBalloonAnchor, kBalloonAnchor);
    auto* contactRow = new QHBoxLayout;
    contactRow->setContentsMargins(0, 0, 0, 0);
    contactRow->setSpacing(0);
    contactRow->addWidget(lblContactInf, 1);
    contactRow->addWidget(txtBallon, 0, Qt::AlignVCenter);
    contactRow->addSpacing(kBalloonAnchor);
    QVBoxLayout* values = rows(tabDetails);
    values->addWidget(lblFromInf);
    values->addSpacing(kLineGap);
    values->addWidget(lblReceiveInf);
    values->addSpacing(kLineGap);
    values->addWidget(txtNote, 1);
    values->addSpacing(kNoteGap);
    values->addLayout(contactRow);

    tabContactPic->setFixedSize(kPictureSize);
    // The picture is scaled to it before the window is first laid out.
    imgContact->setFixedSize(kPictureSize);
    QVBoxLayout* picture = rows(tabContactPic);
    picture->addWidget(imgContact);

    auto* panels = new QHBoxLayout;
    panels->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    panels->setSpacing(kLineGap);
    panels->addWidget(tabTitels);
    panels->addWidget(tabDetails, 1);
    panels->addSpacing(kLineGap);
    panels->addWidget(tabContactPic, 0, Qt::AlignTop);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(picHolder);
    window->addLayout(panels, 1);
    // The window starts at 560 by 320 pixels.
    resize(kStartSize);
}

// Builds File > Exit and Edit > Prev and Next, each with a key; m_cMenu_Click dispatches on those
// keys, not on positions. tbrMenu is created here, so this must run after picHolder exists and
// before layOut adds it.
void frmCallDetails::CreateMenu()
{
    m_cMenu = new KeyedPopupMenu(this);
    const auto amp = [](int entry) -> QString { return QStringLiteral("&") + g_sTrans(entry); };
    const qint32 file = m_cMenu->AddItem(amp(21), {}, 0, 0, -1, false, true, QStringLiteral("mnuFileTop"));
    m_cMenu->AddItem(amp(29), {}, 0, file, -1, false, true, QStringLiteral("Exit"));
    const qint32 edit = m_cMenu->AddItem(amp(35), {}, 0, 0, -1, false, true, QStringLiteral("mnuEditTop"));
    m_cMenu->AddItem(amp(36), {}, 0, edit, -1, false, true, QStringLiteral("Prev"));
    m_cMenu->AddItem(amp(37), {}, 0, edit, -1, false, true, QStringLiteral("Next"));
    tbrMenu = named(new QMenuBar(picHolder), "tbrMenu");
    tbrMenu->setNativeMenuBar(false);
    m_cMenu->AttachMenuBar(tbrMenu);
    connect(m_cMenu, &KeyedPopupMenu::Click, this, &frmCallDetails::m_cMenu_Click);
}

void frmCallDetails::SetGrid(vbalGrid* grid)
{
    oGrid = grid;
    // With no rows, ShowCall ends the dialog, and exec then returns Rejected without showing.
    ShowCall();
    if (oGrid && oGrid->Rows() > 0)
        SetNavButtons(oGrid->SelectedRow(), oGrid->Rows());
}

QString frmCallDetails::cellText(qint32 column) const
{
    // Reads the given column of the grid's selected row; without a grid, the text is empty.
    return oGrid ? oGrid->CellText(oGrid->SelectedRow(), column) : QString();
}

void frmCallDetails::ShowCall()
{
    if (!oGrid || oGrid->Rows() < 1) {
        done(QDialog::Rejected);
        return;
    }
    const qint32 row = oGrid->SelectedRow();
    // The captions turn bold when the grid shows the caller cell in bold.
    SetLabelsBold(row >= 1 && oGrid->CellFont(row, CallColumn::Caller).bold());
    ShowPlainText(lblFromInf, cellText(CallColumn::Caller));
    ShowPlainText(lblReceiveInf, cellText(CallColumn::When));
    txtNote->setPlainText(forBox(cellText(CallColumn::Note)));
    // The stored form of the note, kept so SaveNote can tell a typed change from none.
    m_storedNote = TypingLimit::storedText(txtNote);
    // The call is kept as it is now, so its note goes to it even when the
    // grid is filled anew while the window is open.
    m_shown = ShownCallOf(*oGrid, row);
    m_shownRow = row;
    m_callerName = cellText(CallColumn::CallerName);
    m_callerNumber = cellText(CallColumn::CallerNumber);
    GetContact();
}

void frmCallDetails::SetLabelsBold(bool bold)
{
    for (QLabel* l : {lblFrom, lblReceive, lblFromInf, lblReceiveInf, lblContact}) {
        QFont font = l->font();
        font.setBold(bold);
        l->setFont(font);
    }
}

void frmCallDetails::GetContact()
{
    ContactRecord contact;
    // The contact is looked up by the caller's name and number. A negative index means none: the
    // name and its caption hide, and the balloon text empties.
    m_lContactIndex = FindContactRecordByNumber(m_callerName, m_callerNumber, contact);
    imgContact->clear();
    if (m_lContactIndex < 0) {
        lblContactInf->setText(QString());
        lblContactInf->hide();
        lblContact->hide();
        m_sContactInfo.clear();
        return;
    }
    ShowPlainText(lblContactInf, trimmed(contact.ContactName));
    lblContactInf->show();
    lblContact->show();
    const QString picture = trimmed(contact.PictureFile);
    // The picture loads only for a plain file name that reads as an image; otherwise the cleared
    // picture box stays empty.
    if (isPlainFileName(picture)) {
        const QPixmap pixmap(ContactPictures::folder() + picture);
        if (!pixmap.isNull())
            ShowPictureKeepingAspect(imgContact, pixmap);
    }
    m_sContactInfo = ContactInfoText(contact);
}

QString frmCallDetails::ContactInfoText(const ContactRecord& contact)
{
    // Handling, events mode and actions mode are joined by CR LF, and each line may be empty. The
    // contact's notes, if any, follow after a blank line under caption 511.
    QString text = handlingLine(contact.CallHandling) + u"\r\n" + modeLine(408, contact.EventsMode) + u"\r\n"
        + modeLine(491, contact.ActionsMode);
    const QString notes = trimmed(contact.Notes);
    if (!notes.isEmpty())
        text += u"\r\n\r\n" + g_sTrans(511) + u":\r\n" + notes;
    return text;
}

// With no shown call or no grid, nothing is written. A note at or over kNoteBytes is first cut to
// fit and shown cut in the box.
bool frmCallDetails::SaveNote()
{
    QString note = TypingLimit::storedText(txtNote);
    if (note.toUtf8().size() >= kNoteBytes) {
        note = ContactPictures::fitBytes(note, kNoteBytes);
        txtNote->setPlainText(forBox(note));
    }
    // A call that could not be read when it was shown is not written over.
    if (!m_shown || !oGrid)
        return true;
    if (::SaveNote(*oGrid, m_state.services.Dialogs(), *m_shown, m_shownRow, note)) {
        m_storedNote = note;
        return true;
    }
    // Only a typed note is kept back: a look at a call still closes on a full
    // disk, and a call that is gone takes no note.
    return note == m_storedNote || SharedFile::lastWriteFailure().isEmpty();
}

void frmCallDetails::step(qint32 by)
{
    if (!oGrid)
        return;
    const qint32 row = oGrid->SelectedRow();
    const qint32 target = row + by;
    // Moves only within rows 1 to Rows(); for example, Prev on row 1 does nothing.
    if (target < 1 || target > oGrid->Rows())
        return;
    // A note that was not written stays in the box, on its call.
    if (!SaveNote())
        return;
    // The note is saved before moving, so a failed save keeps the current row.
    oGrid->SetSelectedRow(target);
    ShowCall();
}

void frmCallDetails::cToolbar1_ButtonClick(qint32 index)
{
    switch (index) {
    case btnPrev:
        step(-1);
        break;
    case btnNext:
        step(1);
        break;
    case btnContact:
        openContact();
        break;
    default:
        break;
    }
    // After any button, and unless the window has unloaded, the arrows are reset from the current
    // row; a grid left empty closes the window.
    if (m_unloaded)
        return;
    if (oGrid && oGrid->Rows() > 0)
        SetNavButtons(oGrid->SelectedRow(), oGrid->Rows());
    else
        done(QDialog::Rejected);
}

void frmCallDetails::openContact(bool stored)
{
    WindowRequest request;
    // stored, or a found contact, opens the contact by its shown name and record index. Otherwise
    // the request carries only the caller's name and number.
    if (stored || m_lContactIndex != -1) {
        request.contactName = lblContactInf->text();
        request.contactRecord = m_lContactIndex;
    } else {
        request.callerName = m_callerName;
        request.callerNumber = m_callerNumber;
    }
    m_windows.open(QStringLiteral("frmContact"), request);
}

void frmCallDetails::SetNavButtons(qint32 current, qint32 count)
{
    QAction* prev = toolbarButtons.at(btnPrev);
    QAction* next = toolbarButtons.at(btnNext);
    prev->setEnabled(true);
    next->setEnabled(true);
    // Both arrows start enabled. A single row disables both, row 1 disables Prev, and the last row
    // disables Next; for example, row 3 of 3 leaves only Prev.
    if (count == 1) {
        prev->setEnabled(false);
        next->setEnabled(false);
    } else if (current == 1 && count > 1) {
        prev->setEnabled(false);
    } else if (current == count && count > 1) {
        next->setEnabled(false);
    }
}

void frmCallDetails::m_cMenu_Click(qint32 itemNumber)
{
    // Dispatches by item key, so Prev and Next go through the same path as the toolbar buttons.
    const QString key = m_cMenu->ItemKey(itemNumber);
    if (key == u"Exit")
        done(QDialog::Rejected);
    else if (key == u"Prev")
        cToolbar1_ButtonClick(btnPrev);
    else if (key == u"Next")
        cToolbar1_ButtonClick(btnNext);
}

void frmCallDetails::lblContactInf_Click()
{
    // While the window is busy, a click only ends the wait. Focus moves to the note before the
    // contact opens.
    if (cursor().shape() != Qt::ArrowCursor) {
        unsetCursor();
        return;
    }
    setCursor(Qt::WaitCursor);
    txtNote->setFocus();
    openContact(true);
    unsetCursor();
}

void frmCallDetails::lblContactInf_MouseMove()
{
    // The balloon shows once each time the mouse comes onto the name; Form_MouseMove clears the
    // flag when the mouse is over the window or panels.
    if (m_bBalloonShown)
        return;
    m_bBalloonShown = true;
    m_cBalloon.setTextBox(txtBallon);
    ShowTextBoxBalloon(m_cBalloon, lblContactInf->text(), m_sContactInfo);
}

void frmCallDetails::Form_MouseMove()
{
    txtNote->setFocus();
    m_bBalloonShown = false;
}

bool frmCallDetails::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseMove) {
        if (watched == lblContactInf)
            lblContactInf_MouseMove();
        else if (watched == this || watched == tabDetails || watched == tabTitels)
            Form_MouseMove();
    }
    // The event is not stopped here; the result is whatever QDialog's filter returns.
    return QDialog::eventFilter(watched, event);
}

int frmCallDetails::exec()
{
    // An already-unloaded dialog, for example one ended by SetGrid on an empty grid, returns
    // Rejected without showing.
    if (m_unloaded)
        return QDialog::Rejected;
    return QDialog::exec();
}

void frmCallDetails::done(int result)
{
    // A note that was not written keeps the window open with it; the message
    // said why.
    if (!m_unloaded && oGrid && oGrid->Rows() > 0 && !SaveNote())
        return;
    // The unload runs once, so a later done skips both the save and the unload.
    if (!m_unloaded)
        Form_Unload();
    QDialog::done(result);
}

void frmCallDetails::Form_Unload()
{
    // m_unloaded is set first so that later done or destructor calls do not unload again. The save
    // result is ignored, since the window closes anyway. The balloon is then hidden and detached
    // from txtBallon.
    m_unloaded = true;
    if (oGrid && oGrid->Rows() > 0)
        SaveNote();
    m_cBalloon.HideBalloonTip();
    m_cBalloon.setTextBox(nullptr);
}

#include "moc_frmCallDetails.cpp"
