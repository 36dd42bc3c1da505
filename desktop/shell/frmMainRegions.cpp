// The main window's regions, bars and panels, their layout, the placement
// and the call list's sort.
#include "desktop/shell/frmMain.h"

#include "common/Clock.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/SettingsTable.h"
#include "desktop/calls/CallsList.h"
#include "desktop/foundation/CallRows.h"
#include "desktop/foundation/DesktopState.h"
#include "desktop/foundation/StoredColour.h"
#include "desktop/foundation/ThemeIcons.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "platform/grid/vbalGrid.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Designed sizes and offsets in twips, turned into pixels with PixelsFromTwips where they are
// used; the two panel widths are the minimum pixel widths of status panels 1 and 2.
constexpr int kCallsListHeightTwips = 495;
constexpr int kNoItemsWidthTwips = 4695;
constexpr int kNoItemsHeightTwips = 255;
constexpr int kNoItemsLabelLeftTwips = 120;
constexpr int kNoItemsLabelWidthTwips = 4605;
constexpr int kNoItemsLabelHeightTwips = 195;
constexpr int kPictureWidthTwips = 1455;
constexpr int kPictureHeightTwips = 960;
constexpr int kPanel1Width = 120;
constexpr int kPanel2Width = 150;

// The pane as it was designed: white text on a dark blue.
const QColor kDesignedBack(0x1f, 0x3a, 0x5f);
const QColor kDesignedText(Qt::white);

// Makes one of the details pane's bold 12-point Tahoma labels. The twips give its left-to-right
// position, which PlaceMirrored flips in a right-to-left window, and the size passed is the
// label's current one. The transparent background lets the pane's colour show behind the text.
QLabel* paneLabel(QWidget* pane, const char* name, int leftTwips, int topTwips)
{
    auto* label = new QLabel(pane);
    label->setObjectName(QLatin1String(name));
    // Callers' names come from the telephone network: never rich text.
    label->setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("Tahoma"), 12);
    font.setBold(true);
    label->setFont(font);
    label->setAttribute(Qt::WA_TranslucentBackground);
    PlaceMirrored(label, QRect(QPoint(PixelsFromTwips(leftTwips), PixelsFromTwips(topTwips)), label->size()));
    return label;
}

// Looks a theme icon up by name at a square side in pixels: 32 for the main toolbar, 16 for the
// folder bar.
QIcon toolbarPicture(const char* name, int side)
{
    return SizedThemeIcon(QString::fromLatin1(name), side);
}

} // namespace

// Creates the central widget's regions: the top strip stacking the menu band over the main
// toolbar, the call details pane with six labels and a picture, the folder strip, the grid, the
// white empty-list notice and the status bar's progress bar. Sizes set here are starting ones;
// Form_Resize sets the regions' positions and widths.
void frmMain::BuildRegions()
{
    auto* client = new QWidget(this);
    setCentralWidget(client);

    picHolder = new QWidget(client);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    auto* rebar = new QVBoxLayout(picHolder);
    rebar->setContentsMargins(0, 0, 0, 0);
    rebar->setSpacing(0);
    bandMenuBar = new QToolBar(picHolder);
    bandMenuBar->setObjectName(QStringLiteral("MenuBar"));
    tbrMenu = new QMenuBar(bandMenuBar);
    tbrMenu->setObjectName(QStringLiteral("tbrMenu"));
    tbrMenu->setNativeMenuBar(false);
    bandMenuBar->addWidget(tbrMenu);
    cToolbar1 = new QToolBar(picHolder);
    cToolbar1->setObjectName(QStringLiteral("Toolbar1"));
    rebar->addWidget(bandMenuBar);
    rebar->addWidget(cToolbar1);
    // eventFilter answers the strip's LayoutRequest with Form_Resize, so the regions below move
    // when the bands change height.
    picHolder->installEventFilter(this);

    PicCallDetails = new QFrame(client);
    PicCallDetails->setObjectName(QStringLiteral("PicCallDetails"));
    PicCallDetails->setAutoFillBackground(true);
    // The height stays as designed; Form_Resize only moves the pane and sets its width.
    PicCallDetails->resize(width(), PixelsFromTwips(kPaneHeightTwips));
    // A mouse press on the pane reaches eventFilter, which opens the pane's pop-up menu at the
    // press point.
    PicCallDetails->installEventFilter(this);
    // Two rows, 120 and 600 twips down, in three columns at 240, 2280 and 5040 twips.
    lblMainDate = paneLabel(PicCallDetails, "lblMainDate", 240, 120);
    lblMainTime = paneLabel(PicCallDetails, "lblMainTime", 240, 600);
    lblMainCallerName = paneLabel(PicCallDetails, "lblMainCallerName", 2280, 120);
    lblMainCallerNumber = paneLabel(PicCallDetails, "lblMainCallerNumber", 2280, 600);
    lblMainContactName = paneLabel(PicCallDetails, "lblMainContactName", 5040, 120);
    lblMainRingNum = paneLabel(PicCallDetails, "lblMainRingNum", 5040, 600);
    imgMainCallerPic = new QLabel(PicCallDetails);
    imgMainCallerPic->setObjectName(QStringLiteral("imgMainCallerPic"));
    PlaceMirrored(imgMainCallerPic,
        QRect(PixelsFromTwips(7440), PixelsFromTwips(120), PixelsFromTwips(kPictureWidthTwips),
            PixelsFromTwips(kPictureHeightTwips)));
    // The designed colours come first: ApplyPaneColours falls back to whatever the pane holds when
    // no stored colour parses.
    SetPaneColours(kDesignedBack, kDesignedText);

    picCallsList = new QWidget(client);
    picCallsList->setObjectName(QStringLiteral("picCallsList"));
    auto* callsBar = new QVBoxLayout(picCallsList);
    callsBar->setContentsMargins(0, 0, 0, 0);
    cToolbar2 = new QToolBar(picCallsList);
    cToolbar2->setObjectName(QStringLiteral("Toolbar2"));
    callsBar->addWidget(cToolbar2, 0, Qt::AlignTop);
    picCallsList->resize(width(), PixelsFromTwips(kCallsListHeightTwips));

    vbalGrid1 = new vbalGrid(client);
    vbalGrid1->setObjectName(QStringLiteral("vbalGrid1"));

    picNoItems = new QWidget(client);
    picNoItems->setObjectName(QStringLiteral("picNoItems"));
    picNoItems->setAutoFillBackground(true);
    QPalette white = picNoItems->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    picNoItems->setPalette(white);
    picNoItems->resize(PixelsFromTwips(kNoItemsWidthTwips), PixelsFromTwips(kNoItemsHeightTwips));
    lblNoItems = new QLabel(picNoItems);
    lblNoItems->setObjectName(QStringLiteral("lblNoItems"));
    lblNoItems->setAlignment(Qt::AlignCenter);
    lblNoItems->setGeometry(PixelsFromTwips(kNoItemsLabelLeftTwips), 2,
        PixelsFromTwips(kNoItemsLabelWidthTwips), PixelsFromTwips(kNoItemsLabelHeightTwips));
    picNoItems->hide();

    vbalProgressBar1 = new QProgressBar(this);
    vbalProgressBar1->setObjectName(QStringLiteral("vbalProgressBar1"));
    vbalProgressBar1->setVisible(false);
    statusBar()->addPermanentWidget(vbalProgressBar1);
    statusBar()->setSizeGripEnabled(true);
}

// Fills the main toolbar with eight buttons and a hidden ninth, and the folder bar with four.
// toolbar1Buttons and toolbar2Buttons keep the actions in creation order, which the click
// handlers' indices and tmrStatus_Timer's use of toolbar2Buttons.at(1) depend on.
void frmMain::BuildBars()
{
    cToolbar1->setIconSize(QSize(32, 32));
    cToolbar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const struct {
        const char* picture;
        QString caption;
    } buttons[] = {
        {kLinePictures[1], g_sTrans(101)},
        {"preferences-system-notifications",
            QStringLiteral("     ") + g_sTrans(104) + QStringLiteral("    ")},
        {"mail-forward", g_sTrans(105)},
        {"preferences-desktop-remote-desktop", g_sTrans(106)},
        {"x-office-address-book", g_sTrans(107)},
        {"system-search", g_sTrans(110)},
        {"preferences-system", g_sTrans(108)},
        {"text-x-generic", g_sTrans(109)},
    };
    // Each lambda captures its own index, so the first entry sends 0 to cToolbar1_ButtonClick and
    // the last sends 7; reordering the array reorders that handler's cases.
    qint32 index = 0;
    for (const auto& b : buttons) {
        QAction* action = cToolbar1->addAction(toolbarPicture(b.picture, 32), b.caption);
        action->setToolTip(QString());
        connect(action, &QAction::triggered, this, [this, index] { cToolbar1_ButtonClick(index); });
        toolbar1Buttons << action;
        ++index;
    }
    QAction* none = cToolbar1->addAction(QString());
    none->setEnabled(false);
    // An empty button has nothing to show: drawn, it only pushed the bar
    // into its overflow menu.
    none->setVisible(false);
    toolbar1Buttons << none;
    // The line button's arrow opens the line-state group.
    if (auto* line = qobject_cast<QToolButton*>(cToolbar1->widgetForAction(toolbar1Buttons.first()))) {
        line->setPopupMode(QToolButton::MenuButtonPopup);
        // The menu is found by its key; when the toolbar has no tool button for the action, the
        // arrow is left off.
        line->setMenu(m_cMenu.MenuOf(m_cMenu.IndexForKey(QStringLiteral("ON"))));
    }

    cToolbar2->setIconSize(QSize(16, 16));
    cToolbar2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cToolbar2->layout()->setContentsMargins(0, 0, 0, 0);
    m_folderGroup = new QActionGroup(this);
    m_folderGroup->setExclusive(true);
    // Each folder button keeps a key in its data: the first its own caption, the second a star
    // before the current day folder, the third a log folder path, the last an empty key.
    const struct {
        const char* picture;
        QString caption;
        QString key;
    } folders[] = {
        {"document-open-recent", g_sTrans(123), g_sTrans(123)},
        {"x-office-calendar", g_sTrans(122), TodayKey()},
        {"folder", g_sTrans(125), QStringLiteral("\\Data\\Log\\")},
        {"user-trash", QStringLiteral("   ") + g_sTrans(24) + QStringLiteral("  "), QString()},
    };
    index = 0;
    for (const auto& f : folders) {
        QAction* action = cToolbar2->addAction(toolbarPicture(f.picture, 16), f.caption);
        action->setData(f.key);
        // Only the first three join the exclusive group; the fourth is a plain button, so clicking
        // it leaves the chosen folder checked.
        if (index < 3) {
            action->setCheckable(true);
            m_folderGroup->addAction(action);
        }
        connect(action, &QAction::triggered, this, [this, index] { cToolbar2_ButtonClick(index); });
        toolbar2Buttons << action;
        ++index;
    }
    bandMenuBar->setMinimumWidth(0);
}

// Adds three labels to the status bar, kept in m_panels so that panel n is m_panels.at(n - 1). The
// panel numbered kLineStatusPanel gets stretch 1, the other two stretch 0.
void frmMain::BuildPanels()
{
    for (int n = 1; n <= 3; ++n) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("panel%1").arg(n));
        if (n == 1)
            panel->setMinimumWidth(kPanel1Width);
        if (n == 2)
            panel->setMinimumWidth(kPanel2Width);
        if (n == kLineStatusPanel) {
            // Takes the room the others leave, whatever its text: a long
            // text is cut to it, never widens the window.
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            panel->installEventFilter(this);
        }
        statusBar()->addWidget(panel, n == kLineStatusPanel ? 1 : 0);
        m_panels << panel;
    }
}

// A star followed by the day folder of the clock's current date; tmrStatus_Timer writes a new one
// into the second folder button when the date changes.
QString frmMain::TodayKey()
{
    return u'*' + DataPaths::dayFolderOf(Clock::instance().now().date());
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

// Lays the regions out top to bottom, working in twips on the window's width W and height H and
// turning each result back into pixels. For H = 6000, a 300-twip status bar and listTop = 2000,
// the grid gets 6000 - (300 + 2000 + 340) = 3360 twips.
void frmMain::Form_Resize()
{
    // The top strip follows its bands' height.
    picHolder->setGeometry(0, 0, width(), picHolder->sizeHint().height());
    const qint64 W = TwipsFromPixels(width());
    const qint64 H = TwipsFromPixels(height());
    const qint64 holder = TwipsFromPixels(picHolder->height());
    PicCallDetails->setGeometry(0, PixelsFromTwips(holder), PixelsFromTwips(W), PicCallDetails->height());
    // The pane's places are read left to right; a right-to-left window
    // mirrors them within the pane's new width.
    PlaceMirrored(imgMainCallerPic, LogicalGeometry(imgMainCallerPic));
    for (QLabel* label : {lblMainDate, lblMainTime, lblMainCallerName, lblMainCallerNumber,
             lblMainContactName, lblMainRingNum})
        FitPaneLabel(label);
    const qint64 listTop = holder + TwipsFromPixels(PicCallDetails->height());
    // The list covers the strip's lowest 150 twips: a folder bar the designed
    // height cannot hold above them makes the strip taller.
    picCallsList->setGeometry(0, PixelsFromTwips(listTop), PixelsFromTwips(W),
        qMax(PixelsFromTwips(kCallsListHeightTwips), cToolbar2->sizeHint().height() + PixelsFromTwips(150)));
    // The grid starts 150 twips above the strip's bottom edge and is 100 twips narrower than the
    // window.
    const qint64 gridTop = listTop + TwipsFromPixels(picCallsList->height()) - 150;
    const qint64 gridWidth = W - 100;
    // Our height is the client area's: the main toolbar's height, which made
    // room for a frame and title bar counted in the height, would leave a
    // blank band between the list and the status bar.
    const qint64 gridHeight = H - (TwipsFromPixels(statusBar()->height()) + listTop + 340);
    // A height the list cannot take (a tiny window) leaves it as it was.
    const int newHeight = gridHeight > 0 ? PixelsFromTwips(gridHeight) : vbalGrid1->height();
    // Its left edge is kept from the current logical geometry; a negative width is clamped to 0.
    PlaceMirrored(vbalGrid1,
        QRect(LogicalGeometry(vbalGrid1).x(), PixelsFromTwips(gridTop), qMax(0, PixelsFromTwips(gridWidth)),
            newHeight));
    // Centred on the grid's width, 800 twips below its top: for gridWidth 9000 and a notice about
    // 4695 twips wide, the left is 4500 - 2347 = 2153 twips, the division being integer.
    PlaceMirrored(picNoItems,
        QRect(QPoint(PixelsFromTwips(gridWidth / 2 - TwipsFromPixels(picNoItems->width()) / 2),
                  PixelsFromTwips(gridTop + 800)),
            picNoItems->size()));
}

// Places the window from stored twips measured from its screen's top-left corner, or from the
// primary screen's when it has none. With no stored width the default size is centred: on a
// 28800-twip-wide screen, a 9600-twip default would give left = 14400 - 4800 = 9600.
void frmMain::RestoreWindowPlacement()
{
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->geometry();
    qint64 left = 0, top = 0, w = 0, h = 0;
    qint32 state = 0;
    if (SettingText(Setting::lWidth).isEmpty()) {
        w = kDefaultWidthTwips;
        h = kDefaultHeightTwips;
        left = std::llround(TwipsFromPixels(screen.width()) / 2.0 - kDefaultWidthTwips / 2.0);
        top = std::llround(TwipsFromPixels(screen.height()) / 2.0 - kDefaultHeightTwips / 2.0);
    } else {
        const auto number = [](const StoredSetting& setting) {
            bool ok = false;
            const qint64 value = SettingText(setting).trimmed().toLongLong(&ok);
            return ok ? value : 0;
        };
        left = number(Setting::lLeft);
        top = number(Setting::lTop);
        w = number(Setting::lWidth);
        h = number(Setting::lHeight);
        state = static_cast<qint32>(number(Setting::lState));
    }
    // Only a stored state of 2 maximises; 1, like any other value, opens the window unmaximised.
    if (state == 1)
        state = 0;
    move(screen.x() + PixelsFromTwips(left), screen.y() + PixelsFromTwips(top));
    resize(PixelsFromTwips(w), PixelsFromTwips(h));
    setWindowState(state == 2 ? Qt::WindowMaximized : Qt::WindowNoState);
}

// Takes the sort column from lCol, using 4 when it is 0 or does not parse. sColOrder is set to the
// opposite of the stored order: a stored DESC gives an empty order, anything else gives DESC. The
// column then goes to the column-click handler, and the grid's redraw is switched on afterwards.
void frmMain::RestoreSort()
{
    bool ok = false;
    const qint32 stored = SettingText(Setting::lCol).trimmed().toInt(&ok);
    m_state.lCol = ok && stored != 0 ? stored : 4;
    m_state.sColOrder = SettingText(Setting::g_sColOrder) == u"DESC" ? QString() : QStringLiteral("DESC");
    vbalGrid1_ColumnClick(m_state.lCol);
    vbalGrid1->SetRedraw(true);
}

void frmMain::vbalGrid1_ColumnClick(qint32 column)
{
    if (m_callsList)
        m_callsList->vbalGrid1_ColumnClick(column);
}

void frmMain::cToolbar2_ButtonClick(qint32 lButton)
{
    if (m_callsList)
        m_callsList->cToolbar2_ButtonClick(lButton);
}

QColor frmMain::PaneBackColour() const
{
    return PicCallDetails->palette().color(QPalette::Window);
}

QColor frmMain::PaneTextColour() const
{
    // Read from the caller-name label, since SetPaneColours gives all six labels the same text
    // colour.
    return lblMainCallerName->palette().color(QPalette::WindowText);
}

// The back colour goes on the frame, which fills itself. The text colour goes on each of the six
// labels, whose transparent backgrounds let the frame show through.
void frmMain::SetPaneColours(const QColor& back, const QColor& text)
{
    QPalette pane = PicCallDetails->palette();
    pane.setColor(QPalette::Window, back);
    PicCallDetails->setPalette(pane);
    for (QLabel* label : {lblMainDate, lblMainTime, lblMainCallerName, lblMainCallerNumber,
             lblMainContactName, lblMainRingNum}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, text);
        label->setPalette(p);
    }
}

void frmMain::ApplyPaneColours()
{
    // A stored colour that is missing or does not parse keeps the colour the pane has now.
    SetPaneColours(ParseStoredColour(SettingText(Setting::picBG)).value_or(PaneBackColour()),
        ParseStoredColour(SettingText(Setting::picFont)).value_or(PaneTextColour()));
}
