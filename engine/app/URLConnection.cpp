/*
 * Sends one HTTP request through libcurl, which is opened at run time and reached through a table
 * of five function pointers. perform checks the address, creates an easy handle and sets the
 * options in turn. Only when every option was accepted does it run the transfer. writeCallback
 * passes each chunk of the reply to the writer, and progressCallback aborts the transfer once the
 * stop flag is raised.
 */
#include "engine/app/URLConnection.h"

#include "engine/app/Log.h"
#include "engine/app/PlatformUtils.h"

#include <curl/curl.h>

#include <mutex>

namespace NX2 {

namespace {

// libcurl is opened on the first request rather than linked: most runs never send one, and the
// library with the thirty-odd it pulls in (TLS, Kerberos, LDAP, SSH) would cost every start
// their loading time and memory.
struct CurlLibrary {
    CURLcode (*globalInit)(long flags) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL* curl, CURLoption option, ...) = nullptr;
    CURLcode (*easyPerform)(CURL* curl) = nullptr;
    void (*easyCleanup)(CURL* curl) = nullptr;

    // One missing call makes the whole library count as absent.
    bool loaded() const { return globalInit && easyInit && easySetopt && easyPerform && easyCleanup; }
};

// Opened once for the program and never closed; null members when the library is missing.
const CurlLibrary& curlLibrary()
{
    // A function-local static is initialised once even when two threads reach it together, so the
    // library is opened at most once.
    static const CurlLibrary library = [] {
        CurlLibrary loaded;
        constexpr const char* without = "web requests fail";
        void* handle = openLibrary(NX2_CURL_LIBRARY, "URLConnection", without);
        if (!handle)
            return loaded;
        bindLibraryCall(handle, loaded.globalInit, "curl_global_init");
        bindLibraryCall(handle, loaded.easyInit, "curl_easy_init");
        bindLibraryCall(handle, loaded.easySetopt, "curl_easy_setopt");
        bindLibraryCall(handle, loaded.easyPerform, "curl_easy_perform");
        bindLibraryCall(handle, loaded.easyCleanup, "curl_easy_cleanup");
        if (!loaded.loaded()) {
            libraryLacksCalls(NX2_CURL_LIBRARY, "URLConnection", without);
            // A partly bound table is reset to all null, so callers need only check loaded().
            loaded = CurlLibrary();
        }
        return loaded;
    }();
    return library;
}

} // namespace

void BufferDataWriter::write(const char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        push_back(bytes[i]);
}

void URLConnection::globalInit()
{
    static std::once_flag once;
    // Concurrent first calls wait for the one set-up. Without the library nothing happens here,
    // and perform then fails on its own.
    std::call_once(once, [] {
        if (const CurlLibrary& curl = curlLibrary(); curl.loaded())
            curl.globalInit(CURL_GLOBAL_DEFAULT);
    });
}

bool URLConnection::isWebAddress(const utf8string& address)
{
    const utf8string scheme = caseFold(address.substr(0, 8));
    const size_t hostStart = scheme.startsWith("http://") ? 7 : scheme.startsWith("https://") ? 8 : 0;
    return hostStart != 0 && address.byteLength() > hostStart && address.str()[hostStart] != '/';
}

size_t URLConnection::writeCallback(char* data, size_t size, size_t count, void* self)
{
    // libcurl treats a smaller return as a write error. Returning the full count even without a
    // writer keeps the transfer going.
    const size_t bytes = size * count;
    auto* connection = static_cast<URLConnection*>(self);
    if (connection->m_writer && bytes > 0)
        connection->m_writer->write(data, static_cast<int>(bytes));
    return bytes;
}

int URLConnection::progressCallback(void* self, long long, long long, long long, long long)
{
    const auto* connection = static_cast<URLConnection*>(self);
    // A non-zero return makes libcurl abort the transfer, which then ends as Failed.
    return (connection->m_stop && connection->m_stop->load()) ? 1 : 0;
}

void URLConnection::perform()
{
    // Only a New connection proceeds, so a second perform on the same object fails.
    if (m_status != New || !isWebAddress(m_address)) {
        m_status = Failed;
        return;
    }
    const CurlLibrary& library = curlLibrary();
    CURL* curl = library.loaded() ? library.easyInit() : nullptr;
    if (!curl) {
        m_status = Failed;
        return;
    }
    // Each option is set only while all before it succeeded; the && chain stops at the first
    // refusal.
    bool ok = library.easySetopt(curl, CURLOPT_URL, m_address.c_str()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    ok = ok && library.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    ok = ok && library.easySetopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    // Redirects are not followed, so a reply can only come from the checked address.
    ok = ok && library.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && library.easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && library.easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK;
    ok = ok && library.easySetopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds) == CURLE_OK;
    // The progress meter must be on for the transfer-info callback, the only place the stop flag
    // is read.
    ok = ok && library.easySetopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && library.easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &URLConnection::progressCallback) == CURLE_OK;
    ok = ok && library.easySetopt(curl, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    if (m_post) {
        ok = ok && library.easySetopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
        ok = ok && library.easySetopt(curl, CURLOPT_POSTFIELDSIZE, long(m_body.size())) == CURLE_OK;
        // The size is set before the copy so that a body holding zero bytes is copied whole; the
        // copy means m_body need not outlive the call.
        ok = ok && library.easySetopt(curl, CURLOPT_COPYPOSTFIELDS, m_body.c_str()) == CURLE_OK;
    }
    if (ok && m_writer) {
        ok = library.easySetopt(curl, CURLOPT_WRITEFUNCTION, &URLConnection::writeCallback) == CURLE_OK &&
             library.easySetopt(curl, CURLOPT_WRITEDATA, this) == CURLE_OK;
    }
    // Prepared only marks the moment between set-up and transfer; Done or Failed replaces it
    // before perform returns.
    m_status = ok ? Prepared : Failed;
    if (m_status == Prepared)
        m_status = library.easyPerform(curl) == CURLE_OK ? Done : Failed;
    // Every handle that was created is cleaned up, whether the set-up or the transfer failed.
    library.easyCleanup(curl);
}

} // namespace NX2
