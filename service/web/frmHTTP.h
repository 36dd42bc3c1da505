#pragma once

#include "platform/DescriptorRoom.h"
#include "platform/LocalListener.h"
#include "service/web/CachedLocalTime.h"
#include "service/web/FailedLogins.h"
#include "service/web/HttpRequest.h"
#include "service/web/HttpSlot.h"
#include "service/web/PageBuilder.h"
#include "service/web/PageCache.h"
#include "service/web/RefusedRequests.h"
#include "service/web/RequestVerdict.h"
#include "service/web/RoomRule.h"
#include "service/web/WebAccessSettings.h"
#include "service/web/WebJournalBatch.h"
#include "service/web/WebPages.h"
#include "service/web/mdlHttp.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class AcceptLoop;
class Journal;
class QTcpServer;

// The service's web server: one listener on the configured port and 256
// connection slots, on the event loop of the thread it is made on (WebServer
// gives it one of its own). Each connection carries one request and gets one
// HTTP/1.0 answer: the recent-calls page, the journal
// page, a recording below Data/Log or a file of WWW/. Pages are built on a
// worker (PageBuilder) and every answer goes out with back-pressure, so
// neither a large page nor a slow client holds up the loop or its memory.
// Slow or silent clients cannot keep the slots from others: each connection
// is held to its SlotLimits, one address keeps at most waitingPerAddress
// connections waiting for their heads (one more has a second for its head,
// else it is answered "503 Service Unavailable"), and when every slot is
// taken, or the descriptors allow no more, a newcomer ends a connection as
// RoomRule says, or waits in a line of kLineLength for a place. A request
// that will be refused takes no place and ends nobody: it is answered at
// once. An answer in progress is never ended to make room.
//
// The main form makes it with its web-settings record, calls start() when it
// loads with remote access allowed and on "OPEN_WEB", and stop() (or deletes
// it) on "CLOSE_WEB" and when it unloads.
class frmHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 256;
    // Connections that wait for a slot, accepted and not yet served: many
    // clients of one address whose requests come at once are served in turn.
    static constexpr int kLineLength = 4 * kSlotCount;
    // Descriptors the server leaves free for the rest of the service: the
    // channels' own reserve (LocalListener::ChannelReserve, 64, of which the
    // line's control socket keeps 16 for the files of a call), and 16 for
    // the channel connections the programs keep open (a desktop's 7: its
    // senders on 305, 306 and 308 and the service's connections to its 307,
    // 309, 310 and 311) and a few tools'. While fewer would be left, a
    // newcomer has a place only as RoomRule makes one (in the line only
    // while a slot is held, whose end frees some), else it is answered 503
    // at once, or after a moment for a head on its way; none waits for a
    // place that cannot come.
    static constexpr int kDescriptorReserve = LocalListener::ChannelReserve + 16;

    struct Options {
        QString productTitle; // the product title, shown in the calls page's footer
        // How long a connection may keep its slot waiting.
        SlotLimits limits;
        // Connections without a whole head one peer address may hold at
        // once; one more is answered 503 and closed unless its head comes
        // within a second.
        int waitingPerAddress = 32;
        // A request head (request line and header) larger than this is refused.
        qsizetype maxRequestBytes = 16 * 1024;
        // Listen on a port the system picks instead of RCWWWPort, which must
        // still be valid: tests and tools that run beside other servers.
        bool anyPort = false;
        WebPages::Now now; // empty: Clock::instance()
        // The service's journal; none: nothing is journaled. Web-journal
        // entries reach it at the end of their turn of the event loop, and
        // at the latest when the server stops.
        const Journal* journal = nullptr;
        // Where the web and system journal lines go in place of journal, each
        // at once.
        std::function<void(const QString& text)> wwwJournal;
        std::function<void(const QString& message, qint32 number, const QString& source)> sysJournal;
        // Says a fault a person should know of (standard error in the
        // service), besides its system-journal line.
        std::function<void(const QString& text)> say;
    };

    frmHTTP(const WebAccessSettings& settings, Options options, QObject* parent = nullptr);
    ~frmHTTP() override;

    // Listens on RCWWWPort (1 to 65535) on every address. When it cannot (a
    // port out of range among the reasons), it journals the failure, sets
    // RCWWWAllow to 0 and returns false; the server then stays without a
    // listener until the next start.
    bool start();
    // Closes the listener and drops every connection; nothing more is sent.
    void stop();

    bool isListening() const;
    // Why the last start could not listen; empty after one that could.
    QString listenError() const { return m_listenError; }
    // The port listened on; 0 when not listening.
    quint16 serverPort() const;
    // Connections now holding a slot.
    int slotsTaken() const;

    // The record as the server uses it; RCWWWAllow is 0 after a failed start.
    const WebAccessSettings& settings() const { return m_settings; }
    // Applies to the next request; the port only at the next start.
    void setSettings(const WebAccessSettings& settings);

private:
    // What the server knows of one peer address: the connections it holds,
    // placed or in the line, and of those in slots the ones waiting for
    // their heads (its share's count).
    struct Peer {
        int held = 0;
        int waiting = 0;
        // Its connections of each rank, as counted by countRanks() pass
        // `counted`.
        RoomRule::HeldByRank byRank{};
        quint64 counted = 0;
    };
    // A connection the server holds, in a slot or in the line.
    struct Held {
        HttpSlot* connection = nullptr;
        Peer* peer = nullptr;
        quint64 order = 0; // acceptance order
        qint64 acceptedMs = 0; // of m_clock
        bool waiting = false; // in a slot, counted in peer->waiting
        // As countRanks() found it; in the line, as its last read left it.
        RoomRule::Rank rank = RoomRule::Rank::Answer;
        // Its whole request, judged and admitted before it had a slot.
        std::shared_ptr<const RequestVerdict> verdict;
    };

    void takeConnection(int fd);
    Peer& peerNamed(const QString& name);
    void forgetIfUnused(const Peer& peer);
    // Counts a connection as its peer's, and forgets it.
    void hold(Held& held);
    void unhold(Held& held);
    // Gives a connection a slot, ending one by the rule where none is free
    // and makeRoom; false when it gets none.
    bool admit(Held& held, bool makeRoom = true);
    // For a connection without a slot: judges the head that has come whole.
    // A refusal is answered at once and the connection closed (isOver);
    // false then. An admitted request keeps its verdict for its slot.
    bool judgeArrived(Held& held);
    // Ends one connection for newcomer, as RoomRule picks it: of the slots,
    // and of the line too when descriptors are short. False when none may go.
    bool endOneForRoom(const Held& newcomer, bool lineToo);
    // A newcomer that has no slot waits in the line, which may turn one away
    // for it by the rule; false when it may not wait.
    bool enterLine(Held& held);
    // A place in the line that is free, while a slot is held; false when
    // none is.
    bool takeLinePlace(Held& held);
    // A newcomer without its head that finds no place, nor one in the line,
    // has a moment for its head (a request sent right behind its
    // connection often comes a moment after it) among kHeadPlaces: one more
    // ends the moment of its address's own, else of one that has had
    // kHeadMinimumMs (the busiest address's, then the one that came first),
    // else it is read once more and, still without its head, answered 503.
    void waitForHead(Held& held);
    // Looks again at those having their moment: those whose heads came, and
    // those whose moments are over, are settled.
    void lookAtHeads();
    // Ends the moment of one: what came of it decides. A request goes on as
    // a newcomer with one, a refusal is answered; still without its head it
    // is answered 503.
    void settleHead(Held& held);
    // Ends the moment of one that still has no head, for a request short of
    // descriptors; false when none is left.
    bool endAMomentForARequest();
    // Reads what came of the line's connections: heads that have not come
    // in time, requests refused and peers gone leave it; then
    // serveLine(true). With no slot held after that, none can be had: the
    // line is answered 503.
    void lookAtLine();
    // Gives the line's connections the slots that are free, and with endToo
    // to whole requests those that can be made free by the rule: whole
    // requests first, then the address that holds the fewest, then the one
    // accepted first.
    void serveLine(bool endToo);
    // Journals an answer ended to make room for newcomer.
    void journalEndedAnswer(const HttpSlot* ended, const Held& newcomer);
    // Ranks every connection held, and counts each address's by rank; the
    // pass's number.
    quint64 countRanks();
    // A connection without a slot, as it looks for one and as the line
    // holds it.
    RoomRule::Rank newcomerRank(const Held& held) const;
    RoomRule::Rank inLineRank(const Held& held) const;
    RoomRule::HeldByRank heldOf(const Peer* peer, quint64 pass) const;
    // A connection as the rule weighs it for newcomer, after countRanks().
    static RoomRule::Holder holderOf(const Held& held, const Held& newcomer);
    // Reads the heads that have come of peer's connections in slots that
    // wait for theirs, so its count of them is not stale.
    void readHeadsOf(const Peer* peer);
    // Reads what came of a connection in the line: its head may be whole.
    // False when it is over: its peer gone, or refused and answered.
    bool readLineHead(Held& held);
    bool hasFreeSlot() const;
    // Gives the connection the free slot index.
    void place(Held held, int index);
    // The slot's head has come, or it is released: it waits no longer.
    void headEnded(HttpSlot* slot);
    void turnAway(Held& held);
    // Whether one more connection, in a slot or in the line, leaves
    // kDescriptorReserve free; a shortage is said once when not.
    bool hasDescriptorsForAnother(bool forSlot);
    // Says a shortage once: that the server holds fewer connections, or,
    // holding none, sayTooFewDescriptors().
    void sayShortage();
    // Whether the limit leaves room for one connection beside what is open.
    bool hasRoomForOne() const;
    // Says once when the descriptor limit leaves no room for one
    // connection: at start, and once the rest of the service has opened
    // what it keeps open (kSettleMs later).
    void checkDescriptorLimit();
    // That no connection can be held, with the limit it needs.
    void sayTooFewDescriptors();
    void handleRequest(HttpSlot* slot, const QByteArray& head);
    RequestVerdict judge(const HttpSlot* connection, const QByteArray& head);
    // Answers an admitted request on its route.
    void answerRequest(HttpSlot* slot, const RequestVerdict& verdict, const QByteArray& head);
    // The request is answered in full: its head goes to the web journal.
    void admit(const QByteArray& head);
    // The lines of a refusal (400, 401, 403, 404, 429, 501) of peer's: its
    // web-journal line and system-journal line (when not empty), within the
    // allowance of the peer's address (RefusedRequests).
    void journalRefusal(const QString& peer, const RequestVerdict& verdict);
    void journalRefusal(const QString& peer, const QString& www, const QString& sys);
    void journalRefusalSummaries();
    // Builds a page on the worker and sends it on slot. key: pages of the same
    // key asked for meanwhile share one build.
    void answerPage(HttpSlot* slot, const QString& key, std::function<QString(const WebPages&)> build);
    // The calls page: sent from m_cache while the files it was read from are
    // unchanged, else built on the worker and kept.
    void answerCallsPage(HttpSlot* slot);
    // The journal page of file: its text is never held whole, but read again
    // a block at a time as the peer takes the answer.
    void answerJournalPage(HttpSlot* slot, const QString& file);
    void sendFile(HttpSlot* slot, const QString& path);
    void onSocketError(HttpSlot* slot, int number, const QString& description);
    void onReleased(HttpSlot* slot);
    void journalError(const QString& text);
    void www(const QString& text);
    void sys(const QString& message, qint32 number, const QString& source) const;
    // The time of the request being handled.
    QDateTime now();

    WebAccessSettings m_settings;
    Options m_options;
    WebPages m_pages;
    PageBuilder m_builder;
    PageCache m_cache;
    CachedLocalTime m_localTime;
    std::unique_ptr<WebJournalBatch> m_wwwBatch; // with a journal and no wwwJournal
    std::unique_ptr<QTcpServer> m_listener;
    QString m_listenError;
    std::array<Held, kSlotCount> m_slots{};
    int m_slotsTaken = 0;
    std::vector<Held> m_line;
    quint64 m_accepted = 0;
    QElapsedTimer m_clock;
    // Node-based: a connection keeps its peer's address while it is held.
    std::unordered_map<QString, Peer> m_peers;
    quint64 m_countPass = 0;
    AcceptLoop* m_accepting = nullptr; // while listening
    // The line is looked at this often while anyone waits in it: answers
    // stall, heads come.
    QTimer m_lineRetry;
    static constexpr int kLineRetryMs = 100;
    // Line connections that may end nobody before a turn gives up.
    static constexpr int kLineTriesPerTurn = 32;
    bool m_servingLine = false;
    bool m_makingRoom = false;
    DescriptorRoom m_descriptors;
    // When the shortage was last said.
    QElapsedTimer m_shortSaid;
    static constexpr qint64 kShortageQuietMs = 60 * 1000;
    // A connection's socket and the file it sends, and the page builder's.
    static constexpr int kDescriptorsForOne = 3;
    // What the rest of the idle service holds comes and goes by this many.
    static constexpr int kComingAndGoing = 8;
    // The service opens its line and the rest after the web server starts.
    static constexpr int kSettleMs = 2000;
    QTimer m_settled;
    // How long a head may be on its way: a connection over its address's
    // share, or in the line, waits no longer for it, and one in a slot ranks
    // above those that have waited longer.
    static constexpr int kHeadOnItsWayMs = 1000;
    // Newcomers having their moment for their heads, outside the slots and
    // the line, looked at every kHeadLookMs for kHeadMomentMs at most.
    std::vector<Held> m_onTheirWay;
    QTimer m_headLook;
    static constexpr int kHeadPlaces = 16;
    static constexpr int kHeadLookMs = 10;
    static constexpr int kHeadMinimumMs = 5;
    static constexpr int kHeadMomentMs = 100;
    RefusedRequests m_refusals;
    FailedLogins m_logins;
    const QByteArray m_unavailable = HttpAnswer::unavailable();
    QTimer m_refusalSummaries;
};
