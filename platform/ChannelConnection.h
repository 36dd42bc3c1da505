#pragma once

#include "platform/ChannelFrame.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

// The receiving end of one sender's connection to an endpoint. Texts are
// handed out as soon as they have come whole, from the descriptor's own
// notifier (which outlives its handlers): a receiver may process events or
// destroy the endpoint in its handler, and a nested event loop never reorders
// one sender's texts (what comes meanwhile waits until the handler returns).
// A text that has not come whole within frameBoundMs of its first byte ends
// the connection, so a sender cannot hold a part of one for ever.
class ChannelConnection : public QObject {
    Q_OBJECT
public:
    // Takes the descriptor over: a connected, non-blocking stream socket.
    ChannelConnection(int fd, int frameBoundMs, QObject* parent);
    ~ChannelConnection() override;
    ChannelConnection(const ChannelConnection&) = delete;
    ChannelConnection& operator=(const ChannelConnection&) = delete;

    // Closes the connection at once; texts not yet handed out are lost.
    void shutdown();

signals:
    void textArrived(const QString& text);

private:
    void readAvailable();
    void deliver();
    // Starts the bound when a new text has begun, stops it when none is open.
    void watchFrame(bool newFrame);
    void end();
    void closeDescriptor();

    int m_fd;
    QSocketNotifier m_notifier;
    ChannelFrame::Reader m_reader;
    QTimer m_frameBound;
    bool m_delivering = false;
    bool m_ended = false;
};
