// Latency of requests from 127.0.0.1 to a web server while other addresses
// connect and close without a pause (connect-and-close churn), for
// benchmarks/web-churn.sh, which runs it against RingvaleSvc and nginx.
//   bench-web-churn --port N [--path /calls] [--auth user:password]
//       [--requests 200] [--addresses 10] [--per-address 4] [--warmup-ms 1000]
// The churn comes from 127.0.0.10 and the addresses after it, per-address
// threads each; each connection is closed (with a reset, so no port waits
// in TIME_WAIT) once it is set up, before the server answers or even
// accepts it. The requests are asked one after
// another, each on a connection of its own, timed from the connect to the
// answer's end. Prints the count, the median, p99 and the worst, how many
// took over 0.5 s, answers other than 200 and the churn's connections.
#include <QByteArray>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

sockaddr_in loopback(const std::string& address, int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(quint16(port));
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    return a;
}

// A socket bound to the address, its port left to connect so the kernel can
// reuse ports of connections in TIME_WAIT (this process closes first).
int boundSocket(const sockaddr_in& from)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects and closes at the given rate (per second) until stopped; a
// thread held up (a connect the kernel retries) catches up by at most a
// tenth of a second.
void churn(const sockaddr_in& from, const sockaddr_in& to, double rate, const std::atomic<bool>& stop,
    std::atomic<qint64>& connections)
{
    const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
    auto next = Clock::now();
    while (!stop) {
        const auto now = Clock::now();
        if (next > now)
            std::this_thread::sleep_until(next);
        else if (now - next > std::chrono::milliseconds(100))
            next = now;
        next += step;
        const int fd = boundSocket(from);
        if (fd < 0)
            continue;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            ++connections;
        // Closed with a reset: a plain close would leave the port in
        // TIME_WAIT, and an address runs out of ports within seconds.
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(fd);
    }
}

// Milliseconds from the connect to the answer's end; the status line in
// status, empty when no whole answer came within 30 s.
double timedRequest(const sockaddr_in& to, const QByteArray& request, QByteArray& status)
{
    status.clear();
    const auto start = Clock::now();
    const int fd = boundSocket(loopback("127.0.0.1", 0));
    QByteArray answer;
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[65536];
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 30000) != 1)
                break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (n == 0)
                    status = answer.left(answer.indexOf("\r\n"));
                break;
            }
            answer.append(buffer, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int usage()
{
    std::fputs("usage: bench-web-churn --port N [--path P] [--auth user:password] [--requests N]\n"
               "       [--interval-ms N] [--rate N] [--addresses N] [--per-address N] [--warmup-ms N]\n",
        stderr);
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    int port = 0;
    std::string path = "/calls";
    std::string auth;
    int requests = 200;
    int addresses = 10;
    int perAddress = 4;
    int warmupMs = 1000;
    int intervalMs = 25;
    double rate = 5000;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--path")
            path = value;
        else if (name == "--auth")
            auth = value;
        else if (name == "--port")
            port = std::atoi(value.c_str());
        else if (name == "--requests")
            requests = std::atoi(value.c_str());
        else if (name == "--addresses")
            addresses = std::atoi(value.c_str());
        else if (name == "--per-address")
            perAddress = std::atoi(value.c_str());
        else if (name == "--warmup-ms")
            warmupMs = std::atoi(value.c_str());
        else if (name == "--interval-ms")
            intervalMs = std::atoi(value.c_str());
        else if (name == "--rate")
            rate = std::atof(value.c_str());
        else
            return usage();
    }
    if (argc % 2 == 0 || port <= 0 || port > 65535 || requests < 1 || addresses < 0 || addresses > 200
        || perAddress < 1 || warmupMs < 0 || intervalMs < 0 || !(rate > 0))
        return usage();

    QByteArray request("GET ");
    request += QByteArray::fromStdString(path);
    request += " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    if (!auth.empty()) {
        request += "Authorization: Basic ";
        request += QByteArray::fromStdString(auth).toBase64();
        request += "\r\n";
    }
    request += "\r\n";
    const sockaddr_in to = loopback("127.0.0.1", port);

    std::atomic<bool> stop{false};
    std::atomic<qint64> connections{0};
    std::vector<std::thread> churners;
    const double threadRate = rate / std::max(1, addresses * perAddress);
    for (int a = 0; a < addresses; ++a) {
        const sockaddr_in from = loopback("127.0.0." + std::to_string(10 + a), 0);
        for (int t = 0; t < perAddress; ++t)
            churners.emplace_back([from, &to, &stop, &connections, threadRate] {
                churn(from, to, threadRate, stop, connections);
            });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(warmupMs));

    const qint64 before = connections;
    const auto start = Clock::now();
    std::vector<double> ms;
    int other = 0;
    for (int i = 0; i < requests; ++i) {
        std::this_thread::sleep_until(start + std::chrono::milliseconds(qint64(i) * intervalMs));
        QByteArray status;
        ms.push_back(timedRequest(to, request, status));
        if (!status.startsWith("HTTP/1.") || !status.contains(" 200 "))
            ++other;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const qint64 churned = connections - before;
    stop = true;
    for (std::thread& t : churners)
        t.join();

    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
    const long over = std::count_if(ms.begin(), ms.end(), [](double v) { return v > 500; });
    std::printf("requests %zu  median %.1f ms  p99 %.1f ms  worst %.1f ms  over 0.5 s: %ld  not 200: %d  "
                "churn: %lld connections from %d addresses (%.0f/s)\n",
        ms.size(), at(0.5), at(0.99), ms.back(), over, other, static_cast<long long>(churned), addresses,
        double(churned) / seconds);
    return other == 0 ? 0 : 1;
}
