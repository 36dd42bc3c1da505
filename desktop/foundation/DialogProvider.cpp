/*
 * Shows Qt's own non-native file, colour and message dialogs for the provider, centres each on the
 * requested area when it first shows, and turns the outcome into plain result values. The file
 * dialog maps a one-based filter index to and from Qt's filter names. The colour dialog copies the
 * caller's custom colours into Qt's shared well, reordered, and reads the whole well back. The
 * message box answers with numbers: 6 for Yes, 7 for No, 1 for OK.
 */
#include "desktop/foundation/DialogProvider.h"

#include "desktop/foundation/mdlFunctions.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// Qt's custom-colour well is filled column by column, two rows of eight;
// the table is meant to be read row by row.
int customWell(int index)
{
    // Holds for indices 0 to 15: index 1 goes to well 2, index 8 to well 1, index 9 to (9 % 8) * 2
    // + 9 / 8 = 3.
    return (index % 8) * 2 + index / 8;
}

// Places the dialog when it first shows, as the user first sees it.
class CentreOnShow : public QObject {
public:
    // The filter is the dialog's child, so it is deleted with the dialog.
    CentreOnShow(QWidget* dialog, const QRect& area)
        : QObject(dialog)
        , m_area(area)
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An invalid area leaves Qt's own placement. Removing the filter after the first show lets
        // later shows keep where the user moved it, and returning false lets the dialog handle the
        // show as usual.
        if (event->type() == QEvent::Show && m_area.isValid()) {
            auto* dialog = static_cast<QWidget*>(watched);
            dialog->move(CenteredDialogPosition(dialog->frameGeometry(), m_area));
            watched->removeEventFilter(this);
        }
        return false;
    }

private:
    QRect m_area;
};

} // namespace

QPoint CenteredDialogPosition(const QRect& dialog, const QRect& area)
{
    // Area 0,0 1024x768 and a 301x200 dialog give x = 512 - 150.5 = 361.5 and y = 384 - 100 = 284
    // before RoundHalfEven.
    const double x = area.left() + area.width() / 2.0 - dialog.width() / 2.0;
    const double y = area.top() + area.height() / 2.0 - dialog.height() / 2.0;
    return QPoint(int(RoundHalfEven(x)), int(RoundHalfEven(y)));
}

FileDialogResult QtDialogProvider::fileDialog(const FileDialogRequest& request)
{
    QFileDialog dialog(request.owner, request.title);
    dialog.setObjectName(request.kind == FileDialogRequest::Open ? QStringLiteral("OpenDialog")
                                                                 : QStringLiteral("SaveDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The type list names the kinds; their patterns only filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    if (request.kind == FileDialogRequest::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    }
    if (!request.nameFilters.isEmpty()) {
        dialog.setNameFilters(request.nameFilters);
        // filterIndex is one-based; 0, or an index past the list (5 with three filters), falls
        // back to the first filter.
        dialog.selectNameFilter(
            request.nameFilters.value(request.filterIndex - 1, request.nameFilters.first()));
    }
    // A blank start name leaves no file selected.
    const QString start = request.startName.trimmed();
    if (!start.isEmpty())
        dialog.selectFile(start);
    new CentreOnShow(&dialog, request.centreOn);

    FileDialogResult result;
    // Starting from the request's index means a cancel, or a selected filter not in the list,
    // returns that index unchanged.
    result.filterIndex = request.filterIndex;
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return result;
    result.accepted = true;
    result.path = dialog.selectedFiles().constFirst();
    const qsizetype filter = request.nameFilters.indexOf(dialog.selectedNameFilter());
    if (filter >= 0)
        result.filterIndex = int(filter) + 1;
    return result;
}

ColorDialogResult QtDialogProvider::colorDialog(const ColorDialogRequest& request)
{
    // The copy is capped at the well's size, and any index whose reordered slot lies past the well
    // is skipped.
    const int count = qMin(int(request.customColors.size()), QColorDialog::customCount());
    for (int i = 0; i < count && customWell(i) < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(customWell(i), request.customColors[i]);
    QColorDialog dialog(request.initial, request.owner);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    new CentreOnShow(&dialog, request.centreOn);

    ColorDialogResult result;
    result.accepted = dialog.exec() == QDialog::Accepted;
    if (result.accepted)
        result.color = dialog.selectedColor();
    // The whole well comes back in table order, so the caller receives every slot, including ones
    // it did not pass in.
    for (int i = 0; i < QColorDialog::customCount() && customWell(i) < QColorDialog::customCount(); ++i)
        result.customColors << QColorDialog::customColor(customWell(i));
    return result;
}

qint16 QtDialogProvider::messageBox(const MessageBoxRequest& request)
{
    QMessageBox box(QMessageBox::Information, request.title, request.text,
        request.yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, request.owner);
    box.setObjectName(QStringLiteral("MessageBox"));
    // Messages name files, callers and servers' answers: never markup.
    box.setTextFormat(Qt::PlainText);
    if (request.rightToLeft)
        box.setLayoutDirection(Qt::RightToLeft);
    // Any result other than Yes or No returns 7 in a yes/no box and 1 in an OK box.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return 6;
    case QMessageBox::No:
        return 7;
    default:
        return request.yesNo ? 7 : 1;
    }
}
