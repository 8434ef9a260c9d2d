// Feed pictures: which addresses are fetched, the body cap, the decoder's size limit, and the
// view that shows nothing until (and unless) the picture is there.

#include "app/view_pieces/network_image.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>
#include <zlib.h>

#include "app/common/net/fake_http_client.h"
#include "base/virtual_loop.h"
#include "engine/testing/view_tester.h"
#include "engine/views/basic.h"

namespace velquin {
namespace {

QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small PNG whose header claims `width` x `height`.
QByteArray claimedPng(uint32_t width, uint32_t height) {
    QByteArray bytes = png(1, 1);
    // Signature (8), length (4), "IHDR" (4), then width and height, big-endian.
    auto put = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xff);
        }
    };
    put(16, width);
    put(20, height);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17);
    put(29, uint32_t(crc));
    return bytes;
}

struct ImageWorld {
    base::VirtualLoop loop;
    std::string body;
    int status = 200;
    std::shared_ptr<net::FakeHttpClient> http = std::make_shared<net::FakeHttpClient>(
        [this](net::HttpRequest) -> base::Task<net::HttpResponse> {
            net::HttpResponse r;
            r.statusCode = status;
            r.body = body;
            co_return r;
        });
    ImageWorld() {
        setNetworkImageClient([this] { return std::static_pointer_cast<net::HttpClient>(http); });
    }
    ~ImageWorld() { setNetworkImageClient({}); }
    // The picture's size, or the failure.
    std::string load(const char* url, int px = 100) {
        try {
            const QImage image = loop.run(loadNetworkImage(QString::fromLatin1(url), px));
            return std::to_string(image.width()) + "x" + std::to_string(image.height());
        } catch (const std::exception&) {
            return "failed";
        }
    }
};

TEST(NetworkImage, FetchesOnlyWebAddressesWithinTheCapsAndScalesDown) {
    ImageWorld w;
    w.body = png(400, 200).toStdString();
    struct Case {
        const char* url;
        std::string result;
    } cases[] = {
        {"https://cdn.velquin.test/a.png", "100x50"},
        {"http://cdn.velquin.test/a.png", "100x50"},
        {"file:///etc/passwd", "failed"},
        {"data:image/png;base64,AAAA", "failed"},
        {"ftp://cdn.velquin.test/a.png", "failed"},
        {"https:///a.png", "failed"},
        {"/tmp/a.png", "failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const size_t before = w.http->requests().size();
        EXPECT_EQ(w.load(c.url), c.result);
        EXPECT_EQ(w.http->requests().size() - before, c.result == "failed" ? 0u : 1u);
    }
    ASSERT_FALSE(w.http->requests().empty());
    EXPECT_EQ(w.http->requests().back().maxBodyBytes, kMaxNetworkImageBytes);

    // Never scaled up.
    EXPECT_EQ(w.load("https://cdn.velquin.test/a.png", 1200), "400x200");
    // A body over the cap, a failed answer and bytes that are no picture.
    w.body = std::string(kMaxNetworkImageBytes + 1, 'x');
    EXPECT_EQ(w.load("https://cdn.velquin.test/big.png"), "failed");
    w.body = "not a picture";
    EXPECT_EQ(w.load("https://cdn.velquin.test/text.png"), "failed");
    w.body = png(10, 10).toStdString();
    w.status = 404;
    EXPECT_EQ(w.load("https://cdn.velquin.test/gone.png"), "failed");
}

TEST(NetworkImage, APictureTooLargeToDecodeIsRefusedBeforeItIsAllocated) {
    EXPECT_TRUE(decodeNetworkImage(claimedPng(60000, 60000), 1200).isNull());
    EXPECT_FALSE(decodeNetworkImage(png(2400, 1200), 1200).isNull());
}

TEST(NetworkImage, TheViewShowsNothingUntilThePictureIsThereAndNothingOnFailure) {
    engine::ensureGuiApplication();
    ImageWorld w;
    w.body = png(400, 200).toStdString();
    engine::ViewTester t{{800, 600}};
    auto sizeOf = [&](const char* url) {
        t.pumpView(engine::make<engine::Align>(
            engine::Alignment::topLeft(),
            engine::make<NetworkImage>(QString::fromLatin1(url), 300, 12, 0,
                                       engine::valueKey(QString::fromLatin1(url)))));
        const engine::Size first = t.globalRect(t.find(t.findByType<NetworkImage>())).size();
        t.pump();
        w.loop.runUntilIdle();
        t.pump();
        return std::make_pair(first, t.globalRect(t.find(t.findByType<NetworkImage>())).size());
    };
    const auto [before, after] = sizeOf("https://cdn.velquin.test/ok.png");
    EXPECT_EQ(before, engine::Size(0, 0));
    EXPECT_EQ(after, engine::Size(300, 150));
    w.status = 500;
    const auto [_, failed] = sizeOf("https://cdn.velquin.test/fail.png");
    EXPECT_EQ(failed, engine::Size(0, 0));
}

}  // namespace
}  // namespace velquin
