/*
 * Builds the web server's pages as HTML strings: a fixed head, link bar and footer, the
 * recent-calls table drawn from the Last list and the call records its lines name, and the journal
 * page with a drop-down of journal files. Every value taken from a file or from the caller passes
 * through esc before it enters the markup. Both headings carry currentDateTime, which prefers the
 * injected clock. JournalAround splits the journal page into the markup before the text, the
 * resolved file path and the markup after, so the text can be sent separately; Journal joins the
 * same pieces around the text read whole.
 */
#include "service/web/WebPages.h"

#include "common/AppPaths.h"
#include "common/CallStore.h"
#include "common/Clock.h"
#include "common/DataPaths.h"
#include "common/DateTimeText.h"
#include "common/FixedRecord.h"
#include "common/JournalList.h"
#include "common/JournalText.h"
#include "common/LastList.h"
#include "service/core/mdlContacts.h"
#include "service/web/mdlHttp.h"

#include <QFile>

#include <utility>

namespace {

// Qt's toHtmlEscaped turns <, >, & and " into entities, so a caller name or journal line cannot
// open a tag.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// MakeLogList, JournalAround and GetLogFile all look for journal names below this one folder.
QString journalFolder()
{
    return AppPaths::programFolder() + QStringLiteral("/Journal");
}

// The list line is kept verbatim beside its record so the cleaned list can be written back exactly
// as it was.
struct ShownCall {
    QString line;
    CallRecord record;
};

// The lines of the list whose call record reads; the others are stale.
QList<ShownCall> readableCalls(const QStringList& lines)
{
    // A line that does not parse still gets a default entry, so entries stays aligned with lines;
    // the loop below reads records by the line's position and relies on one result per entry.
    QList<LastList::Entry> entries;
    entries.reserve(lines.size());
    for (const QString& line : lines)
        entries.append(LastList::parseLine(line).value_or(LastList::Entry{}));
    const QList<std::optional<CallRecord>> records = ReadCallRecords(entries);
    QList<ShownCall> calls;
    // Example: lines A, B, C where B's record cannot be read give calls A and C, in the list's
    // order.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (records.at(i))
            calls.append({lines.at(i), *records.at(i)});
    }
    return calls;
}

} // namespace

WebPages::WebPages(QString productTitle, Now now)
    : m_productTitle(std::move(productTitle))
    , m_now(std::move(now))
{
}

QString WebPages::currentDateTime() const
{
    // The injected clock, when given, wins over the shared Clock; frmHTTP passes the request's
    // time so every piece of one page shows the same moment.
    const QDateTime now = m_now ? m_now() : Clock::instance().now();
    return DateTimeText::formatDate(now.date()) + u' ' + DateTimeText::formatTime(now.time());
}

QString WebPages::TopPage() const
{
    // Opens html and body but closes neither; PageFooter closes html, and pages without a footer
    // are left open.
    return QStringLiteral("<html>") + CRLF
        + QStringLiteral("<head><meta http-equiv=\"Content-Language\" content=\"en-us\">") + CRLF
        + QStringLiteral("<style> body { font-size:10pt }</style>") + CRLF
        + QStringLiteral("<style>tr { font-size:10pt }</style></head>") + CRLF + QStringLiteral("<body>")
        + CRLF;
}

QString WebPages::Links() const
{
    return QStringLiteral("<div align=\"center\">") + CRLF + QStringLiteral("<center>") + CRLF
        + QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                         "collapse\" bordercolor=\"#111111\" width=\"600\" id=\"AutoNumber4\">")
        + CRLF + QStringLiteral("<tr>") + CRLF
        + QStringLiteral("<a href=\"calls\"><font face=\"Arial\"color=#0000FF>Calls List</a> - <a "
                         "href=\"Journal\"><font face=\"Arial\"color=#0000FF>Journal</a></font></td>")
        + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF
        + QStringLiteral("</center>") + CRLF + QStringLiteral("</div>") + CRLF;
}

QString WebPages::PageFooter() const
{
    // The product title is escaped too, since it comes from the constructor and not from this
    // file.
    return CRLF + QStringLiteral("<br><br><font face=\"Arial\" size=\"1\">") + esc(m_productTitle)
        + QStringLiteral("</font>") + CRLF + QStringLiteral("</html>");
}

QString WebPages::LastCalls() const
{
    const QString path = DataPaths::native(DataPaths::lastList());
    QStringList lines;
    QList<ShownCall> calls;
    bool read = false;
    // Under the list's lock, so a line the desktop or the call store adds
    // meanwhile is not undone; the list is written back only when a stale
    // line was dropped. The page shows the readable calls whether or not the
    // cleaned list could be written back.
    static_cast<void>(LastList::change(path, -1, [&](QStringList& listed) {
        // read records that the callback ran at all; the result of change is dropped and this flag
        // alone chooses the fallback below.
        read = true;
        lines = listed;
        calls = readableCalls(listed);
        // Nothing stale: returning false leaves the file as it is, so an unchanged list is never
        // rewritten.
        if (calls.size() == listed.size())
            return false;
        listed.clear();
        for (const ShownCall& call : std::as_const(calls))
            listed.append(call.line);
        return true;
    }));
    if (!read) {
        // No lock to be had (a read-only folder): show the list as it is.
        lines = LastList::readLines(path).value_or(QStringList());
        calls = readableCalls(lines);
    }

    QString page;
    // Only a capacity hint: about 1500 chars of fixed markup plus 700 per row, e.g. 10 calls
    // reserve 8500.
    page.reserve(1500 + 700 * calls.size());
    page += QStringLiteral("<center>") + CRLF;
    page += QStringLiteral(
                "<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                "collapse\" bordercolor=\"#111111\" width=\"600\" id=\"AutoNumber1\" height=\"60\">")
        + CRLF;
    page += QStringLiteral("<form method=\"POST\">") + CRLF;
    page += QStringLiteral("<tr>") + CRLF;
    page += QStringLiteral("<td width=\"550%\" bgcolor=\"#3366FF\"><p align=\"left\"><b>") + CRLF;
    page += QStringLiteral(
                "<font face=\"Arial\" size=\"2\" size=\"4\" color=\"#FFFFFF\">&nbsp;</font></b><font "
                "face=\"Arial\" size=\"2\"><b><font color=\"#FFFFFF\" size=\"4\">Calls")
        + CRLF;
    page += QStringLiteral("List -</font></b> </font>") + CRLF;
    page += QStringLiteral("<font size=\"2\" color=\"#FFFFFF\" face=\"Arial\">") + currentDateTime()
        + QStringLiteral("</font><font color=\"#FFFFFF\" face=\"Arial\">") + CRLF;
    // The count is of every list line read, stale ones included, so 5 lines with 1 unreadable
    // record show "5 Calls" above 4 rows.
    page += QStringLiteral("| <font size=\"2\">") + QString::number(lines.size())
        + QStringLiteral(" Calls</font></font></td>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;
    page += QStringLiteral("</table>") + CRLF;
    page += QStringLiteral("<center>") + CRLF;
    page += QStringLiteral("<table width=\"600\" style=\"border-collapse: collapse\" bordercolor=\"#EAEFF2\" "
                           "cellpadding=\"0\" cellspacing=\"0\" bgcolor=\"#FEBE47 border=\"1\">")
        + CRLF;
    page += QStringLiteral("<tr style=\"font-size: 10pt\">") + CRLF;
    const QString heading = QStringLiteral(
        "<td align=\"center\" bgColor=\"#FEBE47\" height=\"25\" valign=\"bottom\"><font color=\"#FFFFFF\"");
    // Four titled heading cells; the fifth, empty one sits above the Delete column.
    for (const char16_t* title : {u"Date-Time", u"Name", u"Number", u"Contact"})
        page += heading + QStringLiteral("><B>") + QStringView(title) + QStringLiteral("</B></font></td>")
            + CRLF;
    page += heading + QStringLiteral("></font></td>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;

    QString colour = QStringLiteral("#ffffff");
    // k numbers the rows shown from 1 and becomes the call number in each row's Delete link.
    qint32 k = 0;
    for (const ShownCall& call : std::as_const(calls)) {
        ++k;
        // Fields are trimmed before both display and the contact lookup, so GetContactName gets
        // the trimmed name and number.
        const QString name = FixedRecord::trimBlanks(call.record.CallerName);
        const QString number = FixedRecord::trimBlanks(call.record.CallerNumber);
        const QString cell = QStringLiteral("<td bgcolor='") + colour
            + QStringLiteral("'><p align=center><font face=\"Arial\" size=\"2\">");
        page += QStringLiteral("<tr style=\"font-size: 10pt\">") + CRLF;
        page += cell + esc(FixedRecord::trimBlanks(call.record.CallDate)) + u'-'
            + esc(FixedRecord::trimBlanks(call.record.CallTime)) + QStringLiteral("</td><font>") + CRLF;
        page += cell + esc(name) + QStringLiteral("</td></font>") + CRLF;
        page += cell + esc(number) + QStringLiteral("</td></font>") + CRLF;
        page += cell + esc(GetContactName(name, number)) + QStringLiteral("</td><font>") + CRLF;
        page += cell + QStringLiteral("<a href=/del?call=") + QString::number(k)
            + QStringLiteral("><font color=red>Delete</a></td></font>") + CRLF;
        page += QStringLiteral("</tr>") + CRLF;
        // Rows alternate between white and #EAEFF2.
        colour = colour == u"#ffffff" ? QStringLiteral("#EAEFF2") : QStringLiteral("#ffffff");
    }
    page += QStringLiteral("</table>") + CRLF;
    page += QStringLiteral("</center>") + CRLF;
    return page;
}

QString WebPages::Journal(const QString& sDayViewFile) const
{
    // A file that cannot be opened or read leaves text empty, giving an empty textarea as when no
    // file was asked for.
    const JournalPiece piece = JournalAround(sDayViewFile);
    QString text;
    if (!piece.path.isEmpty()) {
        JournalText journal(true);
        if (journal.open(piece.path))
            text = QString::fromUtf8(journal.readAll().value_or(QByteArray()));
    }
    return piece.before + text + piece.after;
}

WebPages::JournalPiece WebPages::JournalAround(const QString& sDayViewFile) const
{
    // The link bar comes first; TopPage is added by the caller.
    QString page = Links();
    page += QStringLiteral("<center>") + CRLF;
    page += QStringLiteral("<table border=\"0\" cellpadding=\"0\" cellspacing=\"0\" style=\"border-collapse: "
                           "collapse\" bordercolor=\"#111111\" width=\"600\" id=\"AutoNumber3\" "
                           "bgcolor=\"#3366FF\" height=\"60\">")
        + CRLF;
    page += QStringLiteral("<tr>") + CRLF;
    page += QStringLiteral("<td width=\"100%\"><font face=\"Arial\" size=\"2\"><b>") + CRLF;
    page += QStringLiteral("<font color=\"#FFFFFF\" size=\"4\">&nbsp;Journal -</font></b>") + CRLF;
    page += QStringLiteral("<font size=\"2\" color=\"#FFFFFF\">") + currentDateTime()
        + QStringLiteral("</font></font></td>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;
    page += QStringLiteral("</table>") + CRLF;
    page += QStringLiteral("<center>") + CRLF;
    page += QStringLiteral("<table style=\"BORDER-COLLAPSE: collapse\" cellSpacing=\"0\" border=\"0\" "
                           "width=\"600\">")
        + CRLF;
    page += QStringLiteral("<tr style=\"font-size: 10pt\">") + CRLF;
    page += QStringLiteral("<td vAlign=\"top\" align=\"middle\" width=\"100%\">") + CRLF;
    page += QStringLiteral("<table id=\"AutoNumber2\" style=\"BORDER-COLLAPSE: collapse\" "
                           "borderColor=\"#111111\" cellSpacing=\"0\" cellPadding=\"0\" width=\"100%\" "
                           "border=\"0\">")
        + CRLF;
    page += QStringLiteral("<tr style=\"font-size: 10pt\">") + CRLF;
    // The form's GET sends the select's value as dt, which the server hands back here as
    // sDayViewFile.
    page += QStringLiteral("<form method=\"get\">") + CRLF;
    // "All" lists every *.txt file and marks the one being viewed as selected.
    page += QStringLiteral("<td vAlign=\"top\" width=\"31%\">")
        + MakeLogList(QStringLiteral("All"), sDayViewFile)
        + QStringLiteral("<input type=\"submit\" value=\"View\"></td>") + CRLF;
    page += QStringLiteral("</form>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;
    page += QStringLiteral("<tr style=\"font-size: 10pt\">") + CRLF;
    page += QStringLiteral("<td vAlign=\"top\" width=\"69%\"><textarea rows=\"27\" cols=\"72\">") + CRLF;
    JournalPiece piece;
    // Everything up to the opened textarea becomes before; exchange empties page so the rest
    // builds after.
    piece.before = std::exchange(page, QString());
    // An empty name leaves path empty, and callers then show no text.
    if (!sDayViewFile.isEmpty())
        piece.path = ResolveInFolder(journalFolder(), {sDayViewFile});
    page += QStringLiteral("</textarea></td>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;
    page += QStringLiteral("</table>") + CRLF;
    for (int i = 0; i < 3; ++i)
        page += QStringLiteral("<p align=\"center\">&nbsp;</p>") + CRLF;
    page += QStringLiteral("<p align=\"center\">&nbsp;</td>") + CRLF;
    page += QStringLiteral("</tr>") + CRLF;
    page += QStringLiteral("</table>") + CRLF;
    page += QStringLiteral("</center>") + CRLF;
    page += QStringLiteral("</center>") + CRLF;
    piece.after = page;
    return piece;
}

QString WebPages::MakeLogList(const QString& WhatToShow, const QString& sCurLogFile) const
{
    QString pattern;
    // Any other value leaves pattern empty and passes it on unchanged.
    if (WhatToShow == u"All")
        pattern = QStringLiteral("*.txt");
    else if (WhatToShow == u"System")
        pattern = QStringLiteral("*_Sys.txt");
    else if (WhatToShow == u"Calls")
        pattern = QStringLiteral("*_Calls.txt");

    QString list = QStringLiteral("<select name=\"dt\">");
    for (const QString& name : JournalList::sortedJournalNames(journalFolder(), pattern)) {
        // Compared without regard to case, so asking for "a.TXT" selects the listed "a.txt".
        const bool selected = name.compare(sCurLogFile, Qt::CaseInsensitive) == 0;
        list += (selected ? QStringLiteral("<option selected>") : QStringLiteral("<option>")) + esc(name)
            + QStringLiteral("</option>") + CRLF;
    }
    list += QStringLiteral("</select>") + CRLF;
    return list;
}

QString WebPages::GetLogFile(const QString& sFileName) const
{
    // The name is looked up only in the journal folder; an empty result or a failed open both give
    // an empty string, and a failed read gives an empty string through value_or.
    const QString path = ResolveInFolder(journalFolder(), {sFileName});
    JournalText journal(false);
    if (path.isEmpty() || !journal.open(path))
        return {};
    return QString::fromUtf8(journal.readAll().value_or(QByteArray()));
}
