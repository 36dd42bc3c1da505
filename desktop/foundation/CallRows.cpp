/*
 * Lays out and fills the rows of the call grids: the column set for the main grid and the other
 * kind, each row's cells from a CallRowContent, the note that can heighten a row, and the bold or
 * normal look of unread and read calls. SetCallRowCells is the one path that writes a whole row;
 * SetCallRow builds the content from a stored record first, while AppendDayRows goes through the
 * grid's list model and lets its view add the rows. Because a row's height depends on the note,
 * the note is written last.
 */
#include "desktop/foundation/CallRows.h"

#include "desktop/foundation/CallGridView.h"
#include "desktop/foundation/CallIcons.h"
#include "desktop/foundation/Translation.h"
#include "desktop/foundation/WindowUtilities.h"
#include "desktop/model/mdlCallStore.h"

using namespace Qt::StringLiterals;

namespace {

// Visible call cells stay on one line, a long text ending in an ellipsis at a word.
constexpr qint32 kRowTextFlags = GridText::SingleLine | GridText::WordEllipsis;

// An empty note clears the note cell and puts back the default height; otherwise the row grows by
// the text height of the Folder cell plus the default height plus extraHeight, so the Folder cell
// must already hold its text.
void setNote(vbalGrid& grid, qint32 row, const QString& note, qint32 extraHeight)
{
    if (note.isEmpty()) {
        grid.SetCell(row, CallColumn::Note);
        grid.SetRowHeight(row, grid.DefaultRowHeight());
        return;
    }
    grid.SetCell(row, CallColumn::Note, note, GridText::WordBreak, -1, -1, kNoteColour);
    grid.SetRowHeight(
        row, grid.CellTextHeight(row, CallColumn::Folder) + grid.DefaultRowHeight() + extraHeight);
}

// Name and number each set apart for direction: a right-to-left name reads
// "name - number" like every other row, not number first.
QString callerCellText(const CallRowContent& content)
{
    return WithOwnDirection(content.text(CallColumn::CallerName)) + u" - "
        + WithOwnDirection(content.text(CallColumn::CallerNumber));
}

} // namespace

void SetCallsHeaders(vbalGrid& grid, CallGrid kind)
{
    const bool main = kind == CallGrid::Main;
    grid.SetRedraw(false);
    grid.SetImageList(CallTypeImages());
    grid.SetDefaultRowHeight(kCallRowHeight);
    // The order of these calls fixes the column numbers CallColumn uses elsewhere; only the main
    // grid gets wider flag and caller columns and the SORTDATE column.
    grid.AddColumn(u"EMERGENCY"_s, {}, 0, CallImage::BlackExclamation, 32, true, false, {}, false, {}, false,
        GridSort::Icon);
    grid.AddColumn(u"FLAG"_s, {}, 0, CallImage::FlagOutline, main ? 36 : 32, true, false, {}, false, {},
        false, GridSort::Icon);
    grid.AddColumn(
        u"TYPE"_s, {}, 0, CallImage::BlankPage, 100, false, false, {}, false, {}, false, GridSort::Icon);
    grid.AddColumn(u"CALLER"_s, g_sTrans(136), 0, -1, main ? 220 : 180, true, true);
    grid.AddColumn(
        u"DATE"_s, g_sTrans(137), 0, -1, 200, true, false, {}, true, {}, false, GridSort::DateTime);
    grid.AddColumn(u"DESCRIPTION"_s, g_sTrans(138), 0, -1, -1, false, true);
    grid.AddColumn(u"MSGFILE"_s, u"MSGFILE"_s, 0, -1, -1, false, true);
    grid.AddColumn(u"MSGPATH"_s, main ? u"MSGPATH"_s : g_sTrans(139), 0, -1, -1, !main, true);
    grid.AddColumn(u"INDEX"_s, u"INDEX"_s, 0, -1, -1, false, true);
    grid.AddColumn(u"body"_s, {}, 0, -1, 544, true, false, {}, true, {}, true);
    grid.AddColumn(u"CALLERNAME"_s, u"CALLERNAME"_s, 0, -1, -1, false, true);
    grid.AddColumn(u"CALLERNUMBER"_s, u"CALLERNUMBER"_s, 0, -1, -1, false, true);
    if (main)
        grid.AddColumn(
            u"SORTDATE"_s, u"SORTDATE"_s, 0, -1, -1, false, false, {}, true, {}, false, GridSort::DateTime);
}

QFont CallRowFont(bool bold)
{
    // Tahoma first, with two common sans fonts as fallbacks where it is missing.
    QFont font(u"Tahoma"_s);
    font.setFamilies({u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setBold(bold);
    return font;
}

void SetCallRowCells(vbalGrid& grid, qint32 row, const CallRowContent& content, qint32 number, qint32 key)
{
    const QFont font = CallRowFont(content.unread);
    for (qint32 c = CallColumn::Emergency; c <= CallColumn::Description; ++c) {
        // Emergency, Flag and Description carry the record number as item data; other visible
        // cells carry 0, and the Index cell carries the key.
        const bool numbered
            = c == CallColumn::Emergency || c == CallColumn::Flag || c == CallColumn::Description;
        grid.SetCell(row, c, c == CallColumn::Caller ? callerCellText(content) : content.text(c),
            kRowTextFlags, content.image(c), -1, -1, font, 0, -1, numbered ? number : 0);
    }
    grid.SetCell(row, CallColumn::FileName, content.text(CallColumn::FileName));
    grid.SetCell(row, CallColumn::Folder, content.text(CallColumn::Folder));
    grid.SetCell(
        row, CallColumn::Index, content.text(CallColumn::Index), 0, -1, -1, -1, std::nullopt, 0, -1, key);
    grid.SetCell(row, CallColumn::CallerName, content.text(CallColumn::CallerName));
    grid.SetCell(row, CallColumn::CallerNumber, content.text(CallColumn::CallerNumber));
    // The other kind has 12 columns, so SortDate is written only into the main grid's 13.
    if (grid.Columns() >= CallColumn::SortDate)
        grid.SetCell(row, CallColumn::SortDate, content.text(CallColumn::SortDate));
    // Last: the row height measures column 8.
    setNote(grid, row, content.note, content.noteExtraHeight);
}

void SetCallRow(
    vbalGrid& grid, qint32 row, const CallRecord& record, const QString& folder, qint32 number, CallGrid kind)
{
    SetCallRowCells(grid, row, ContentOfCall(record, folder, number, kind), number);
}

qint32 AppendDayRows(vbalGrid& grid, const QString& dayFolder, CallGrid kind)
{
    // The model loads the day and its view appends the grid rows as rows are inserted.
    return AppendDayCalls(CallGridOf(grid, kind).model(), dayFolder);
}

void SetRowNote(vbalGrid& grid, qint32 row, const QString& notesField)
{
    const QString note = ShownNote(notesField);
    // The extra height is asked for only when there is a note to show.
    setNote(grid, row, note, note.isEmpty() ? 0 : NoteExtraHeight(notesField));
}

void SetRowReadFont(vbalGrid& grid, qint32 row, bool bold)
{
    // A row outside 1 to Rows() is left untouched.
    if (row < 1 || row > grid.Rows())
        return;
    const bool redraw = grid.Redraw();
    grid.SetRedraw(false);
    const QFont font = CallRowFont(bold);
    // The last four columns keep their font: the main grid's 13 columns give columns 1 to 9, the
    // other kind's 12 give 1 to 8.
    for (qint32 c = 1; c <= grid.Columns() - 4; ++c)
        grid.SetCellFont(row, c, font);
    const qint32 image = grid.CellIcon(row, CallColumn::Type);
    // Only a closed or open envelope flips with the read state; any other type image stays.
    if (image == CallImage::EnvelopeClosed || image == CallImage::EnvelopeOpen)
        grid.SetCellIcon(row, CallColumn::Type, bold ? CallImage::EnvelopeClosed : CallImage::EnvelopeOpen);
    grid.SetRedraw(redraw);
}

bool SelectedRowHasWave(const vbalGrid& grid)
{
    const qint32 image = grid.CellIcon(grid.SelectedRow(), CallColumn::Type);
    // Relies on the images from EnvelopeClosed to SpeakerLeft sitting together in CallImage order.
    return image >= CallImage::EnvelopeClosed && image <= CallImage::SpeakerLeft;
}
