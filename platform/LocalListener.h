#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AcceptLoop;
class QLocalSocket;

// A listening local socket that stays bound whatever happens to its
// connections. QLocalServer closes itself for good when an accept fails, so a
// process that ran out of descriptors lost the socket; here the AcceptLoop
// keeps accepting. A connection is also closed when keeping it would leave fewer than
// `reserve` descriptors free, so the files of a call can still be written
// while someone holds many connections. Only peers of this user are handed on.
class LocalListener : public QObject {
    Q_OBJECT
public:
    // What the channels leave free; a control socket that places calls
    // leaves less, so it still works once the channels stop taking senders.
    static constexpr int ChannelReserve = 64;
    static constexpr int ControlReserve = 16;

    // The handler takes over the socket of each connection it is given.
    using Handler = std::function<void(QLocalSocket* socket)>;
    // The same with the bare descriptor (non-blocking), for a reader that
    // does its own reads.
    using DescriptorHandler = std::function<void(int fd)>;

    LocalListener(int reserve, Handler handler, QObject* parent = nullptr);
    LocalListener(int reserve, DescriptorHandler handler, QObject* parent = nullptr);
    ~LocalListener() override;
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Binds a new socket at path, readable by this user only; false with the
    // reason when the path is taken or the socket cannot be made.
    bool listen(const QString& path, QString* error);
    // Stops listening and removes the socket file, while its path still
    // names the socket bound here.
    void close();
    bool isListening() const { return m_fd >= 0; }
    QString path() const { return m_path; }

private:
    void takeConnection(int fd);

    const int m_reserve;
    Handler m_handler;
    DescriptorHandler m_descriptorHandler;
    QString m_path;
    int m_fd = -1;
    quint64 m_device = 0;
    quint64 m_inode = 0;
    AcceptLoop* m_accepting = nullptr;
    bool m_warnedFull = false;
};

// Whether the peer of a connected local socket runs as this user.
bool peerIsSameUser(int fd);

// Raises the soft limit of open descriptors to the hard one, so that many
// connections do not starve the program's own files.
void raiseDescriptorLimit();
