#pragma once
// A TCP relay to the test server for one client connection at a time, run
// on a thread of its own. It can be told to swallow everything (a server behind a dead
// network link) or to cut the connection once the server has sent a number
// of bytes (a server that dies in the middle of an answer).
#include "support/TestDatabase.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

class Relay {
public:
    Relay()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_port = ntohs(a.sin_port);
        ::listen(m_listen, 4);
        m_thread = std::thread([this] { run(); });
    }
    ~Relay()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    void swallow() { m_swallow = true; }
    // Closes both sides once this many bytes came from the server.
    void cutAfter(qint64 serverBytes) { m_cutAfter = serverBytes; }
    bool cut() const { return m_cut; }

private:
    void run()
    {
        int client = -1, server = -1;
        qint64 fromServer = 0;
        while (!m_stop) {
            if (client < 0) {
                pollfd p{m_listen, POLLIN, 0};
                if (poll(&p, 1, 50) > 0) {
                    client = accept(m_listen, nullptr, nullptr);
                    server = socket(AF_INET, SOCK_STREAM, 0);
                    sockaddr_in a{};
                    a.sin_family = AF_INET;
                    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    a.sin_port = htons(quint16(TestServer::port()));
                    ::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a);
                }
                continue;
            }
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 50) <= 0) continue;
            char buf[65536];
            for (int i = 0; i < 2; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP))) continue;
                const ssize_t n = read(p[i].fd, buf, sizeof buf);
                if (n <= 0) {
                    // One side closed: the next client connection is relayed afresh.
                    ::close(client);
                    ::close(server);
                    client = server = -1;
                    fromServer = 0;
                    break;
                }
                if (m_swallow) continue;
                (void)!write(i == 0 ? server : client, buf, size_t(n));
                if (i == 1 && m_cutAfter > 0 && (fromServer += n) >= m_cutAfter) {
                    m_cut = true;
                    m_stop = true;
                    break;
                }
            }
        }
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_swallow{false};
    std::atomic<qint64> m_cutAfter{0};
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};
