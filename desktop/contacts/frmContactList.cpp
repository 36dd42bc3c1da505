/*
 * Shows every contact in the contact file as one grid row, and lets the user add, edit, delete,
 * dial or search from a tool bar, a right-click menu or a double click. Each row has marks for
 * emergency and picture, the names and number, and translated texts for call handling and modes.
 * Form_Load builds the tool bar, menu and grid once, then CreateList fills the grid. CreateList
 * runs again after a delete and whenever a contact is saved, so the grid is rebuilt from the file
 * rather than patched in place. Each row keeps its record's position in the file both as the
 * record column's text and as every cell's item data, and that position stays correct after a sort
 * reorders the rows. Other windows are opened by name through the window registry, with a request
 * carrying the selected row's values.
 */
#include "desktop/contacts/frmContactList.h"

#include "common/ContactFile.h"
#include "common/FixedRecord.h"
#include "common/SharedUtilities.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/ContactStore.h"
#include "desktop/foundation/DesktopServices.h"
#include "desktop/foundation/ImageList2.h"
#include "desktop/foundation/StoreSignals.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowRegistry.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/foundation/mdlFunctions.h"
#include "platform/grid/vbalGrid.h"
#include "platform/widgets/KeyedPopupMenu.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Every cell stays on one line and ends with an ellipsis at a word when it is too narrow.
constexpr qint32 kCellFlags = GridText::SingleLine | GridText::WordEllipsis;

// A framed landscape: the contact has a picture.
QPixmap pictureMark(const QColor& frame)
{
    // A 16 by 16 transparent image, so only the drawn frame, hills and sun show over the cell
    // background.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(frame);
    painter.setBrush(QColor(0xcf, 0xe8, 0xff));
    // The half-pixel offsets put the one-pixel antialiased outline on whole pixels instead of
    // blurring it across two.
    painter.drawRect(QRectF(1.5, 2.5, 13, 11));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x3c, 0x9a, 0x3c));
    painter.drawPolygon(QPolygonF({QPointF(2, 13), QPointF(7, 7), QPointF(10, 10), QPointF(14, 13)}));
    painter.setBrush(QColor(0xf0, 0xc0, 0x20));
    painter.drawEllipse(QPointF(11, 6), 1.6, 1.6);
    return pixmap;
}

// imgContactList, in the order of frmContactList::Image.
QList<QPixmap> contactListImages()
{
    // A position in this list is the image number that cells and headers ask for, so reordering it
    // changes which picture each number draws.
    const QList<QPixmap> calls = CallTypeImages();
    return {calls.at(CallImage::Emergency), pictureMark(Qt::darkBlue), calls.at(CallImage::TriangleDown),
        calls.at(CallImage::TriangleUp), calls.at(CallImage::BlackExclamation), pictureMark(Qt::darkGray)};
}

// vbalImageList1: 0 Delete, 1 Edit, 2 New, 24 by 24.
QIcon toolbarImage(frmContactList::Button button)
{
    // New and Edit each get their own style icon; any other button, which here is only Delete,
    // gets the trash icon.
    const QStyle::StandardPixmap picture = button == frmContactList::btnNew ? QStyle::SP_FileIcon
        : button == frmContactList::btnEdit ? QStyle::SP_FileDialogDetailedView
                                            : QStyle::SP_TrashIcon;
    return QApplication::style()->standardIcon(picture);
}

// A field's number, for fields compared as numbers; nothing when it is none.
std::optional<double> number(const QString& field)
{
    bool ok = false;
    // Blanks are trimmed before parsing, so "  1 " reads as 1. An empty or non-numeric field gives
    // nothing, and nothing never equals 1.0 in the emergency check.
    const double value = FixedRecord::trimBlanks(field).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Maps a call handling value of 1 to 4 to its translated text. For example, " 3 " trims and parses
// to 3.0, matches n = 3 and returns g_sTrans(texts[2]), which is g_sTrans(5). Any value outside 1
// to 4, or a fraction such as 2.5, gives an empty cell.
QString handlingText(const QString& field)
{
    static const int texts[] = {1, 674, 5, 6};
    const std::optional<double> value = number(field);
    for (int n = 1; n <= 4; ++n) {
        if (value == double(n))
            return g_sTrans(texts[n - 1]);
    }
    return {};
}

// EventsMode and ActionsMode: "1", "2" or "3" exactly.
QString modeText(const QString& field)
{
    // Unlike handlingText, this compares text and not numbers, so "1.0" or "01" gives an empty
    // cell.
    const QString mode = FixedRecord::trimBlanks(field);
    if (mode == u"1")
        return g_sTrans(1);
    if (mode == u"2")
        return g_sTrans(675);
    if (mode == u"3")
        return g_sTrans(6);
    return {};
}

} // namespace

frmContactList::frmContactList(
    const DesktopServices& services, StoreSignals& stores, WindowRegistry& windows, QWidget* parent)
    : QDialog(parent)
    , m_services(services)
    , m_windows(windows)
{
    setObjectName(QStringLiteral("frmContactList"));
    // Closing only hides the dialog; the object and its grid survive to be shown again.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Form_Load();
    // A saved contact rebuilds the whole grid from the file, so a new or changed record shows
    // without reopening the window.
    connect(&stores, &StoreSignals::contactSaved, this, &frmContactList::CreateList);
}

frmContactList::~frmContactList()
{
}

void frmContactList::Form_Load()
{
    if (g_bRTL())
        setLayoutDirection(Qt::RightToLeft);
    setWindowTitle(g_sTrans(107));

    picHolder = new QWidget(this);
    picHolder->setObjectName(QStringLiteral("picHolder"));
    cToolbar1 = new QToolBar(picHolder);
    cToolbar1->setObjectName(QStringLiteral("cToolbar1"));
    cToolbar1->setIconSize(QSize(24, 24));
    cToolbar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cToolbar1->setMovable(false);
    // Four blanks on each side make the Delete button wider than its text alone would.
    const QString blanks(4, u' ');
    const QString texts[] = {g_sTrans(401), g_sTrans(402), blanks + g_sTrans(403) + blanks};
    for (const Button button : {btnNew, btnEdit, btnDelete}) {
        // texts is indexed by the Button value itself, so its order must follow the enum's values
        // for each label to land on its own icon.
        QAction* action = cToolbar1->addAction(toolbarImage(button), texts[button]);
        connect(action, &QAction::triggered, this, [this, button] { cToolbar1_ButtonClick(button); });
        toolbarButtons << action;
    }
    auto* holderLayout = new QHBoxLayout(picHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(cToolbar1);
    holderLayout->addStretch();

    // The menu is built before the grid because the grid's mouse-up handler shows it.
    CreateContactMenu();

    GridContactList = new vbalGrid(this);
    GridContactList->setObjectName(QStringLiteral("GridContactList"));
    connect(GridContactList, &vbalGrid::ColumnClick, this, &frmContactList::GridContactList_ColumnClick);
    connect(GridContactList, &vbalGrid::DblClick, this, [this] { GridContactList_DblClick(); });
    connect(GridContactList, &vbalGrid::MouseUp, this, &frmContactList::GridContactList_MouseUp);
    InitContactGrid();

    vbalStatusBar1 = new QStatusBar(this);
    vbalStatusBar1->setObjectName(QStringLiteral("vbalStatusBar1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picHolder);
    layout->addWidget(GridContactList, 1);
    layout->addWidget(vbalStatusBar1);
    resize(800, 420);

    // The first fill passes 0, which selects the first row if there is one.
    CreateList(0);
}

void frmContactList::CreateContactMenu()
{
    m_cMenu = new KeyedPopupMenu(this);
    m_cMenu->SetImageList(vbalImageList2());
    const qint32 title = m_cMenu->AddItem(
        QStringLiteral("&") + g_sTrans(75), {}, 0, 0, -1, false, true, QStringLiteral("mnuContact"));
    m_cMenu->AddItem(g_sTrans(402), {}, 0, title, 9, false, true, QStringLiteral("Edit"));
    m_cMenu->AddItem(g_sTrans(403), {}, 0, title, 4, false, true, QStringLiteral("Delete"));
    m_cMenu->AddItem(QStringLiteral("-"), {}, 0, title, -1, false, true, QStringLiteral("Pass2"));
    m_cMenu->AddItem(g_sTrans(363), {}, 0, title, 17, false, true, QStringLiteral("Dialer"));
    m_cMenu->AddItem(g_sTrans(410), {}, 0, title, 13, false, true, QStringLiteral("Search"));
    connect(m_cMenu, &KeyedPopupMenu::Click, this, &frmContactList::m_cMenu_Click);
}

void frmContactList::InitContactGrid()
{
    vbalGrid& grid = *GridContactList;
    grid.SetRedraw(false);
    grid.SetImageList(contactListImages());
    // The first two columns have no header text and show header images instead. ColumnClick relies
    // on that empty text to leave those images in place.
    grid.AddColumn({}, {}, 0, imgEmergencyHeader, 32);
    grid.AddColumn({}, {}, 0, imgPictureHeader, 32);
    grid.AddColumn({}, g_sTrans(404), 0, -1, 100);
    grid.AddColumn({}, g_sTrans(405), 0, -1, 100);
    grid.AddColumn({}, g_sTrans(406), 0, -1, 120);
    grid.AddColumn({}, g_sTrans(407), 0, -1, 120);
    grid.AddColumn({}, g_sTrans(408), 0, -1, 100);
    grid.AddColumn({}, g_sTrans(491), 0, -1, 100);
    grid.AddColumn({}, {}, 0, -1, 100, false);
    grid.SetRedraw(true);
}

void frmContactList::CreateList(qint32 lSelectedIndex)
{
    vbalGrid& grid = *GridContactList;
    // Clear runs before redraw is switched off, and rows are numbered from 1 again in file order.
    grid.Clear();
    grid.SetRedraw(false);
    qint32 n = 0;
    ContactFile::readFields(
        {&ContactRecord::EmergencyMark, &ContactRecord::PictureFile, &ContactRecord::ContactName,
            &ContactRecord::CallerName, &ContactRecord::CallerNumber, &ContactRecord::CallHandling,
            &ContactRecord::EventsMode, &ContactRecord::ActionsMode},
        [&](const QStringList& field) {
            // n counts records in the order readFields delivers them, so it is both the row number
            // on this fill and the record's position in the file.
            ++n;
            const auto cell = [&](Column column, const QString& text, qint32 icon = -1) {
                // n is passed as the item data of every cell, so any cell of a row can give back
                // the record number after the rows are sorted.
                grid.SetCell(n, column, text, kCellFlags, icon, -1, -1, std::nullopt, 0, -1, n);
            };
            cell(colEmergency, {}, number(field[0]) == 1.0 ? imgEmergency : -1);
            cell(colPicture, {}, FixedRecord::trimBlanks(field[1]).isEmpty() ? -1 : imgPicture);
            cell(colContactName, FixedRecord::trimBlanks(field[2]));
            cell(colCallerName, FixedRecord::trimBlanks(field[3]));
            cell(colCallerNumber, FixedRecord::trimBlanks(field[4]));
            cell(colHandling, handlingText(field[5]));
            cell(colEvents, modeText(field[6]));
            cell(colActions, modeText(field[7]));
            cell(colRecord, QString::number(n));
        });
    grid.SetRedraw(true);
    // A positive index selects that row; otherwise the first row is selected, or row 0 (no
    // selection) when the file is empty.
    if (lSelectedIndex > 0)
        grid.SetSelectedRow(lSelectedIndex);
    else
        grid.SetSelectedRow(grid.Rows() > 0 ? 1 : 0);
}

void frmContactList::GridContactList_ColumnClick(qint32 column)
{
    vbalGrid& grid = *GridContactList;
    if (column < 1 || column > grid.Columns())
        return;
    // An empty tag means the next sort is ascending. The tag then becomes "DESC", so clicks on the
    // same column alternate. For example, the first click sorts ascending and sets "DESC", and the
    // second sorts descending and clears it. Other columns keep their tags.
    const bool ascending = grid.ColumnTag(column).isEmpty();
    grid.SortCriteria().Clear();
    grid.SortCriteria().Add(
        column, ascending ? GridSort::Ascending : GridSort::Descending, grid.ColumnSortType(column));
    grid.SetColumnTag(column, ascending ? QStringLiteral("DESC") : QString());
    for (qint32 c = 1; c <= grid.Columns(); ++c) {
        if (c == column) {
            // Only columns with header text get the arrow, so the image headers of the first two
            // columns are not overwritten.
            if (!grid.ColumnHeader(c).isEmpty()) {
                grid.SetColumnIcon(c, ascending ? imgAscending : imgDescending);
                grid.SetColumnIconOnRight(c, true);
            }
        } else if (grid.ColumnIcon(c) == imgAscending || grid.ColumnIcon(c) == imgDescending) {
            grid.SetColumnIcon(c, -1);
        }
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    grid.Sort();
    QApplication::restoreOverrideCursor();
}

QString frmContactList::selectedText(Column column) const
{
    const qint32 row = GridContactList->SelectedRow();
    // Row 0 means nothing is selected, and callers then get empty text.
    return row > 0 ? GridContactList->CellText(row, column) : QString();
}

void frmContactList::cToolbar1_ButtonClick(qint32 position)
{
    switch (position) {
    case btnNew:
        m_windows.open(QStringLiteral("frmContact"));
        break;
    case btnEdit:
        if (GridContactList->SelectedRow() > 0)
            editSelected(selectedText(colRecord).toInt());
        break;
    case btnDelete:
        deleteSelected();
        break;
    default:
        break;
    }
}

void frmContactList::editSelected(qint32 recordNumber)
{
    WindowRequest request;
    request.contactName = selectedText(colContactName);
    request.contactRecord = recordNumber;
    m_windows.open(QStringLiteral("frmContact"), request);
}

void frmContactList::deleteSelected()
{
    if (GridContactList->SelectedRow() < 1)
        return;
    if (ShowMessage(
            m_services.Dialogs(), ReplacePlaceholder(g_sTrans(856), selectedText(colContactName)), true)
        != 6)
        return;
    bool ok = false;
    const qint32 k = selectedText(colRecord).toInt(&ok);
    if (!ok)
        return;
    // A refused delete (the file changed meanwhile) still rebuilds, so the
    // list shows the file as it is.
    if (!DeleteContactRecord(k))
        std::fprintf(stderr, "Ringvale: the contact at record %d could not be deleted\n", int(k));
    // Reselects the row just above the deleted record in file order. For example, deleting record
    // 5 selects row 4, and deleting record 1 passes 0, which falls back to the first row.
    CreateList(k - 1);
}

void frmContactList::GridContactList_DblClick()
{
    const qint32 row = GridContactList->SelectedRow();
    if (row > 0)
        editSelected(GridContactList->CellItemData(row, colEmergency));
}

void frmContactList::GridContactList_MouseUp(qint32 button, qint32, float x, float y)
{
    // Only button 2 opens the menu, and only when the grid has rows, so the menu never acts on an
    // empty list.
    if (button != 2 || GridContactList->Rows() < 1)
        return;
    // The grid reports positions in twips. Dividing by twips per pixel gives pixels; for example,
    // x = 1500 at 15 twips per pixel is 100.
    const QPoint at(
        qRound(x / GridContactList->twipsPerPixelX()), qRound(y / GridContactList->twipsPerPixelY()));
    m_cMenu->ShowPopupMenu(m_cMenu->IndexForKey(QStringLiteral("Edit")), GridContactList->mapToGlobal(at));
}

void frmContactList::m_cMenu_Click(qint32 itemNumber)
{
    switch (itemNumber) {
    case mnuEdit:
        // Edit and Delete go through the tool bar handler, so they keep its checks on the selected
        // row.
        cToolbar1_ButtonClick(btnEdit);
        break;
    case mnuDelete:
        cToolbar1_ButtonClick(btnDelete);
        break;
    case mnuDialer: {
        WindowRequest request;
        request.owner = this;
        // With no row selected, the dialer and search windows get empty name and number text.
        request.callerNumber = selectedText(colCallerNumber);
        m_windows.open(QStringLiteral("frmDialer"), request);
        break;
    }
    case mnuSearch: {
        WindowRequest request;
        request.owner = this;
        request.callerName = selectedText(colCallerName);
        request.callerNumber = selectedText(colCallerNumber);
        m_windows.open(QStringLiteral("frmSearch"), request);
        break;
    }
    default:
        break;
    }
}

#include "moc_frmContactList.cpp"
