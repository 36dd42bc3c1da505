/*
 * A journal viewer: the combo picks one of four kinds (translation entries 632 to 635, the index
 * being the kind), List1 lists that kind's journal files, and choosing one loads its lines into
 * List2. Delete and Save As act on List1's current file. Form_Load, run from the constructor,
 * builds the widgets and layout, sets directions and captions, calls RangeForLog, connects the
 * signals, then fills the lists once by hand.
 */
#include "desktop/calls/frmLog.h"

#include "common/JournalFormat.h"
#include "common/ProgramPath.h"
#include "desktop/calls/Twips.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlJournals.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

using Twips::px;

frmLog::frmLog(const DesktopServices& services, QWidget* owner)
    : QDialog(owner)
    , m_services(services)
{
    setObjectName(QStringLiteral("frmLog"));
    Form_Load();
}

void frmLog::Form_Load()
{
    lblDisplay = named(new QLabel(this), "lblDisplay");
    cmbWhatToShow = named(new QComboBox(this), "cmbWhatToShow");
    lblCat = named(new QLabel(this), "lblCat");
    List1 = named(new QListWidget(this), "List1");
    lblDetails = named(new QLabel(this), "lblDetails");
    List2 = named(new QListWidget(this), "List2");
    List2->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    cmdDelete = named(new QPushButton(this), "cmdDelete");
    cmdSaveAs = named(new QPushButton(this), "cmdSaveAs");
    for (QPushButton* b : {cmdDelete, cmdSaveAs}) {
        b->setAutoDefault(false);
        b->setMinimumSize(px(1455), px(375));
    }
    layOut();

    // File names and journal lines are left-to-right texts: their lists keep
    // that direction in a right-to-left window, else times, colons and
    // extensions land at the wrong end.
    List1->setLayoutDirection(Qt::LeftToRight);
    List2->setLayoutDirection(Qt::LeftToRight);
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        cmbWhatToShow->setLayoutDirection(Qt::RightToLeft);
        for (QLabel* l : {lblCat, lblDetails, lblDisplay}) {
            l->setLayoutDirection(Qt::RightToLeft);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    cmbWhatToShow->clear();
    // Row 0 to 3 of the combo matches entries 632 to 635, and the row number is the kind passed on
    // as qint16.
    for (int entry = 632; entry <= 635; ++entry)
        cmbWhatToShow->addItem(g_sTrans(entry));
    SetTranslatedCaption(lblDisplay, 636);
    SetTranslatedCaption(lblCat, 637);
    SetTranslatedCaption(lblDetails, 638);
    SetTranslatedCaption(cmdDelete, 640);
    SetTranslatedCaption(cmdSaveAs, 639);
    SetTranslatedCaption(this, 631);

    RangeForLog();

    // currentRowChanged also fires when a fill changes List1's current row, so List2 follows the
    // new selection.
    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    connect(cmbWhatToShow, &QComboBox::activated, this, [this] { cmbWhatToShow_Click(); });
    connect(cmdDelete, &QPushButton::clicked, this, &frmLog::cmdDelete_Click);
    connect(cmdSaveAs, &QPushButton::clicked, this, &frmLog::cmdSaveAs_Click);
    cmbWhatToShow->setCurrentIndex(0);
    // activated fires only on a user's choice, so the first fill is called directly.
    cmbWhatToShow_Click();
}

void frmLog::cmbWhatToShow_Click()
{
    const qint16 kind = qint16(cmbWhatToShow->currentIndex());
    FillJournalList(*List1, kind);
    // An emptied List1 reports row -1, which List1_Click ignores (no name), so the old lines are
    // cleared here.
    if (List1->count() == 0)
        List2->clear();
}

QString frmLog::selectedName() const
{
    const QListWidgetItem* item = List1->currentItem();
    return item ? item->text() : QString();
}

void frmLog::List1_Click()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // The wait cursor covers the load and the width pass, and is restored after both.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    LoadJournalFile(*List2, name);
    SetListExtent();
    QApplication::restoreOverrideCursor();
}

// The widest line is measured in the window's font, and 50 pixels are added. For example, a widest
// line of 400 gives m_extent 450, and that item's size hint makes List2 scroll that far. An empty
// list gives 0.
void frmLog::SetListExtent()
{
    const QFontMetrics metrics(font());
    int widest = -1;
    QListWidgetItem* widestItem = nullptr;
    for (int row = 0; row < List2->count(); ++row) {
        QListWidgetItem* item = List2->item(row);
        const int width = metrics.horizontalAdvance(item->text());
        if (width > widest) {
            widest = width;
            widestItem = item;
        }
    }
    m_extent = widestItem ? widest + 50 : 0;
    // The list scrolls as far as its widest item reaches.
    if (widestItem)
        widestItem->setSizeHint(QSize(m_extent, metrics.height() + 2));
}

void frmLog::cmdDelete_Click()
{
    if (selectedName().isEmpty())
        return;
    // Only a true result, a completed delete, clears the lines.
    if (DeleteSelectedJournal(
            *List1, *List2, qint16(cmbWhatToShow->currentIndex()), this, m_services.Dialogs())) {
        // The rebuilt list has its newest journal selected; its lines wait
        // for the user's pick.
        List2->clear();
        m_extent = 0;
    }
}

void frmLog::cmdSaveAs_Click()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return;
    // Nothing is offered when the name has no native path or is not a journal name.
    const std::optional<QString> path = ProgramPath::toNative(QString(JournalFormat::folder() + name));
    if (path && IsJournalName(name))
        SaveFileAs(m_services.FileDialogs(), *path, this, QStringLiteral("txt"), false);
}

void frmLog::layOut()
{
    // The file list keeps the width it was drawn with; the lines take the rest.
    List1->setFixedWidth(px(2400));
    auto* commands = new QHBoxLayout;
    commands->setSpacing(px(105));
    commands->addSpacing(px(140));
    commands->addWidget(cmdDelete);
    commands->addWidget(cmdSaveAs);
    commands->addStretch(1);
    // Column 0 holds the combo and the file list, column 1 the buttons and the lines. Only row 3
    // and column 1 grow with the window.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(px(120), px(120), px(200) - px(100), px(500));
    grid->setHorizontalSpacing(px(100));
    grid->setVerticalSpacing(px(60));
    grid->addWidget(lblDisplay, 0, 0);
    grid->addWidget(cmbWhatToShow, 1, 0);
    grid->addLayout(commands, 1, 1);
    grid->addWidget(lblCat, 2, 0);
    grid->addWidget(lblDetails, 2, 1);
    grid->addWidget(List1, 3, 0);
    grid->addWidget(List2, 3, 1);
    grid->setRowStretch(3, 1);
    grid->setColumnStretch(1, 1);
    // The size it was drawn at is where it starts.
    resize(px(9600), px(6600));
}

#include "moc_frmLog.cpp"
