/*
 * Checks how URL splits a text into scheme, host, port and path, and how toString joins them back
 * with sorted, percent-encoded parameters.
 */
#include "engine/app/URL.h"

#include <gtest/gtest.h>

using NX2::URL;
using NX2::utf8string;

TEST(URL, ParsesItsParts)
{
    struct Case { const char* text; const char* scheme; const char* host; int port; const char* path; };
    const Case cases[] = {
        {"http://example.org:8080/a/b?x=1", "http://", "example.org", 8080, "a/b?x=1"},
        {"https://example.org", "https://", "example.org", 0, ""},
        {"file:///tmp/x", "file:///", "tmp", 0, "x"},
        {"example.org/shop", "", "example.org", 0, "shop"},
        {"host:99", "", "host", 99, ""},
        {"h\xC3\xA9.example/p\xC3\xA4th", "", "h\xC3\xA9.example", 0, "p\xC3\xA4th"},
    };
    for (const Case& c : cases) {
        URL url;
        url.parse(c.text);
        EXPECT_EQ(url.scheme, c.scheme) << c.text;
        EXPECT_EQ(url.host, c.host) << c.text;
        EXPECT_EQ(url.port, c.port) << c.text;
        EXPECT_EQ(url.path, c.path) << c.text;
    }
}

TEST(URL, JoinsWithParametersInKeyOrder)
{
    URL url;
    url.parse("example.org/more");
    EXPECT_EQ(url.toString(), "http://example.org/more");
    url.parameter("b") = "2";
    url.parameter("a") = "1";
    url.parameter("empty") = "";
    // Parameters come out sorted by key, not in the order they were set. An empty value still
    // writes "key=".
    EXPECT_EQ(url.toString(), "http://example.org/more?a=1&b=2&empty=");

    url.port = -5;
    // A negative port is left out, like the absent port 0.
    EXPECT_EQ(url.toString(), "http://example.org/more?a=1&b=2&empty=");
    url.port = 81;
    EXPECT_EQ(url.toString(), "http://example.org:81/more?a=1&b=2&empty=");

    // An address with its own query keeps it; the parameters join it.
    URL query;
    query.parse("https://shop.example/buy?item=7");
    EXPECT_EQ(query.toString(), "https://shop.example/buy?item=7");
    query.parameter("ref") = "game";
    EXPECT_EQ(query.toString(), "https://shop.example/buy?item=7&ref=game");
}

TEST(URL, EncodesKeysAndValues)
{
    URL url;
    url.parse("http://x/");
    url.parameter("name") = "caf\xC3\xA9 & co#1";
    url.parameter("keep") = "_.,-~$!|(){}[]<>*^;:'\"";
    url.parameter("k=") = "a+b/c?d%";
    // '=', '+', '/', '?', '%', space, '&', '#' and each byte of a multi-byte character become '%'
    // with two upper-case hex digits. Keys are encoded too, while the punctuation in "keep" passes
    // through unchanged.
    EXPECT_EQ(url.toString(),
              "http://x/?k%3D=a%2Bb%2Fc%3Fd%25&keep=_.,-~$!|(){}[]<>*^;:'\"&name=caf%C3%A9%20%26%20co%231");
    // The encoding works byte by byte: three bytes give three escapes.
    EXPECT_EQ(NX2::encodeQueryText("\xE2\x82\xAC"), "%E2%82%AC");
}
