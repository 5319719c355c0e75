/*
 * A single background thread accepts one connection at a time, reads one request, records it,
 * writes the next canned reply and closes the connection. Tests read what arrived through
 * requests(), which copies the list under the mutex, or through waitFor(), which polls that count.
 * The thread also ends when the destructor sets the stop flag, or right away if socket setup
 * failed.
 */
#pragma once
// A tiny HTTP server on 127.0.0.1 (an ephemeral port) for tests of the telemetry uploads.
// It answers at most maxRequests requests with the given replies, in order, and stops by itself
// after a time limit, so a test that goes wrong cannot hang.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string headers;
        std::string body;
    };

    explicit LoopbackHttpServer(std::vector<std::string> replies, int maxRequests = 8, int limitMs = 20000)
        : m_replies(std::move(replies)), m_maxRequests(maxRequests), m_limitMs(limitMs)
    {
        // Close-on-exec keeps the listening socket out of child processes, such as the python3 the
        // tests start.
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, which getsockname reads back below.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        // On any failure no thread starts and the port stays 0, so requests go nowhere and waitFor
        // runs out its time.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackHttpServer()
    {
        // The serve loop polls every 50 ms, so the join below waits at most about that long plus
        // one request being handled.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int port() const { return m_port; }
    std::string address(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

    std::vector<Request> requests() const
    {
        // Returns a copy, so callers can read it without holding the lock while the thread
        // appends.
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

    // Waits (bounded) until count requests have been answered.
    bool waitFor(size_t count, int limitMs = 10000) const
    {
        // It checks every 5 ms, so the default limit allows about 2000 checks.
        for (int waited = 0; waited < limitMs; waited += 5) {
            if (requests().size() >= count)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    void serve()
    {
        const auto begin = std::chrono::steady_clock::now();
        int answered = 0;
        // The count covers accepted connections, including those whose request was never recorded.
        while (!m_stop && answered < m_maxRequests) {
            if (std::chrono::steady_clock::now() - begin > std::chrono::milliseconds(m_limitMs))
                break;
            pollfd p{m_listener, POLLIN, 0};
            // The short timeout lets the loop notice the stop flag and the time limit.
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            // The reply is chosen by the connection's place in order, not by how many requests
            // were recorded.
            handle(client, answered);
            ::close(client);
            ++answered;
        }
    }

    // Reads until the whole body has arrived (or the peer goes quiet).
    bool readMore(int client, std::string& data)
    {
        pollfd p{client, POLLIN, 0};
        // Two quiet seconds end the read.
        if (::poll(&p, 1, 2000) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(client, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        data.append(buffer, static_cast<size_t>(n));
        return true;
    }

    void handle(int client, int index)
    {
        std::string data;
        size_t headerEnd;
        // The headers end at the first blank line; if the peer stops sending before then, nothing
        // is recorded and no reply is sent.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
            if (!readMore(client, data))
                return;
        Request request;
        request.headers = data.substr(0, headerEnd);
        const size_t firstSpace = request.headers.find(' ');
        // The request line reads "METHOD PATH VERSION": the method comes before the first space,
        // the path between the first and the second.
        const size_t secondSpace = request.headers.find(' ', firstSpace + 1);
        request.method = request.headers.substr(0, firstSpace);
        request.path = request.headers.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        size_t contentLength = 0;
        // Only this exact spelling is found; it is 16 characters long, which is what the strtoul
        // offset skips. Without the header the body is taken as empty.
        const size_t at = request.headers.find("Content-Length: ");
        if (at != std::string::npos)
            contentLength = std::strtoul(request.headers.c_str() + at + 16, nullptr, 10);
        // A client that sends this header waits for the interim 100 reply before it sends the
        // body.
        if (request.headers.find("Expect: 100-continue") != std::string::npos) {
            const std::string goOn = "HTTP/1.1 100 Continue\r\n\r\n";
            (void)!::write(client, goOn.data(), goOn.size());
        }
        // These are the body bytes read so far, the 4 being the blank line.
        while (data.size() - headerEnd - 4 < contentLength)
            if (!readMore(client, data))
                break;
        // The body is cut to the declared length; if less arrived, the body is shorter.
        request.body = data.substr(headerEnd + 4, contentLength);
        // Connections beyond the list of replies get an empty body.
        const std::string reply = index < static_cast<int>(m_replies.size()) ? m_replies[static_cast<size_t>(index)] : "";
        const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(reply.size()) +
                                     "\r\nConnection: close\r\n\r\n" + reply;
        {
            // The request is recorded before the reply is written, so once a client has its reply
            // the test can already see the request.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        (void)!::write(client, response.data(), response.size());
    }

    std::vector<std::string> m_replies;
    int m_maxRequests;
    int m_limitMs;
    int m_listener = -1;
    int m_port = 0;
    // The main thread writes this flag and the server thread reads it.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // It is mutable so the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
