#include "engine/app/URLConnection.h"

#include <curl/curl.h>

#include <mutex>

namespace NX2 {

void BufferDataWriter::write(const char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
        push_back(bytes[i]);
}

void URLConnection::globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool URLConnection::isWebAddress(const utf8string& address)
{
    const utf8string scheme = caseFold(address.substr(0, 8));
    const size_t hostStart = scheme.startsWith("http://") ? 7 : scheme.startsWith("https://") ? 8 : 0;
    return hostStart != 0 && address.byteLength() > hostStart && address.str()[hostStart] != '/';
}

size_t URLConnection::writeCallback(char* data, size_t size, size_t count, void* self)
{
    const size_t bytes = size * count;
    auto* connection = static_cast<URLConnection*>(self);
    if (connection->m_writer && bytes > 0)
        connection->m_writer->write(data, static_cast<int>(bytes));
    return bytes;
}

int URLConnection::progressCallback(void* self, long long, long long, long long, long long)
{
    const auto* connection = static_cast<URLConnection*>(self);
    return (connection->m_stop && connection->m_stop->load()) ? 1 : 0;
}

void URLConnection::perform()
{
    if (m_status != New || !isWebAddress(m_address)) {
        m_status = Failed;
        return;
    }
    CURL* curl = curl_easy_init();
    if (!curl) {
        m_status = Failed;
        return;
    }
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, m_address.c_str()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
#else
    ok = ok && curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTP | CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    ok = ok && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &URLConnection::progressCallback) == CURLE_OK;
    ok = ok && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this) == CURLE_OK;
    if (m_post) {
        ok = ok && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(m_body.size())) == CURLE_OK;
        ok = ok && curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, m_body.c_str()) == CURLE_OK;
    }
    if (ok && m_writer) {
        ok = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &URLConnection::writeCallback) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_WRITEDATA, this) == CURLE_OK;
    }
    m_status = ok ? Prepared : Failed;
    if (m_status == Prepared)
        m_status = curl_easy_perform(curl) == CURLE_OK ? Done : Failed;
    curl_easy_cleanup(curl);
}

} // namespace NX2
