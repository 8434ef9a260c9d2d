#include "app/common/pending/download_seam.h"

#include <zlib.h>
#include <QByteArray>
#include <QUrl>

#include <memory>

#include "app/common/print.h"

namespace velquin::seam {
namespace {

base::Task<net::HttpResponse> plainGet(std::string url, const char* label) {
    static std::shared_ptr<net::HttpClient> client = net::makeCurlHttpClient();
    net::HttpRequest request;
    request.url = url;
    request.followRedirects = true;
    request.maxRedirects = 5;
    request.connectTimeout = base::Millis(20000);
    request.receiveTimeout = base::Millis(20000);
    std::string error;
    std::exception_ptr failure;
    try {
        auto sent = client->send(std::move(request));
        net::HttpResponse response = co_await std::move(sent);
        if (response.statusCode < 200 || response.statusCode > 299) {
            throw HttpClientException(
                {HttpClientException::Type::badResponse,
                 QStringLiteral("Bad response status %1").arg(response.statusCode),
                 response.statusCode, std::nullopt});
        }
        co_return response;
    } catch (const std::exception& e) {
        error = compactError(e);
        failure = std::current_exception();
    } catch (...) {
        error = "unknown error";
        failure = std::current_exception();
    }
    commonPrint.log(std::string(label) + " error " + error, base::LogLevel::warning);
    std::rethrow_exception(failure);
}

Downloads defaults() {
    return {[](std::string url) { return plainGet(std::move(url), "getFileResponseForUrl"); },
            [](std::string url) { return plainGet(std::move(url), "getTextResponseForUrl"); }};
}

std::string inflate(const std::string& bytes, int windowBits) {
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK) {
        throw std::runtime_error("inflate init");
    }
    std::string out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    char buffer[16384];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = ::inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            break;
        }
    }
    inflateEnd(&z);
    if (rc != Z_STREAM_END) {
        throw std::runtime_error("not compressed data");
    }
    return out;
}

}  // namespace

Downloads& downloads() {
    static Downloads d = defaults();
    return d;
}

Downloads setDownloads(Downloads d) {
    Downloads before = downloads();
    Downloads base = defaults();
    downloads() = {d.getFileResponseForUrl ? d.getFileResponseForUrl : base.getFileResponseForUrl,
                   d.getTextResponseForUrl ? d.getTextResponseForUrl : base.getTextResponseForUrl};
    return before;
}

std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& value) {
    if (!value) {
        return std::nullopt;
    }
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    std::size_t pos = 0;
    const std::string& text = *value;
    while (pos < text.size()) {
        std::size_t semi = text.find(';', pos);
        std::string part =
            text.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        pos = semi == std::string::npos ? text.size() : semi + 1;
        const std::size_t eq = part.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        QString name = QString::fromStdString(part.substr(0, eq)).trimmed().toLower();
        std::string v = QString::fromStdString(part.substr(eq + 1)).trimmed().toStdString();
        if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
            v = v.substr(1, v.size() - 2);
        }
        if (name == "filename*") {
            extended = v;
        } else if (name == "filename") {
            plain = v;
        }
    }
    if (extended) {
        const std::size_t sep = extended->find("''");
        if (sep != std::string::npos) {
            std::string rest = extended->substr(sep + 2);
            const std::size_t next = rest.find("''");
            if (next != std::string::npos) {
                rest = rest.substr(0, next);
            }
            return QUrl::fromPercentEncoding(QByteArray::fromStdString(rest)).toStdString();
        }
    }
    return plain;
}

std::string decompressUnlabeled(std::string bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    int windowBits = 0;
    if (bytes.size() >= 2 && b[0] == 0x1F && b[1] == 0x8B) {
        windowBits = 16 + MAX_WBITS;
    } else if (bytes.size() >= 2 && b[0] == 0x78 && (0x7800 + b[1]) % 31 == 0) {
        windowBits = MAX_WBITS;
    } else {
        return bytes;
    }
    try {
        return inflate(bytes, windowBits);
    } catch (const std::exception&) {
        return bytes;
    }
}

}  // namespace velquin::seam
