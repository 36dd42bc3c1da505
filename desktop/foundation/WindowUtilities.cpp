/*
 * Shared helpers for the desktop's windows: mirrored placement, message boxes, list fillers, file
 * copies through dialogs, caption translation and small widget settings. Each combo filler clears
 * its list, lets pending events run between entries, and stops if a QPointer shows that the combo
 * was destroyed meanwhile. File copies go through CopyFileReplacing, whose failures leave a reason
 * in SharedFile for ShowWriteFailure to report. Message boxes take the application's layout
 * direction from g_bRTL.
 */
#include "desktop/foundation/WindowUtilities.h"

#include "common/SharedFile.h"

#include "common/Waits.h"
#include "desktop/foundation/DialogProvider.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/cTextBoxXP.h"
#include "desktop/foundation/mdlCommDialog.h"
#include "platform/TelephonyControl.h"
#include "platform/WaveControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegion>
#include <QStyle>

#include <QWidget>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Dynamic property name under which PlaceMirrored keeps the unmirrored rectangle for
// LogicalGeometry.
constexpr char kLogicalGeometry[] = "logicalGeometry";

// Lets pending events run, as the list fillers do between entries.
void letEventsRun()
{
    WaitLettingEventsRun(0);
}

} // namespace

void PlaceMirrored(QWidget* widget, const QRect& logical)
{
    // Kept so that later moves can start from the logical rectangle, not the mirrored one.
    widget->setProperty(kLogicalGeometry, logical);
    const QWidget* parent = widget->parentWidget();
    // visualRect flips x inside the parent's rectangle when the parent reads right to left. With a
    // parent width of 400, a logical x of 10 and a width of 100, the widget lands at x 290. Left
    // to right, the rectangle is unchanged.
    widget->setGeometry(
        parent ? QStyle::visualRect(parent->layoutDirection(), parent->rect(), logical) : logical);
}

QRect LogicalGeometry(const QWidget* widget)
{
    const QVariant kept = widget->property(kLogicalGeometry);
    // A widget never placed through PlaceMirrored reports its plain geometry.
    return kept.isValid() ? kept.toRect() : widget->geometry();
}

qint16 ShowMessage(DialogProvider& dialogs, const QString& text, bool yesNo)
{
    MessageBoxRequest request;
    // The box opens over whichever window is active, possibly none.
    request.owner = QApplication::activeWindow();
    request.title = QStringLiteral("Ringvale");
    request.text = text;
    request.yesNo = yesNo;
    request.rightToLeft = g_bRTL();
    // The provider's answer code is returned unchanged, for the caller to compare.
    return dialogs.messageBox(request);
}

void ShowWriteFailure(DialogProvider& dialogs, const QString& what)
{
    const QString reason = SharedFile::lastWriteFailure();
    // The reason from the last failed shared write is appended when there is one, giving "what:
    // reason".
    const QString text = reason.isEmpty() ? what : what + QStringLiteral(": ") + reason;
    // Written before the box opens, so the text is on standard error while the box waits for an
    // answer.
    std::fprintf(stderr, "Ringvale: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
    ShowMessage(dialogs, text, false);
}

// The isolates make the text's direction resolve on its own, so it does not reorder the sentence
// around it.
QString WithOwnDirection(const QString& text)
{
    // First strong isolate ... pop directional isolate.
    return QChar(0x2068) + text + QChar(0x2069);
}

void SetFormRegionFromContainer(QWidget* container)
{
    if (!container)
        return;
    QRegion region;
    bool any = false;
    // Only direct children count. Windows among them are skipped, because their geometry is not in
    // the container's coordinates.
    const QList<QWidget*> children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (const QWidget* child : children) {
        if (child->isWindow())
            continue;
        region += child->geometry();
        any = true;
    }
    // The mask is the union of the children's rectangles. With no children the mask is cleared, so
    // the whole container shows rather than nothing.
    if (any)
        container->setMask(region);
    else
        container->clearMask();
}

bool FillModemLineCombo(TelephonyControl& tapi, QComboBox* combo, bool recommendedOnly)
{
    if (!combo)
        return false;
    // An event handler may close the window while events run.
    const QPointer<QComboBox> alive(combo);
    // The old selection is restored by position, not by name. With selection 2 and three lines
    // listed it stays 2; with one line listed, nothing is selected.
    const int selected = combo->currentIndex();
    combo->clear();
    for (qint32 i = 0; i < tapi.DeviceCount(); ++i) {
        letEventsRun();
        if (!alive)
            return false;
        // Changes the control's current line as a side effect: after the loop, the current line is
        // the last device tried.
        tapi.setCurrentLine(i);
        DeviceCaps caps;
        // Devices whose capabilities cannot be read are left out. With recommendedOnly, so is any
        // device lacking either capability flag.
        if (tapi.GetDeviceCaps(caps) != LineResult::Ok)
            continue;
        if (recommendedOnly && !(caps.CallerIdCapability && caps.TapiCapability))
            continue;
        combo->addItem(caps.DeviceName);
    }
    // False when nothing was listed; true only when at least one line was added.
    if (combo->count() == 0)
        return false;
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
    return true;
}

void FillSoundDeviceCombo(const WaveControl& wave, QComboBox* combo)
{
    if (!combo)
        return;
    // An event handler may close the window while events run.
    const QPointer<QComboBox> alive(combo);
    combo->clear();
    for (qint32 i = 0; i < wave.OutDeviceCount(); ++i) {
        letEventsRun();
        if (!alive)
            return;
        OutDeviceCaps caps;
        // Only devices that report themselves as playable are listed, so list positions need not
        // match device indices.
        if (wave.GetOutDeviceCaps(i, caps) && caps.Playable)
            combo->addItem(caps.DeviceName);
    }
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

void FillFileCombo(QComboBox* combo, const QString& pattern, const QString& select)
{
    if (!combo)
        return;
    // An event handler may close the window while events run.
    const QPointer<QComboBox> alive(combo);
    combo->clear();
    const QFileInfo where(pattern);
    const QStringList names = QDir(where.path())
                                  .entryList(QStringList{where.fileName()}, QDir::Files | QDir::Hidden,
                                      QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        letEventsRun();
        if (!alive)
            return;
        combo->addItem(name);
    }
    if (!select.isEmpty()) {
        // An editable combo shows select even if no such file is listed. A fixed one selects the
        // case-insensitive match, or nothing (-1) when there is none.
        if (combo->isEditable())
            combo->setEditText(select);
        else
            combo->setCurrentIndex(combo->findText(select, Qt::MatchFixedString));
    } else {
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
}

QString AddSoundFile(CommonDialogs& dialogs, QWidget* owner, const QString& folder)
{
    // The record is shared through dialogs; only its filter and title are set here.
    OpenFileName& ofn = dialogs.g_OpenFileName();
    ofn.lpstrFilter = {{QStringLiteral("wav (*.wav)"), QStringLiteral("*.wav")}};
    ofn.lpstrTitle = QStringLiteral("Add Sound");
    const SelectedFiles chosen = dialogs.ShowOpenDialog(owner, kCenterOnOwner);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return {};
    // Only the first chosen file is used. It keeps its name in the target folder and replaces a
    // file of that name.
    const QString name = chosen.Files.constFirst();
    if (!CopyFileReplacing(chosen.Path + name, QDir(folder).filePath(name)))
        return {};
    return name;
}

void SaveFileAs(
    CommonDialogs& dialogs, const QString& source, QWidget* owner, const QString& ext, bool createEmpty)
{
    if (source.isEmpty())
        return;
    using namespace OpenFileFlags;
    OpenFileName& ofn = dialogs.g_OpenFileName();
    // The flags are set in full, clearing any left by an earlier use of the shared record.
    ofn.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER | OFN_LONGNAMES;
    // A copy replaces the chosen file: ask first. An empty file never does.
    if (!createEmpty)
        ofn.Flags |= OFN_OVERWRITEPROMPT;
    ofn.lpstrTitle = QStringLiteral("Save");
    ofn.lpstrFilter = {{ext + u" (*." + ext + u')', u"*." + ext}};
    const SelectedFiles chosen = dialogs.ShowSaveDialog(owner, QFileInfo(source).fileName(), kCenterOnOwner);
    if (chosen.Cancelled || chosen.Files.isEmpty())
        return;
    const QString target = chosen.Path + chosen.Files.constFirst();
    if (createEmpty) {
        // Never made through a link at the name.
        const int fd = ::open(QFile::encodeName(target + u".txt").constData(),
            O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // The copy's result is not reported to the caller.
    CopyFileReplacing(source, target);
}

void ShowTextBoxBalloon(cTextBoxXP& box, const QString& title, const QString& text)
{
    box.setBalloonTipText(text);
    box.setBalloonTipIcon(1);
    box.setBalloonTipTitle(title);
    box.ShowBalloonTip();
}

bool CopyFileReplacing(const QString& source, const QString& target)
{
    const QFileInfo from(source);
    const QFileInfo to(target);
    if (!from.isFile()) {
        // The reason is left where ShowWriteFailure reads it.
        SharedFile::setWriteFailure(QStringLiteral("cannot copy %1 to %2: not a file").arg(source, target));
        return false;
    }
    // Copying a file onto itself, also by way of a link, is skipped and counts as success.
    // Canonical paths resolve links and are compared only when the target exists.
    if (to.exists() && from.canonicalFilePath() == to.canonicalFilePath())
        return true;
    // A file of ours is private; one that is replaced keeps its own rights;
    // a link at the target's name is replaced, never written through.
    return SharedFile::replaceWithCopyOf(target, source);
}

void SetTranslatedCaption(QWidget* widget, int entry)
{
    const QString text = g_sTrans(entry);
    // A missing entry leaves the current caption in place.
    if (text.isEmpty())
        return;
    // Labels and buttons take the text as their own; any other widget takes it as its window
    // title.
    if (auto* label = qobject_cast<QLabel*>(widget))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->setText(text);
    else
        widget->setWindowTitle(text);
}

QString StoredCheckState(const QCheckBox* box)
{
    // Stored as "1" for checked, "2" for partly checked and "0" otherwise.
    switch (box->checkState()) {
    case Qt::Checked:
        return QStringLiteral("1");
    case Qt::PartiallyChecked:
        return QStringLiteral("2");
    default:
        return QStringLiteral("0");
    }
}

void SetTextBoxEnabled(QWidget* box, bool enabled)
{
    box->setEnabled(enabled);
    QPalette colours = box->palette();
    // Taken from the application palette, so the colour never builds on an earlier call's: Base
    // when enabled, Button when disabled.
    const QColor background
        = QApplication::palette().color(QPalette::Active, enabled ? QPalette::Base : QPalette::Button);
    // Set in every colour group, so a disabled box shows this background instead of the style's
    // disabled one.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        colours.setColor(group, QPalette::Base, background);
    box->setPalette(colours);
}
