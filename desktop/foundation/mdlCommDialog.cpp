/*
 * Runs the Open, Save and Colour dialogs through a DialogProvider, turning the kept OpenFileName
 * and custom colour list into requests and writing what the user chose back into them. Both file
 * dialogs go through showFileDialog, which builds the request from m_openFileName and, when
 * accepted, stores the chosen path and filter index so the next dialog starts from them;
 * selectedFrom then splits the path into folder and name. The Colour dialog seeds the 16 custom
 * colours on its first use. Colours cross between QColor and 0x00BBGGRR here.
 */
#include "desktop/foundation/mdlCommDialog.h"

#include "desktop/foundation/DialogProvider.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

const QList<qint32>& seedCustomColors()
{
    // Built once on the first call: eight fixed colours, then grey 160,160,160 until there are 16.
    static const QList<qint32> seed = [] {
        QList<qint32> colours = {
            ColorRefFromColor(QColor(139, 155, 184)),
            ColorRefFromColor(QColor(188, 213, 254)),
            ColorRefFromColor(QColor(115, 172, 183)),
            ColorRefFromColor(QColor(200, 249, 198)),
            ColorRefFromColor(QColor(189, 194, 253)),
            ColorRefFromColor(QColor(200, 249, 255)),
            ColorRefFromColor(QColor(108, 213, 210)),
            ColorRefFromColor(QColor(236, 164, 236)),
        };
        while (colours.size() < 16)
            colours << ColorRefFromColor(QColor(160, 160, 160));
        return colours;
    }();
    return seed;
}

// The owner's outer rectangle, or the screen's (the owner's screen when there
// is one).
QRect centreArea(QWidget* owner, qint16 centerMode)
{
    // The owner's top-level window is used, so passing a child control centres the dialog on the
    // whole window.
    QWidget* window = owner ? owner->window() : nullptr;
    // The owner's frame only for kCenterOnOwner with an owner; any other mode, or no owner, uses a
    // screen, and an empty rectangle when there is no screen.
    if (centerMode == kCenterOnOwner && window)
        return window->frameGeometry();
    QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

SelectedFiles selectedFrom(const FileDialogResult& result)
{
    SelectedFiles files;
    // A cancel or an empty path gives the defaults: Count 0, no file, empty Path, Cancelled.
    if (!result.accepted || result.path.isEmpty())
        return files;
    const QFileInfo chosen(result.path);
    files.Count = 1;
    files.Files << chosen.fileName();
    // "/home/u/a.wav" gives Files "a.wav" and Path "/home/u/"; the separator is added only when
    // the folder lacks one.
    files.Path = QDir::toNativeSeparators(chosen.absolutePath());
    if (!files.Path.endsWith(QDir::separator()))
        files.Path += QDir::separator();
    files.Cancelled = false;
    return files;
}

} // namespace

SelectedFiles CommonDialogs::showFileDialog(int kind, QWidget* owner, qint16 centerMode)
{
    OpenFileName& ofn = m_openFileName;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind(kind);
    request.owner = owner;
    request.title = ofn.lpstrTitle;
    request.nameFilters = NameFiltersFor(ofn.lpstrFilter);
    request.filterIndex = ofn.nFilterIndex;
    request.startName = ofn.lpstrFile;
    // Only a Save whose Flags hold 0x2 asks before replacing; an Open never does.
    request.confirmOverwrite
        = kind == FileDialogRequest::Save && (ofn.Flags & OpenFileFlags::OFN_OVERWRITEPROMPT);
    request.centreOn = centreArea(owner, centerMode);

    const FileDialogResult result = m_provider.fileDialog(request);
    // A cancel leaves the last name and filter as they were.
    if (result.accepted) {
        ofn.nFilterIndex = result.filterIndex;
        ofn.lpstrFile = result.path;
    }
    return selectedFrom(result);
}

SelectedFiles CommonDialogs::ShowOpenDialog(QWidget* owner, qint16 centerMode)
{
    // Open overwrites Flags, and the value it writes is nonzero and lacks OFN_OVERWRITEPROMPT, so
    // a later Save whose caller did not reset Flags keeps these flags and does not ask.
    m_openFileName.Flags = OpenFileFlags::OpenDialog;
    return showFileDialog(FileDialogRequest::Open, owner, centerMode);
}

SelectedFiles CommonDialogs::ShowSaveDialog(QWidget* owner, const QString& defaultName, qint16 centerMode)
{
    OpenFileName& ofn = m_openFileName;
    ofn.lpstrFile = defaultName;
    // The default applies only while Flags is 0; any value a caller set is kept.
    if (ofn.Flags == 0)
        ofn.Flags = OpenFileFlags::SaveDialogDefault;
    return showFileDialog(FileDialogRequest::Save, owner, centerMode);
}

ColorChoice CommonDialogs::ShowColorDialog(QWidget* owner, qint16 centerMode)
{
    QList<qint32>& custom = m_customColors;
    // Seeded only while the list is empty, which is before the first Colour dialog.
    if (custom.isEmpty())
        custom = seedCustomColors();

    ColorDialogRequest request;
    request.owner = owner;
    request.initial = Qt::white;
    for (const qint32 colour : custom)
        request.customColors << ColorFromColorRef(colour);
    request.centreOn = centreArea(owner, centerMode);

    const ColorDialogResult result = m_provider.colorDialog(request);
    // Copied back position by position up to the shorter list, skipping invalid colours, and also
    // after a cancel, so edited custom colours survive it.
    for (int i = 0; i < custom.size() && i < result.customColors.size(); ++i) {
        if (result.customColors[i].isValid())
            custom[i] = ColorRefFromColor(result.customColors[i]);
    }
    ColorChoice choice;
    // A cancel, or an invalid colour, leaves Color -1 and Cancelled true.
    if (result.accepted && result.color.isValid()) {
        choice.Color = ColorRefFromColor(result.color);
        choice.Cancelled = false;
    }
    return choice;
}

QStringList NameFiltersFor(const QList<FileFilter>& filters)
{
    QStringList names;
    for (const FileFilter& filter : filters) {
        // Patterns split on ';' with empty parts dropped and joined by spaces; "*.txt" with an
        // empty description gives "*.txt", and an empty pattern keeps the description alone.
        const QString patterns = filter.pattern.split(u';', Qt::SkipEmptyParts).join(u' ').trimmed();
        const QString description = filter.description.trimmed();
        if (patterns.isEmpty() || description.endsWith(u'(' + patterns + u')'))
            names << description;
        else if (description.isEmpty())
            names << patterns;
        else
            names << description + u" (" + patterns + u')';
    }
    return names;
}

QColor ColorFromColorRef(qint32 colorRef)
{
    const quint32 value = quint32(colorRef);
    // Red is the low byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
    // 255.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

qint32 ColorRefFromColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    // Converted to RGB first; alpha is dropped.
    return qint32(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}
