#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <functional>

class FailedLogins;
struct WebAccessSettings;

// What a whole request gets, judged as soon as its head has come: a refusal
// (400, 401, 403, 404, 429, 501), with its answer and journal lines, or the
// route that answers it. A request that will be refused needs no slot: it is
// answered at once wherever it waits, and never makes room.
struct RequestVerdict {
    enum class Route { Refused, CallsPage, JournalFile, Deletion, JournalPage, File };
    Route route = Route::Refused;
    // A HEAD request: the answer is cut to its head.
    bool headOnly = false;
    // It passed the credential check of a server that asks for one.
    bool authenticated = false;
    // Refused: the whole answer; its web-journal line (empty: none) and
    // system-journal line (empty: none), within the address's allowance.
    QByteArray answer;
    QString www;
    QString sys;
    // The failed login that holds the address back from now on: its line,
    // for both journals, ahead of the refusal's own.
    QString heldBack;
    // JournalFile: the journal's name; Deletion: the line's number as sent;
    // File: the file's path.
    QString argument;
    // Deletion: the line is deleted (a HEAD request deletes nothing).
    bool deletes = false;

    bool isRefused() const { return route == Route::Refused; }

    // Judges a whole head from a peer (asked for only when the page is
    // protected) at nowMs of the failed logins' clock; a failed login is
    // counted in logins. Files are looked for below the program folder.
    static RequestVerdict judge(const QByteArray& head, const WebAccessSettings& settings,
        FailedLogins& logins, const std::function<QHostAddress()>& peer, qint64 nowMs);
    // A head past the largest; start: its first bytes, for the journal.
    static RequestVerdict tooLarge(const QByteArray& start);
};
