#pragma once
// One blocking HTTP request over libcurl's easy interface (the library opened on the first
// request), the reply handed to a writer.
// Requests only ever go to http and https addresses, follow no redirects and give up after
// fixed time-outs or as soon as their stop flag is raised.

#include "engine/app/NXVector.h"
#include "engine/app/utf8string.h"

#include <atomic>
#include <string>

namespace NX2 {

class iDataWriter {
public:
    virtual ~iDataWriter() = default;
    virtual void write(const char* bytes, int count) = 0;
};

// Collects a reply in memory.
class BufferDataWriter : public iDataWriter, public NXVector<char> {
public:
    void write(const char* bytes, int count) override;
};

class URLConnection {
public:
    enum Status { New = 0, Prepared = 1, Done = 2, Failed = 3 };

    static constexpr long kConnectTimeoutSeconds = 10;
    static constexpr long kTotalTimeoutSeconds = 30;

    // libcurl's global set-up, once per program; call it on the window thread before the
    // first request starts.
    static void globalInit();

    // post: the body goes out as an HTTP POST; otherwise a GET of the address alone.
    explicit URLConnection(bool post) : m_post(post) {}

    void setAddress(const utf8string& address) { m_address = address; }
    void setBody(const std::string& body) { m_body = body; }
    void setWriter(iDataWriter* writer) { m_writer = writer; }
    // The request aborts as soon as *stop becomes true.
    void setStopFlag(const std::atomic<bool>* stop) { m_stop = stop; }

    // Runs the whole request; the result is in getStatus(). A connection is used once.
    void perform();
    Status getStatus() const { return m_status; }

    // Whether an address may be requested at all: http or https with a host.
    static bool isWebAddress(const utf8string& address);

private:
    static size_t writeCallback(char* data, size_t size, size_t count, void* self);
    static int progressCallback(void* self, long long, long long, long long, long long);

    Status m_status = New;
    bool m_post;
    utf8string m_address;
    std::string m_body;
    iDataWriter* m_writer = nullptr;
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace NX2
