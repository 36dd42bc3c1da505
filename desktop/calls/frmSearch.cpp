/*
 * Runs the call search window. Form_Load builds and lays out the criteria boxes, the three
 * commands, the results grid and a one-panel status bar, then wires them together.
 * cmdSearch_Click, reached also by Enter in a box through eventFilter, packs the boxes into a
 * SearchCriteria and starts a CallSearch. That search fills vbalGrid1, writes its count through
 * StatusPanel into panel1 and reports back through Finished to searchFinished. While it runs,
 * setSearching locks the boxes and New and Timer1 walks the magnifier; a double click opens a
 * row's details, and done stops any search before Form_Unload tells the main list about details
 * that were opened.
 */
#include "desktop/calls/frmSearch.h"

#include "desktop/calls/CallsList.h"
#include "desktop/calls/Twips.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/CallSearch.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/MainWindowSurfaces.h"
#include "desktop/foundation/OutsideText.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "platform/grid/vbalGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>

using Twips::px;

namespace {

// In pixels, unlike the twips used elsewhere: it goes to setFixedHeight without px.
constexpr int kStatusHeight = 22;

// The picture's walk through picFolder, in twips: each place leads to the next.
const QPoint kWalk[] = {QPoint(100, 120), QPoint(300, 120), QPoint(150, 250)};

// A magnifying glass, the picture that walks while a search runs.
QPixmap magnifier()
{
    // Drawn at 16 by 16 on a transparent fill, so only the lens (a filled circle) and the
    // round-capped handle at its lower right show.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x20, 0x40, 0x80), 2));
    painter.setBrush(QColor(0xd0, 0xe8, 0xff));
    painter.drawEllipse(QRectF(2, 2, 8, 8));
    painter.setPen(QPen(QColor(0x60, 0x40, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    return pixmap;
}

} // namespace

// The search writes its count into panel 1 as into the main window's bar;
// the rest of the bar is not there.
class frmSearch::StatusPanel final : public DetachedSurfaces {
public:
    explicit StatusPanel(QLabel* panel)
        : m_panel(panel)
    {
    }
    // Every other panel number is dropped, so the search can write to panels this window does not
    // have without effect.
    void SetPanelText(qint32 n, const QString& text) override
    {
        if (n == 1)
            ShowPlainText(m_panel, text);
    }

private:
    // Not owned: panel1 is a child of the status bar.
    QLabel* m_panel;
};

// Everything is built and wired in the constructor, so the window is whole before any method is
// called on it.
frmSearch::frmSearch(DesktopState& state, WindowRegistry& windows, QWidget* owner)
    : QDialog(owner)
    , m_state(state)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("frmSearch"));
    Form_Load();
}

// Defined here, where StatusPanel is a complete type, because unique_ptr needs the full type to
// delete it.
frmSearch::~frmSearch() = default;

void frmSearch::Form_Load()
{
    // Picture1 holds every criteria control; the lambdas below give each kind of control the
    // minimum size it was drawn at, converted from twips by px.
    Picture1 = named(new QWidget(this), "Picture1");
    const auto label = [this](const char* name) {
        auto* l = named(new QLabel(Picture1), name);
        l->setMinimumSize(px(2535), px(240));
        return l;
    };
    const auto box = [this](const char* name) {
        auto* b = named(new QLineEdit(Picture1), name);
        b->setMinimumSize(px(2535), px(350));
        // Each box sends its keys to eventFilter, which turns Return and Enter into a search.
        b->installEventFilter(this);
        return b;
    };
    const auto button = [this](const char* name) {
        auto* b = named(new QPushButton(Picture1), name);
        b->setMinimumSize(px(1695), px(375));
        // Not auto-default, so a focused button does not take Enter as a dialog's default button
        // would; Enter belongs to eventFilter.
        b->setAutoDefault(false);
        return b;
    };
    lblCallerName = label("lblCallerName");
    txtCallerName = box("txtCallerName");
    lblCallerNumber = label("lblCallerNumber");
    txtCallerNumber = box("txtCallerNumber");
    lblCallNotes = label("lblCallNotes");
    txtNotes = box("txtNotes");
    chkWithFlag = named(new QCheckBox(Picture1), "chkWithFlag");
    chkWithFlag->setMinimumHeight(px(255));
    chkWithFlag->installEventFilter(this);
    cmdSearch = button("cmdSearch");
    cmdStop = button("cmdStop");
    cmdNew = button("cmdNew");
    // Stop starts out unusable; from then on setSearching switches it.
    cmdStop->setEnabled(false);
    // The magnifier walks by hand through its little box.
    picFolder = named(new QWidget(Picture1), "picFolder");
    picFolder->setFixedSize(px(660), px(540));
    imgSearch = named(new QLabel(picFolder), "imgSearch");
    imgSearch->setPixmap(magnifier());
    // The walk starts at its first place. Timer1_Timer finds the current place by comparing
    // m_imgAt with kWalk, so m_imgAt must always be one of those three points.
    m_imgAt = kWalk[0];
    imgSearch->setGeometry(px(m_imgAt.x()), px(m_imgAt.y()), px(240), px(240));
    // Hidden until a search starts; cmdNew_Click hides it again.
    picFolder->hide();
    setTabOrder(txtCallerName, txtCallerNumber);
    setTabOrder(txtCallerNumber, txtNotes);
    setTabOrder(txtNotes, chkWithFlag);

    vbalGrid1 = named(new vbalGrid(this), "vbalGrid1");
    vbalStatusBar1 = named(new QStatusBar(this), "vbalStatusBar1");
    panel1 = named(new QLabel(vbalStatusBar1), "panel1");
    vbalStatusBar1->addWidget(panel1, 1);
    // m_status is made before m_search, which is given references to it and to the grid.
    m_status = std::make_unique<StatusPanel>(panel1);
    m_search = std::make_unique<CallSearch>(*vbalGrid1, *m_status);
    // Finished ends every search, stopped or not; searchFinished restores the controls and writes
    // the final count.
    connect(m_search.get(), &CallSearch::Finished, this, &frmSearch::searchFinished);
    // 600 ms per step of the walk.
    Timer1.setInterval(600);
    connect(&Timer1, &QTimer::timeout, this, &frmSearch::Timer1_Timer);
    connect(cmdSearch, &QPushButton::clicked, this, &frmSearch::cmdSearch_Click);
    connect(cmdStop, &QPushButton::clicked, this, &frmSearch::cmdStop_Click);
    connect(cmdNew, &QPushButton::clicked, this, &frmSearch::cmdNew_Click);
    connect(vbalGrid1, &vbalGrid::DblClick, this, [this] { vbalGrid1_DblClick(); });
    connect(vbalGrid1, &vbalGrid::RedrawOn, this, [this] { vbalGrid1->SetRedraw(true); });

    // Laid out before the right-to-left switch, which then mirrors the finished layouts.
    layOut();
    if (g_bRTL()) {
        setLayoutDirection(Qt::RightToLeft);
        // A label aligns by its own text's direction; these stand at the
        // right edge whatever script the translation is in.
        for (QLabel* l : {lblCallerName, lblCallerNumber, lblCallNotes})
            l->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
    }
    SetTranslatedCaption(this, 151);
    SetTranslatedCaption(lblCallerName, 153);
    SetTranslatedCaption(lblCallerNumber, 154);
    SetTranslatedCaption(lblCallNotes, 155);
    SetTranslatedCaption(chkWithFlag, 156);
    SetTranslatedCaption(cmdSearch, 158);
    SetTranslatedCaption(cmdStop, 159);
    SetTranslatedCaption(cmdNew, 160);
    SetCallsHeaders();
    // The bar starts at a count of zero.
    showCount(0);
    m_bDetailsOpened = false;
    vbalGrid1->SetRedraw(true);
}

void frmSearch::SetCallsHeaders()
{
    ::SetCallsHeaders(*vbalGrid1, CallGrid::Search);
}

void frmSearch::showCount(qint32 count)
{
    // Translation 161 with its placeholder replaced by the count: 12 found rows put "12" there.
    panel1->setText(ReplacePlaceholder(g_sTrans(161), QString::number(count)));
}

QString frmSearch::PanelText() const
{
    return panel1->text();
}

void frmSearch::setSearching(bool searching)
{
    // Locks the three text boxes, New and Search while a search runs and frees them afterwards.
    // chkWithFlag stays enabled, which is why cmdSearch_Click checks m_searching itself.
    m_searching = searching;
    for (QWidget* w :
        {static_cast<QWidget*>(txtCallerName), static_cast<QWidget*>(txtCallerNumber),
            static_cast<QWidget*>(txtNotes), static_cast<QWidget*>(cmdNew), static_cast<QWidget*>(cmdSearch)})
        w->setEnabled(!searching);
    cmdStop->setEnabled(searching);
    // The magnifier walks only while a search runs; when the timer stops it stays where it was.
    if (searching)
        Timer1.start();
    else
        Timer1.stop();
}

void frmSearch::cmdSearch_Click()
{
    // The criteria are read before the guard, but nothing is changed when the guard returns.
    SearchCriteria criteria;
    criteria.name = txtCallerName->text();
    criteria.number = txtCallerNumber->text();
    criteria.notes = txtNotes->text();
    criteria.flagOnly = chkWithFlag->isChecked();
    // Enter in the flag box reaches here while a search runs: the running
    // one goes on alone.
    if (m_searching || m_unloaded)
        return;
    // Position 0 is the whole \Data tree; this window has no recordings filter.
    if (!m_search->Start(0, criteria))
        return;
    // Only a search that did start shows the picture and locks the controls; when Start refuses,
    // the window stays as it was.
    picFolder->show();
    setSearching(true);
}

void frmSearch::searchFinished(qint32 count)
{
    // Controls first, which also stops Timer1; picFolder stays shown, with the picture where it
    // stopped, until New hides it.
    setSearching(false);
    // Drawing is turned back on before the count goes into the bar.
    vbalGrid1->SetRedraw(true);
    showCount(count);
}

void frmSearch::cmdStop_Click()
{
    // Finished comes before Stop returns: the buttons are as after a search.
    m_search->Stop();
    cmdSearch->setEnabled(true);
    cmdStop->setEnabled(false);
    cmdNew->setEnabled(true);
    Timer1.stop();
}

void frmSearch::cmdNew_Click()
{
    // chkWithFlag keeps its tick; only the texts, the rows and the count are reset.
    txtCallerName->clear();
    txtCallerNumber->clear();
    txtNotes->clear();
    vbalGrid1->Clear();
    showCount(0);
    picFolder->hide();
}

void frmSearch::Timer1_Timer()
{
    // Finds the current place and moves to the next one. At kWalk[1], (300, 120), k is 1 and the
    // picture goes to kWalk[2], (150, 250); from kWalk[2] the modulo brings it back to kWalk[0].
    for (int k = 0; k < 3; ++k) {
        if (m_imgAt == kWalk[k]) {
            m_imgAt = kWalk[(k + 1) % 3];
            imgSearch->move(px(m_imgAt.x()), px(m_imgAt.y()));
            return;
        }
    }
}

void frmSearch::vbalGrid1_DblClick()
{
    // An empty grid or a SelectedRow under 1 leaves nothing for the details window to show.
    if (vbalGrid1->Rows() < 1 || vbalGrid1->SelectedRow() < 1)
        return;
    WindowRequest details;
    details.owner = this;
    // The details window is given the grid itself rather than a copied row.
    details.calls = vbalGrid1;
    // Set before the window opens and never cleared, so Form_Unload later emits callsChanged.
    m_bDetailsOpened = true;
    m_windows.open(QStringLiteral("frmCallDetails"), details);
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter in any of the four criteria controls start a search. The event still goes
    // on to QDialog's filter, so the key is not swallowed here.
    if (event->type() == QEvent::KeyPress
        && (watched == txtCallerName || watched == txtCallerNumber || watched == txtNotes
            || watched == chkWithFlag)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            cmdSearch_Click();
    }
    return QDialog::eventFilter(watched, event);
}

void frmSearch::layOut()
{
    // The criteria as drawn: two columns of name and number, the notes
    // across both, the flag box; the commands and the walking magnifier at
    // the trailing edge.
    auto* fields = new QGridLayout;
    fields->setContentsMargins(0, 0, 0, 0);
    // Twips converted by px, as throughout this layout except the 4-pixel gap and the status bar's
    // height.
    fields->setHorizontalSpacing(px(465));
    fields->setVerticalSpacing(0);
    fields->addWidget(lblCallerName, 0, 0);
    fields->addWidget(lblCallerNumber, 0, 1);
    fields->addWidget(txtCallerName, 1, 0);
    fields->addWidget(txtCallerNumber, 1, 1);
    // Rows 2 and 5 are empty gaps of 135 twips between the fields; row 7 takes any extra height.
    fields->setRowMinimumHeight(2, px(135));
    fields->addWidget(lblCallNotes, 3, 0, 1, 2);
    fields->addWidget(txtNotes, 4, 0, 1, 2);
    fields->setRowMinimumHeight(5, px(135));
    fields->addWidget(chkWithFlag, 6, 0, 1, 2);
    fields->setRowStretch(7, 1);
    auto* commands = new QVBoxLayout;
    commands->setContentsMargins(0, 0, 0, 0);
    commands->setSpacing(px(105));
    for (QPushButton* b : {cmdSearch, cmdStop, cmdNew})
        commands->addWidget(b);
    commands->addWidget(picFolder, 0, Qt::AlignHCenter);
    commands->addStretch(1);
    // Fields on the leading side and commands on the trailing side, with a stretch between them.
    auto* criteria = new QHBoxLayout(Picture1);
    criteria->setContentsMargins(px(240), px(240), px(240), px(120));
    criteria->addLayout(fields);
    criteria->addStretch(1);
    criteria->addLayout(commands);
    // Fixed vertically, so extra window height goes to the results list.
    Picture1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // The list takes what the window grows by, short of the window's edge.
    // A spacing, not a margin: margins do not mirror.
    auto* list = new QHBoxLayout;
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    list->addWidget(vbalGrid1);
    list->addSpacing(px(100));
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, px(120), 0, 0);
    window->setSpacing(0);
    window->addWidget(Picture1);
    window->addSpacing(px(105));
    window->addLayout(list, 1);
    window->addSpacing(4);
    vbalStatusBar1->setFixedHeight(kStatusHeight);
    window->addWidget(vbalStatusBar1);
    // The size it was drawn at is where it starts.
    resize(px(8070), px(6045));
}

void frmSearch::done(int result)
{
    // A running search is stopped before the window closes, so no more rows are written into the
    // grid.
    if (m_searching)
        cmdStop_Click();
    // m_unloaded makes Form_Unload run once, however many times done is called.
    if (!m_unloaded)
        Form_Unload();
    QDialog::done(result);
}

void frmSearch::Form_Unload()
{
    // Set first: from here on cmdSearch_Click refuses to start a search.
    m_unloaded = true;
    // Notes, flags and read marks changed in the details window show in the
    // main list.
    if (m_bDetailsOpened) {
        emit m_state.stores.callsChanged();
    }
}

#include "moc_frmSearch.cpp"
