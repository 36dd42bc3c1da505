/*
 * Edits one translation entry for frmTranser, which fills the code, category, source and current
 * translation before exec. cmdOK_Click checks the code and writes the new text into the editor's
 * shared edit buffer. It saves that buffer under the target file's name, then reloads the editor
 * grid with the same row selected.
 */
#include "desktop/settings/frmTrans.h"

#include "common/TranslationFile.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/DialogButtons.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/frmTranser.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

frmTrans::frmTrans(frmTranser* editor)
    : QDialog(editor)
    , m_editor(editor)
{
    setObjectName(QStringLiteral("frmTrans"));
    setWindowTitle(QStringLiteral("Translation"));
    setLayoutDirection(Qt::LeftToRight);
    lblCode = new QLabel(this);
    lblCat = new QLabel(this);
    txtSrc = new QPlainTextEdit(this);
    // Only txtTrn reaches the buffer; the source text is shown for reference.
    txtSrc->setReadOnly(true);
    txtTrn = new QPlainTextEdit(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("Close"), this);
    cmdOK->setDefault(true);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Code:"), this), 0, 0);
    grid->addWidget(lblCode, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Category:"), this), 1, 0);
    grid->addWidget(lblCat, 1, 1);
    grid->addWidget(txtSrc, 2, 0, 1, 2);
    grid->addWidget(txtTrn, 3, 0, 1, 2);
    auto* buttons = DialogButtons(this, cmdOK, cmdCancel);
    grid->addWidget(buttons, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    resize(420, 300);
    connect(cmdOK, &QPushButton::clicked, this, &frmTrans::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmTrans::cmdCancel_Click);
}

void frmTrans::cmdOK_Click()
{
    bool number = false;
    const int code = lblCode->text().toInt(&number);
    // Rejects, without any message, a label that does not parse or that names the direction line
    // or anything at or below it, as well as anything past the last line. For example, code
    // kDirectionLine + 1 passes and kLineCount passes, but kLineCount + 1 does not.
    if (!number || code <= TranslationFile::kDirectionLine || code > TranslationFile::kLineCount)
        return;
    const QString target = m_editor->cmbTrans->currentText();
    // The buffer holds the loaded translation's lines: saved under another
    // name they would replace that file.
    TranslationEditBuffer& buffer = m_editor->editBuffer();
    if (buffer.fileName() != target) {
        ShowMessage(m_editor->services().Dialogs(),
            QStringLiteral("The translation chosen is not the one loaded: press Load first."), false);
        return;
    }
    // The entry is changed in memory first; if saving fails, the buffer keeps the new text while
    // the file keeps the old one.
    buffer.setEntry(code, txtTrn->toPlainText());
    if (!buffer.save(target)) {
        ShowWriteFailure(
            m_editor->services().Dialogs(), QStringLiteral("The translation could not be saved"));
        return;
    }
    // FillTable reloads the buffer from the saved file and reselects the row that was
    // double-clicked, counted from 1.
    m_editor->FillTable(lSelectedRowNum);
    accept();
}

#include "moc_frmTrans.cpp"
