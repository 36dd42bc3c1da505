#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

class QFile;
class QSocketNotifier;
struct sockaddr_storage;

// What follows an answer's head, produced a block at a time as the peer takes
// it.
class AnswerBody {
public:
    virtual ~AnswerBody() = default;
    // The next bytes, about maxBytes or fewer; empty at the end; nothing when
    // the bytes cannot be had.
    virtual std::optional<QByteArray> next(qint64 maxBytes) = 0;
};

// How long a connection may keep its slot waiting.
struct SlotLimits {
    // The whole request head, from the connection's acceptance; the time the
    // server itself takes to build the answer is not counted.
    int headMs = 10000;
    // An answer of which the peer takes nothing for this long. A reader at
    // 4 KB/s with the usual receive buffer takes nothing the server can see
    // for half a minute at a time: its window opens again only once it has
    // read most of what its buffer holds.
    int stallMs = 60000;
    // An answer of which the peer takes nothing for this long gives its
    // slot to a request that waits (docs/architecture.md says to which):
    // several seconds, as a slow reader's window may stay shut a while
    // between its openings.
    int yieldMs = 3000;
    // An answer to a request that did not authenticate (a refusal among them),
    // from its first byte to its last.
    int unauthenticatedAnswerMs = 60000;
};

// One of the web server's connection slots while it holds a connection (a
// non-blocking descriptor it owns): it gathers the request's head, sends one
// answer and closes. A peer that closes its sending side after the request
// (half-close) still gets the whole answer. A slot ends (released) when its
// answer has gone out, when the peer goes away before its head is whole, on a
// socket error, and when the peer keeps it waiting past its limits.
class HttpSlot : public QObject {
    Q_OBJECT
public:
    // What the kernel may hold of one answer (it doubles the figure for its
    // own bookkeeping). Left to itself it grows a socket's to 4 MiB, so
    // clients that read nothing could pin a gigabyte of the machine's
    // memory across the slots; a page or a recording needs far less to
    // flow at full speed.
    static constexpr int kSendBufferBytes = 128 * 1024;

    HttpSlot(int fd, const SlotLimits& limits, qsizetype maxHeadBytes, QObject* parent = nullptr);
    ~HttpSlot() override;

    // Reads what the connection has sent so far, without a signal: the owner
    // looks at awaitsHead() before it gives the slot a place.
    void takeWhatCame();
    // Takes its place: from now on it signals, and a head that came already
    // is handed on at once (the answer, and the release, may come from
    // within).
    void start(int index);

    // Reads what has come without waiting for the event loop to say so,
    // once started: a head that is whole is handed on at once (the answer,
    // and the release, may come from within).
    void readNow() { onReadable(); }

    int index() const { return m_index; }
    // The connection's socket; -1 once it is closed.
    int socketDescriptor() const { return m_fd; }
    // The peer's address as the journal names it.
    const QString& peer() const { return m_peer; }
    // The address its connections count under in the per-address rules: an
    // IPv4 peer's own, an IPv6 peer's /64 (the loopback's own), as failed
    // logins count them; countedPeerOf() for a connection without a slot.
    const QString& countedAs() const { return m_countedAs; }
    static QString countedPeerOf(int fd);
    // The peer's address itself; null when it could not be had.
    QHostAddress peerAddress() const;
    // An address as peer() names it.
    static QString peerText(const QHostAddress& address);
    static QString peerText(const sockaddr_storage& address);

    // For a connection that may be turned away before it has a slot: the
    // peer's address as peer() names it, whether a whole head (or one too
    // large) has come already, left unread, and the turning away itself,
    // as turnAway() does it.
    static QString peerOf(int fd);
    static bool headHasCome(int fd, qsizetype maxHeadBytes);
    static void turnAway(int fd, const QByteArray& answer);

    // No whole head has come yet (read or not), and the peer is still there.
    bool awaitsHead() const;
    // Before start: the head read whole and not yet handed on, or for one
    // past the largest its first bytes (tooLarge); nothing while it awaits
    // its head.
    std::optional<QByteArray> headThatCame(bool& tooLarge) const;
    // The connection has ended (before start: the peer went away first).
    bool isOver() const { return m_state == State::Released; }

    // The request passed the credential check (only a server that asks for
    // one has authenticated connections): the slot is no longer bound to the
    // unauthenticated answer's time.
    void setAuthenticated() { m_authenticated = true; }
    bool isAuthenticated() const { return m_authenticated; }

    // A HEAD request: every answer is cut to its head (up to the empty line).
    void setHeadOnly(bool headOnly) { m_headOnly = headOnly; }

    // How long the peer has taken nothing of the answer, as last looked at;
    // 0 before the answer has begun.
    qint64 untakenForMs() const { return m_takenAt.isValid() ? m_takenAt.elapsed() : 0; }

    // The answer has begun, bytes of it wait for the peer, and the peer has
    // taken none of them for ms. What the peer takes is what its end
    // acknowledges, not what the server hands the kernel: a socket that is
    // full takes nothing from the server while its peer drains a third of
    // it. look: ask the kernel now rather than trust the last look, which
    // is at most a second old.
    bool answerStalledFor(int ms, bool look);

    // Sends the whole answer, then closes. The bytes go to the socket a block
    // at a time, the next only when the peer has taken the last, so a peer
    // that reads slowly holds no copy of the answer; bytes may be shared by
    // many slots (one page built for many clients).
    void answer(const QByteArray& bytes);
    // Sends head, then exactly length bytes of body in blocks (never the whole
    // body at once), then closes. A body that cannot give its bytes, or gives
    // more, ends the connection early, so the peer sees a short answer, not a
    // wrong one.
    void answerBody(const QByteArray& head, std::unique_ptr<AnswerBody> body, qint64 length);
    void answerFile(const QByteArray& head, std::unique_ptr<QFile> file, qint64 length);
    // The head must be whole within ms (instead of the limits' headMs), else
    // answer is sent and the connection closed.
    void limitHeadTime(int ms, const QByteArray& answer);
    // In place of start(), for a connection that gets no place: sends
    // answer (its head only, for a HEAD request) as far as the kernel takes
    // it at once and closes, without a reset and without a signal.
    void turnAway(const QByteArray& answer);
    // Closes without an answer.
    void closeWithoutAnswer();
    // Drops the connection at once; nothing more is sent, nor what the
    // kernel still holds.
    void abort();

Q_SIGNALS:
    void requestArrived(HttpSlot* slot, const QByteArray& head);
    // start: the first bytes received, for the journal.
    void requestTooLarge(HttpSlot* slot, const QByteArray& start);
    // A socket error other than the peer closing or resetting its end.
    void socketError(HttpSlot* slot, int number, const QString& description);
    // The connection is over; the slot may be reused.
    void released(HttpSlot* slot);

private:
    enum class State { Reading, Answering, Closing, Released };

    // The address a peer's connections count under, peer being its text.
    static QString countedText(const sockaddr_storage& address, const QString& peer);

    // Connects the timers, once: a connection turned away never needs them.
    void watchTime();
    void onReadable();
    void onWritable();
    // Reads what has come; false when the connection has ended meanwhile.
    bool readAvailable();
    // Hands on a head that is whole (or too large) in m_buffer.
    void checkHead();
    void pump();
    // Hands bytes to the peer: straight to the kernel in one call while
    // nothing waits in m_pending, the rest into m_pending.
    bool send(const QByteArray& first, const QByteArray& second = {});
    // Sends what waits in m_pending as the kernel takes it; false when the
    // connection has ended.
    bool flushPending();
    qint64 pendingBytes() const { return m_pending.size() - m_pendingSent; }
    void startAnswer();
    // Notes what the peer has taken of the answer since the last look.
    void lookAtPeer();
    // How often an answer's progress is looked at.
    int lookMs() const;
    void onTimeout();
    void finish();
    void failed(int error);
    void release();
    // Ends the connection at once with a reset, discarding what is unsent.
    void drop();

    int m_index = -1;
    int m_fd;
    QSocketNotifier* m_readable = nullptr;
    QSocketNotifier* m_writable = nullptr;
    QString m_peer;
    QString m_countedAs;
    mutable QHostAddress m_peerAddress;
    SlotLimits m_limits;
    QTimer m_timer; // the head's time, then the looks at the answer's progress
    QTimer m_answerDeadline; // an unauthenticated answer's whole time
    bool m_timing = false; // watchTime() was called
    qsizetype m_maxHeadBytes;
    bool m_authenticated = false;
    bool m_started = false;
    bool m_peerDone = false; // the peer sends no more (half-close)
    State m_state = State::Reading;
    QByteArray m_buffer;
    bool m_headOnly = false;
    QByteArray m_answer; // what is still to go out from m_sent on
    qsizetype m_sent = 0;
    std::unique_ptr<AnswerBody> m_body; // sent after m_answer
    qint64 m_remaining = 0;
    QByteArray m_lateHeadAnswer; // limitHeadTime's
    QByteArray m_pending; // handed over, not yet taken by the kernel
    qsizetype m_pendingSent = 0;
    qint64 m_handed = 0; // bytes of the answer handed to the kernel
    qint64 m_taken = 0; // of those, what the peer had acknowledged at the last look
    QElapsedTimer m_takenAt; // when a look last found the peer took some; valid once the answer has begun
};
