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
// taken, or the descriptors allow no more, the connection that has waited
// longest without a whole head makes room; without one, an answer the peer
// has taken nothing of for kStalledAnswerMs, of the address that holds the
// most slots. A connection whose head is whole (read or still in the
// kernel's buffer) and whose answer goes on, however slowly, is never ended
// to make room: when every slot holds one, the new connection waits for a
// place, and those after it in the kernel's queue, which is as long as the
// system allows.
//
// The main form makes it with its web-settings record, calls start() when it
// loads with remote access allowed and on "OPEN_WEB", and stop() (or deletes
// it) on "CLOSE_WEB" and when it unloads.
class frmHTTP : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlotCount = 256;
    // Descriptors the server leaves free for the rest of the service: the
    // channels' own reserve (LocalListener::ChannelReserve, 64, of which the
    // line's control socket keeps 16 for the files of a call), and 16 for
    // the channel connections the programs keep open (a desktop's 7: its
    // senders on 305, 306 and 308 and the service's connections to its 307,
    // 309, 310 and 311) and a few tools'. While fewer would be left,
    // connections wait in the kernel's queue.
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
    void takeConnection(int fd);
    // Frees a slot when every one is taken (endOneForRoom); false when none
    // can make room.
    bool makeRoom();
    // Ends a connection to make room: the one that has waited longest for
    // its head (served instead when its head turns out whole in the
    // kernel's buffer), else a stalled answer (stalledOfBusiestAddress). One
    // placed within kFreshHeadMs may have its head on its way: it goes only
    // when no answer waits for its peer, stalled or not yet. False when
    // none can go now.
    bool endOneForRoom();
    // The answer stalled for kStalledAnswerMs of the address that holds the
    // most slots, the one accepted first of those; none when no answer is
    // stalled. waitsForPeer: whether any answer waits for its peer.
    HttpSlot* stalledOfBusiestAddress(bool& waitsForPeer);
    // Gives m_next a place when one can be made by now.
    void retryNext();
    // Gives the connection the first free slot.
    void place(HttpSlot* slot);
    // Accepting pauses while a connection waits for a place.
    void updateAccepting();
    // The slot's head has come, or it is released: it waits no longer.
    void headEnded(HttpSlot* slot);
    void onOutOfDescriptors();
    // Whether one more connection leaves kDescriptorReserve free; said once
    // when not. While a connection waits in the kernel's queue, one that
    // keeps the server waiting makes room for it (endOneForRoom).
    bool hasDescriptorsForAnother();
    // The slot accepted first of those still waiting for a whole head; none
    // when no slot waits.
    HttpSlot* longestWaitingForHead() const;
    void handleRequest(HttpSlot* slot, const QByteArray& head);
    void answerRequest(HttpSlot* slot, const HttpRequest::Request& request, const QByteArray& head);
    // The request is answered in full: its head goes to the web journal.
    void admit(const QByteArray& head);
    // Answers a refusal (400, 401, 403, 404, 501). Its web-journal line
    // (www) and system-journal line (sys, when not empty) are written within
    // the allowance of the peer's address (RefusedRequests).
    void refuse(HttpSlot* slot, const QByteArray& answer, const QString& www, const QString& sys = {});
    // The lines of a refusal of peer's, within its allowance.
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
    std::array<HttpSlot*, kSlotCount> m_slots{};
    // When each slot's connection was accepted, in acceptance order, and
    // when it took its place (ms of m_clock).
    std::array<quint64, kSlotCount> m_acceptedOrder{};
    quint64 m_accepted = 0;
    std::array<qint64, kSlotCount> m_placedAtMs{};
    QElapsedTimer m_clock;
    // Which slots wait for a whole head, and how many of them each peer
    // address holds.
    std::array<bool, kSlotCount> m_waiting{};
    QHash<QString, int> m_waitingOf;
    AcceptLoop* m_accepting = nullptr; // while listening
    // A connection accepted when no slot could be freed; it takes the next
    // free one, and accepting pauses till then. Whether an answer has
    // stalled meanwhile is looked at every kNextRetryMs.
    HttpSlot* m_next = nullptr;
    QTimer m_nextRetry;
    static constexpr int kNextRetryMs = 100;
    // An answer the peer takes nothing of for this long may make room: long
    // enough for any reader to have taken some, short enough that a newcomer
    // hardly notices the wait.
    static constexpr int kStalledAnswerMs = 500;
    DescriptorRoom m_descriptors;
    // When accepting last failed for want of descriptors.
    QElapsedTimer m_shortSaid;
    static constexpr qint64 kShortageQuietMs = 60 * 1000;
    // How long a connection over its address's share may take for its head.
    static constexpr int kOverShareHeadMs = 1000;
    // A connection placed this recently may have its head on its way: it
    // makes room only while no answer waits for its peer.
    static constexpr int kFreshHeadMs = kOverShareHeadMs;
    RefusedRequests m_refusals;
    FailedLogins m_logins;
    const QByteArray m_unavailable = HttpAnswer::unavailable();
    QTimer m_refusalSummaries;
};
