/*
 * Asks for a translation file name on behalf of frmTranser, which sets sNewOrEdit to "NEW" or
 * "EDIT" and, when renaming, the original name and direction. cmdOK_Click refuses an empty name,
 * one already listed in any letter case, and one that is not a plain visible file name. It then
 * creates a new file or rewrites the old one under the new name. On success it refreshes the
 * editor's lists with the new name as target and reloads the grid.
 */
#include "desktop/settings/frmTransFile.h"

#include "common/TranslationFile.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/frmTranser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>

namespace {

const QString kNameTaken = QStringLiteral("Translation name already exist");

// A name that stays a visible file of the folder.
bool plainName(const QString& name)
{
    // A leading dot would make a hidden file, which the editor's Files-only folder listing leaves
    // out; a NUL character cannot be part of a file name.
    return TranslationFile::pathFor(name).has_value() && !name.startsWith(u'.') && !name.contains(QChar(0));
}

bool listed(const QComboBox* list, const QString& name, const QString& except = QString())
{
    for (int i = 0; i < list->count(); ++i) {
        const QString other = list->itemText(i);
        // The comparison ignores case, and only the exact except text is skipped. For example,
        // when renaming "Alpha" to "alpha", the listed "Alpha" is skipped and the rename passes,
        // while renaming it to "Beta" fails if "BETA" is listed.
        if (other != except && other.toLower() == name.toLower())
            return true;
    }
    return false;
}

} // namespace

frmTransFile::frmTransFile(frmTranser* editor)
    : QDialog(editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("frmTransFile"));
    setWindowTitle(QStringLiteral("Translation Name"));
    setLayoutDirection(Qt::LeftToRight);
    txtTransFileName = new QLineEdit(this);
    chkRTL = new QCheckBox(QStringLiteral("RTL"), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdOK->setDefault(true);
    auto* window = new QVBoxLayout(this);
    window->addWidget(txtTransFileName);
    window->addWidget(chkRTL);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    window->addWidget(buttons);
    connect(cmdOK, &QPushButton::clicked, this, &frmTransFile::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTransFile::cmdCancel_Click);
}

void frmTransFile::cmdOK_Click()
{
    const QString name = txtTransFileName->text();
    // Any value other than "EDIT", including an unset one, means creation.
    const bool renaming = sNewOrEdit == u"EDIT";
    // Another translation of that name, whatever the case of its letters.
    if (name.isEmpty() || listed(m_editor->cmbSource, name, renaming ? sOriginalTransName : QString())) {
        // An empty name gets the same message as a taken one.
        ShowMessage(m_editor->services().Dialogs(), kNameTaken, false);
        return;
    }
    if (!plainName(name)) {
        ShowMessage(m_editor->services().Dialogs(),
            QStringLiteral("A translation name is a plain file name: no folder, no leading dot."), false);
        return;
    }
    const bool done
        = renaming ? RenameTranslationFile(sOriginalTransName, name) : CreateTranslationFile(name);
    if (!done) {
        ShowWriteFailure(
            m_editor->services().Dialogs(), QStringLiteral("The translation file could not be written"));
        return;
    }
    // The source list resets to its first name, and the target list selects the new name so that
    // the load below shows it.
    m_editor->SetCmbs(QString(), name);
    m_editor->cmdLoad_Click();
    accept();
}

bool frmTransFile::CreateTranslationFile(const QString& name)
{
    const std::optional<QString> path = TranslationFile::pathFor(name);
    // A failed path lookup returns false before anything is written; the RTL box decides the
    // direction of the new file.
    return path && TranslationFile::write(*path, TranslationFile::newTranslation(chkRTL->isChecked()));
}

bool frmTransFile::RenameTranslationFile(const QString& oldName, const QString& newName)
{
    const std::optional<QString> from = TranslationFile::pathFor(oldName);
    const std::optional<QString> to = TranslationFile::pathFor(newName);
    if (!from || !to)
        return false;
    // A file shorter than kLineCount lines is still renamed; any other read error stops before a
    // file is written.
    TranslationFile::ReadResult read = TranslationFile::readLines(*from, TranslationFile::kLineCount);
    if (read.error != TranslationFile::NoError && read.error != TranslationFile::InputPastEnd)
        return false;
    // Pads a short file with empty lines so the direction index and the write cover every line.
    read.lines.resize(TranslationFile::kLineCount);
    // Line numbers count from 1, so the direction line sits at index kDirectionLine - 1.
    read.lines[TranslationFile::kDirectionLine - 1]
        = chkRTL->isChecked() ? TranslationFile::kRightToLeft : TranslationFile::kLeftToRight;
    // The new file is written before the old one is removed, so a failed write leaves the old
    // translation in place.
    if (!TranslationFile::write(*to, read.lines))
        return false;
    // When both names resolve to one path, the file just written is kept. A failed removal is only
    // logged, and true is still returned, so both files stay listed.
    if (*to != *from && !QFile::remove(*from))
        std::fprintf(
            stderr, "Ringvale: the translation %s was copied but not removed\n", qPrintable(oldName));
    return true;
}

#include "moc_frmTransFile.cpp"
