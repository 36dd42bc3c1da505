#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSocketNotifier>

// The sending end of an endpoint's connection to one peer. A text goes
// straight to the socket while nothing waits before it; what the socket does
// not take at once waits here, in order, and goes as the socket takes it, so
// a send never waits for the peer. Nothing is read from a peer: its close or
// an error ends the connection.
class ChannelPeer : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor over: a connected, non-blocking stream socket.
    ChannelPeer(int fd, QObject* parent);
    ~ChannelPeer() override;
    ChannelPeer(const ChannelPeer&) = delete;
    ChannelPeer& operator=(const ChannelPeer&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Bytes written here that the socket has not taken yet.
    qint64 bytesToWrite() const { return m_pending.size() - m_offset; }

    // False when the connection has broken (it is closed then).
    bool write(const QByteArray& bytes);
    // Writes what waits until the deadline; true when nothing is left.
    bool waitForWritten(const QDeadlineTimer& deadline);
    // Writes what waits, then waits until the peer has read all of it from
    // the connection: false when the connection broke, the peer closed it
    // with some of it unread, or the deadline came first. Reading is all a
    // sender can see; the peer sends no answer.
    bool waitForRead(const QDeadlineTimer& deadline);
    // What waits still goes; then the connection closes and this deletes
    // itself.
    void closeWhenWritten();
    // Closes at once; what waits is lost.
    void abort();

signals:
    // The peer has gone or the connection broke; this deletes itself later.
    void closed();

private:
    // False when the connection broke.
    bool writePending();
    void readable();
    void lost();
    void closeDescriptor();

    int m_fd;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    QByteArray m_pending;
    qsizetype m_offset = 0;
    bool m_closing = false;
};
