/*
 * Edits translation files, showing a source translation beside a target, one row per entry code.
 * The constructor lists the files in the translation folder and selects the source in use from the
 * Select setting. It then loads the grid, reading the target's lines into m_editBuffer, which
 * frmTrans edits and saves. New, Edit and Delete act on the target through frmTransFile or file
 * removal, and refuse any file whose first line is not the user mark. Double-clicking a row, or
 * Edit Value on the selected row, opens frmTrans for that entry.
 */
#include "desktop/settings/frmTranser.h"

#include "common/SettingsTable.h"
#include "common/TranslationFile.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/settings/frmTrans.h"
#include "desktop/settings/frmTransFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include <cstdio>

namespace {

// The values equal the table's column indexes 0 to 3, which FillTable and vbalGrid1_DblClick rely
// on.
enum Column { Code, Category, Source, Trans };

const QString kBasicRefused = QStringLiteral("Can't edit/delete basic translations");

// The first lines of a listed translation; fewer when it is short or unreadable.
QStringList headerLines(const QString& name, int count)
{
    // A name without a path gives an empty list, so the callers see "no lines" rather than an
    // error.
    const std::optional<QString> path = TranslationFile::pathFor(name);
    return path ? TranslationFile::readLines(*path, count).lines : QStringList();
}

QStringList allLines(const QString& name)
{
    // Padded to kLineCount so that FillTable can read source.at(code - 1) for every code, even
    // from a short or unreadable file.
    QStringList lines = headerLines(name, TranslationFile::kLineCount);
    lines.resize(TranslationFile::kLineCount);
    return lines;
}

} // namespace

frmTranser::frmTranser(const DesktopServices& services, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmTranser"));
    setWindowTitle(QStringLiteral("Translator"));
    // Fixed English: the editor keeps left to right whatever the translation.
    setLayoutDirection(Qt::LeftToRight);

    lblSource = new QLabel(QStringLiteral("Source"), this);
    cmbSource = new QComboBox(this);
    Label1 = new QLabel(QStringLiteral("Trans"), this);
    cmbTrans = new QComboBox(this);
    cmdLoad = new QPushButton(QStringLiteral("Load"), this);
    cmdNew = new QPushButton(QStringLiteral("New"), this);
    cmdEdit = new QPushButton(QStringLiteral("Edit"), this);
    cmdDelete = new QPushButton(QStringLiteral("Delete"), this);
    cmdEditValue = new QPushButton(QStringLiteral("Edit Value"), this);
    // The four columns follow the Column enum.
    vbalGrid1 = new QTableWidget(0, 4, this);
    vbalGrid1->setHorizontalHeaderLabels({QStringLiteral("Code"), QStringLiteral("Category"),
        QStringLiteral("Source"), QStringLiteral("Trans")});
    vbalGrid1->setColumnWidth(Code, 70);
    vbalGrid1->setColumnWidth(Category, 120);
    vbalGrid1->setColumnWidth(Source, 200);
    vbalGrid1->horizontalHeader()->setStretchLastSection(true);
    vbalGrid1->verticalHeader()->setVisible(false);
    vbalGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    vbalGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited in place; every change goes through frmTrans and is saved to the
    // file.
    vbalGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vbalStatusBar1 = new QStatusBar(this);
    vbalStatusBar1->setSizeGripEnabled(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(lblSource, 0, 0);
    grid->addWidget(cmbSource, 0, 1);
    grid->addWidget(cmdLoad, 0, 2);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(cmbTrans, 1, 1);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {cmdNew, cmdEdit, cmdDelete, cmdEditValue})
        buttons->addWidget(button);
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 2, 1, 2);
    grid->addWidget(vbalGrid1, 2, 0, 1, 4);
    grid->addWidget(vbalStatusBar1, 3, 0, 1, 4);
    grid->setColumnStretch(3, 1);
    resize(720, 480);

    connect(cmdLoad, &QPushButton::clicked, this, &frmTranser::cmdLoad_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmTranser::cmdNew_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmTranser::cmdEdit_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmTranser::cmdDelete_Click);
    connect(cmdEditValue, &QPushButton::clicked, this, &frmTranser::cmdEditValue_Click);
    // The table counts rows from 0, while vbalGrid1_DblClick counts from 1.
    connect(vbalGrid1, &QTableWidget::cellDoubleClicked, this,
        [this](int row, int) { vbalGrid1_DblClick(row + 1); });

    // Both lists start on their first name; then the source moves to the translation in use when
    // it is listed, and the grid is loaded.
    SetCmbs(QString(), QString());
    const int inUse = cmbSource->findText(SettingText(Setting::Select));
    if (inUse >= 0)
        cmbSource->setCurrentIndex(inUse);
    cmdLoad_Click();
}

void frmTranser::SetCmbs(const QString& sSuorce, const QString& sTras)
{
    cmbSource->clear();
    cmbTrans->clear();
    // Sorted as a person reads a list, whatever the folder's order.
    const QStringList names
        = QDir(g_sTransPath()).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    // Both lists hold the same names, so a file can serve as source and target at once.
    cmbSource->addItems(names);
    cmbTrans->addItems(names);
    const auto select = [](QComboBox* list, const QString& name) {
        // An empty name, or one no longer in the folder, falls back to the first item, or to -1
        // when the folder is empty.
        const int at = name.isEmpty() ? -1 : list->findText(name);
        list->setCurrentIndex(at >= 0 ? at : (list->count() ? 0 : -1));
    };
    select(cmbSource, sSuorce);
    select(cmbTrans, sTras);
}

void frmTranser::FillTable(int lRowNum)
{
    // Unlike the buffer, the source lines are read fresh on every fill and are not kept.
    const QStringList source = allLines(cmbSource->currentText());
    (void)m_editBuffer.load(cmbTrans->currentText());
    // Painting is paused while the rows are rebuilt from scratch, then resumed at the end.
    vbalGrid1->setUpdatesEnabled(false);
    vbalGrid1->setRowCount(0);
    QString category;
    // Codes start after the direction line, so a row's code is its line number in the file.
    for (int code = TranslationFile::kDirectionLine + 1; code <= TranslationFile::kLineCount; ++code) {
        const QString& s = source.at(code - 1);
        // An empty source line gets no row, so the row numbers differ from the codes.
        if (s.isEmpty())
            continue;
        const int row = vbalGrid1->rowCount();
        // The row is added before the category and direction tests, so those lines leave a row
        // with no items, which vbalGrid1_DblClick ignores.
        vbalGrid1->insertRow(row);
        if (s.startsWith(QStringLiteral("''"))) {
            // The category text is kept with its leading quotes and shown for every following
            // entry until the next category line.
            category = s;
            continue;
        }
        if (s == TranslationFile::kRightToLeft || s == TranslationFile::kLeftToRight)
            continue;
        const QString cells[] = {QString::number(code), category, s, m_editBuffer.entry(code)};
        for (int column = Code; column <= Trans; ++column)
            vbalGrid1->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    // lRowNum counts the itemless rows too; a number outside the rebuilt table leaves nothing
    // selected.
    if (lRowNum >= 1 && lRowNum <= vbalGrid1->rowCount())
        vbalGrid1->selectRow(lRowNum - 1);
    vbalGrid1->setUpdatesEnabled(true);
}

bool frmTranser::IsRTL(const QString& sTrans)
{
    // A file shorter than its direction line counts as left to right.
    const QStringList lines = headerLines(sTrans, TranslationFile::kDirectionLine);
    return lines.size() >= TranslationFile::kDirectionLine
        && lines.at(TranslationFile::kDirectionLine - 1) == TranslationFile::kRightToLeft;
}

bool frmTranser::TransEditable(const QString& sTrans)
{
    // Only a file whose first line is the user mark may be renamed or deleted; an unreadable file
    // is refused.
    const QStringList lines = headerLines(sTrans, 1);
    return !lines.isEmpty() && lines.first() == TranslationFile::kUserMark;
}

void frmTranser::cmdLoad_Click()
{
    FillTable(1);
}

void frmTranser::cmdNew_Click()
{
    // frmTransFile refreshes the lists and the grid itself on success, so nothing follows exec
    // here.
    frmTransFile dialog(this);
    dialog.sNewOrEdit = QStringLiteral("NEW");
    dialog.exec();
}

void frmTranser::cmdEdit_Click()
{
    const QString target = cmbTrans->currentText();
    if (!TransEditable(target)) {
        ShowMessage(m_services.Dialogs(), kBasicRefused, false);
        return;
    }
    frmTransFile dialog(this);
    dialog.sOriginalTransName = target;
    dialog.sNewOrEdit = QStringLiteral("EDIT");
    dialog.txtTransFileName->setText(target);
    // Prefills the name and direction so that OK, unchanged, rewrites the file under the same
    // name.
    dialog.chkRTL->setChecked(IsRTL(target));
    dialog.exec();
}

void frmTranser::cmdDelete_Click()
{
    const QString target = cmbTrans->currentText();
    if (!TransEditable(target)) {
        ShowMessage(m_services.Dialogs(), kBasicRefused, false);
        return;
    }
    const std::optional<QString> path = TranslationFile::pathFor(target);
    // A failure is only logged; the lists are refreshed either way.
    if (!path || !QFile::remove(*path))
        std::fprintf(stderr, "Ringvale: cannot delete the translation %s\n", qPrintable(target));
    // Keeps the source selection, while the target falls back to the first listed name.
    SetCmbs(cmbSource->currentText(), QString());
}

void frmTranser::cmdEditValue_Click()
{
    // With single-row selection, the first range holds the only selected row.
    const QList<QTableWidgetSelectionRange> ranges = vbalGrid1->selectedRanges();
    if (!ranges.isEmpty())
        vbalGrid1_DblClick(ranges.first().topRow() + 1);
}

void frmTranser::vbalGrid1_DblClick(int row)
{
    // Category, direction and out-of-range rows have no code item and open nothing.
    const QTableWidgetItem* code = vbalGrid1->item(row - 1, Code);
    if (!code || code->text().isEmpty())
        return;
    const auto cell = [&](int column) {
        const QTableWidgetItem* item = vbalGrid1->item(row - 1, column);
        return item ? item->text() : QString();
    };
    frmTrans dialog(this);
    ShowPlainText(dialog.lblCode, code->text());
    ShowPlainText(dialog.lblCat, cell(Category));
    dialog.txtSrc->setPlainText(cell(Source));
    dialog.txtTrn->setPlainText(cell(Trans));
    // Passed on so that, after saving, frmTrans refills the grid with this row selected again.
    dialog.lSelectedRowNum = row;
    vbalGrid1->selectRow(row - 1);
    dialog.exec();
}

#include "moc_frmTranser.cpp"
