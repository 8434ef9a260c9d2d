#include "app/view_pieces/icon.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "app/common/net/fake_http_client.h"
#include "base/completer.h"
#include "base/log.h"
#include "base/testing/scoped_temp_dir.h"
#include "base/virtual_loop.h"

namespace velquin {
namespace {

IconBytes bytesOf(std::size_t n, char fill = 'x') {
    return std::make_shared<const QByteArray>(QByteArray(qsizetype(n), fill));
}

QByteArray png(int w, int h, const char* format = "PNG") {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return out;
}

TEST(IconBytesCache, KeepsTheNewestWithinItsBytes) {
    constexpr std::size_t MiB = 1024 * 1024;
    IconBytesCache cache;
    cache.set("big", bytesOf(IconBytesCache::kCapacity));
    cache.set("a", bytesOf(1));
    // Exactly the capacity is kept, and goes as soon as anything else comes.
    EXPECT_FALSE(cache.contains("big"));
    cache.set("big", bytesOf(IconBytesCache::kCapacity));
    EXPECT_TRUE(cache.contains("big"));
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_EQ(cache.totalBytes(), IconBytesCache::kCapacity);
    // Above the capacity nothing is kept, and the old entry is gone too.
    cache.set("big", bytesOf(IconBytesCache::kCapacity + 1));
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.totalBytes(), 0u);

    for (int i = 0; i < 17; ++i)
        cache.set(QString::number(i), bytesOf(MiB));
    EXPECT_FALSE(cache.contains("0"));
    EXPECT_TRUE(cache.contains("1"));
    EXPECT_TRUE(cache.contains("16"));
    // A read makes an entry the newest; a stored "none" is held but counts nothing.
    ASSERT_TRUE(cache.get("1"));
    cache.set("none", nullptr);
    cache.set("17", bytesOf(MiB));
    EXPECT_TRUE(cache.contains("1"));
    EXPECT_FALSE(cache.contains("2"));
    ASSERT_TRUE(cache.get("none").has_value());
    EXPECT_EQ(*cache.get("none"), nullptr);
    EXPECT_FALSE(cache.get("missing").has_value());
}

TEST(IconKind, SvgIsToldByTheAddressOrTheFirstKilobyte) {
    const QByteArray lateSvg = "<?xml version=\"1.0\"?>" + QByteArray(1100, ' ') + "<svg/>";
    struct Case {
        QByteArray bytes;
        QString url;
        bool svg;
    } cases[] = {
        {"", "https://cdn.example/ICON.SVG", true},
        {"", "https://cdn.example/icon.svg?v=2", true},
        {"", "data:image/svg+xml;base64,AAAA", true},
        {"\xEF\xBB\xBF\n\n  <svg xmlns=\"http://www.w3.org/2000/svg\"/>", "https://x/i", true},
        {"<!-- made by hand --><svg/>", "https://x/i", true},
        {"<?xml version=\"1.0\"?><svg/>", "https://x/i", true},
        {lateSvg, "https://x/i", false},
        {png(4, 4), "https://x/i.png", false},
        {"<html><svg/></html>", "https://x/i", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSvgIcon(c.bytes, c.url), c.svg)
            << c.url.toStdString() << " " << c.bytes.left(30).toStdString();
}

TEST(IconSafety, OnlyPublicHttpsHostsAreFetched) {
    struct Case {
        const char* url;
        bool fetched;
    } cases[] = {
        {"https://cdn.example.com/a.png", true},
        {"https://8.8.8.8/a.png", true},
        {"https://[2001:4860::8888]/a.png", true},
        {"http://cdn.example.com/a.png", false},
        {"ftp://cdn.example.com/a.png", false},
        {"file:///etc/passwd", false},
        {"https://localhost/a.png", false},
        {"https://127.0.0.1/a.png", false},
        {"https://10.1.2.3/a.png", false},
        {"https://172.20.0.1/a.png", false},
        {"https://192.168.1.1/a.png", false},
        {"https://169.254.169.254/latest", false},
        {"https://0.0.0.0/a.png", false},
        {"https://[::1]/a.png", false},
        {"https://[fe80::1]/a.png", false},
        {"https://[fd00::1]/a.png", false},
        {"https://[::ffff:127.0.0.1]/a.png", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!iconFetchRefusal(c.url).has_value(), c.fetched) << c.url;
    EXPECT_EQ(maskedIconUrl("https://user:secret@cdn.example.com/a.png?token=abc"),
              "https://cdn.example.com/a.png");
}

TEST(IconSafety, SvgMayReferOnlyToItselfOrDataAndRasterDecodesWithinBounds) {
    struct Case {
        QByteArray svg;
        bool safe;
    } cases[] = {
        {"<svg><use href=\"#a\"/><rect fill=\"url(#g)\"/></svg>", true},
        {"<svg><image href=\"data:image/png;base64,AAAA\"/></svg>", true},
        {"<svg><image xlink:href=\"file:///etc/hosts\"/></svg>", false},
        {"<svg><image href='https://tracker.example/p.png'/></svg>", false},
        {"<svg><style>rect{fill:url(/tmp/x.svg)}</style></svg>", false},
        {"<!DOCTYPE svg [<!ENTITY x SYSTEM \"file:///etc/hosts\">]><svg>&x;</svg>", false},
        {"<svg>" + QByteArray(1024 * 1024, ' ') + "</svg>", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeIconSvg(c.svg), c.safe) << c.svg.left(60).toStdString();

    EXPECT_EQ(decodeIconImage(png(512, 256)).size(), QSize(192, 96));
    EXPECT_EQ(decodeIconImage(png(40, 20)).size(), QSize(40, 20));
    EXPECT_EQ(decodeIconImage(png(300, 300, "BMP")).size(), QSize(192, 192));
    EXPECT_TRUE(decodeIconImage(png(16, 16, "XPM")).isNull());
    EXPECT_TRUE(decodeIconImage("not an image").isNull());
}

TEST(IconBase64, ABrokenPayloadIsLoggedOnceAndGivesNothing) {
    base::RecordingLogSink logs;
    const QString good = "data:image/png;base64," + QString::fromLatin1(png(2, 2).toBase64());
    const QString bad = QStringLiteral("data:image/png;base64,@@@not-base64@@@");
    const IconBytes first = decodeIcon(good);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(decodeIcon(good), first);
    EXPECT_EQ(decodeIcon(bad), nullptr);
    EXPECT_EQ(decodeIcon(bad), nullptr);
    EXPECT_EQ(decodeIcon("https://cdn.example/a.png"), nullptr);
    int logged = 0;
    for (const auto& line : logs.texts())
        logged += line.find("invalid base64") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

class RemoteIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<net::FakeHttpClient>(
            [this](net::HttpRequest r) -> base::Task<net::HttpResponse> {
                ++inFlight;
                maxInFlight = std::max(maxInFlight, inFlight);
                if (gate)
                    co_await gate->task();
                --inFlight;
                net::HttpResponse response;
                response.statusCode = 200;
                response.body = body.toStdString() + (varyByUrl ? r.url : std::string());
                response.headers = {{"cache-control", "max-age=" + std::to_string(maxAge)}};
                co_return response;
            });
        IconCacheOptions o;
        o.folder = dir.path() / "icons";
        o.client = [this] { return client; };
        setIconCacheOptions(o);
    }
    void TearDown() override { setIconCacheOptions({}); }

    std::vector<IconBytes> load(const QString& url) {
        std::vector<IconBytes> got;
        loop.run(loadRemoteIcon(url, [&](const IconBytes& b) { got.push_back(b); }));
        return got;
    }

    base::VirtualLoop loop;
    base::ScopedTempDir dir{"velquin-icons"};
    std::shared_ptr<net::FakeHttpClient> client;
    QByteArray body = png(8, 8);
    long maxAge = 3600;
    bool varyByUrl = false;
    int inFlight = 0, maxInFlight = 0;
    std::shared_ptr<base::Completer<>> gate;
};

TEST_F(RemoteIconTest, ACachedIconComesFirstAndAFresherOneAfterItExpired) {
    const QString url = QStringLiteral("https://cdn.example.com/fresh.png");
    auto first = load(url);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(*first[0], body);
    EXPECT_EQ(client->requests().size(), 1u);
    EXPECT_EQ(*remoteIcons().get(url), first[0]);

    // Still valid: the file alone, no request, and the held array again.
    auto second = load(url);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], first[0]);
    EXPECT_EQ(client->requests().size(), 1u);

    // Expired: the cached file, then the download; equal bytes keep the held array.
    const QString stale = QStringLiteral("https://cdn.example.com/stale.png");
    maxAge = 0;
    load(stale);
    auto again = load(stale);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0], again[1]);
    EXPECT_EQ(client->requests().size(), 3u);
}

TEST_F(RemoteIconTest, RefusedAddressesAreNeverRequestedAndAtMostEightDownloadsRun) {
    EXPECT_TRUE(load("http://cdn.example.com/a.png").empty());
    EXPECT_TRUE(load("https://192.168.0.1/a.png").empty());
    EXPECT_TRUE(client->requests().empty());

    gate = std::make_shared<base::Completer<>>();
    varyByUrl = true;
    std::vector<QString> urls;
    for (int i = 0; i < 12; ++i)
        urls.push_back(QStringLiteral("https://cdn.example.com/many-%1.png").arg(i));
    urls.push_back(urls[0]);  // a repeat is loaded once
    urls.push_back(QString());
    auto all = precacheIcons(urls);
    loop.runUntilIdle();
    EXPECT_EQ(maxInFlight, kMaxIconDownloads);
    gate->complete();
    loop.run(std::move(all));
    EXPECT_EQ(maxInFlight, kMaxIconDownloads);
    EXPECT_EQ(client->requests().size(), 12u);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(remoteIcons().contains(urls[std::size_t(i)]));
}

}  // namespace
}  // namespace velquin
