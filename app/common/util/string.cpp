/*
 * Free functions for links, short texts, embedded data, digests and secrets, with no state shared
 * between them. Link parsing goes through one tolerant QUrl parse that yields nothing for an
 * invalid URL; webUri falls back to escaping the user part and then applies its scheme and host
 * checks to whichever result it got. Unusable input gives an empty result, while a failing OpenSSL
 * call throws.
 */
#include "app/common/util/string.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QRegularExpression>
#include <stdexcept>

#include "app/common/util/print.h"

namespace velquin {
namespace {

bool isWebScheme(const QString& scheme) {
    QString s = scheme.toLower();
    return s == "http" || s == "https" || s == "ftp";
}

std::optional<QUrl> lenient(const QString& text) {
    QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

}  // namespace

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

std::optional<QUrl> parseWithBareAtInUserInfo(const QString& text) {
    qsizetype sep = text.indexOf("://");
    if (sep < 0) {
        return std::nullopt;
    }
    qsizetype start = sep + 3;
    qsizetype end = text.size();
    for (qsizetype i = start; i < text.size(); ++i) {
        if (text[i] == '/' || text[i] == '?' || text[i] == '#') {
            end = i;
            break;
        }
    }
    // Searching back from the authority's end keeps an "@" in the path, query or fragment from
    // being taken for the user separator.
    qsizetype lastAt = text.lastIndexOf('@', end - 1);
    if (lastAt < start || lastAt == start) {
        return std::nullopt;
    }
    QString user = text.mid(start, lastAt - start);
    user.replace("@", "%40");
    return lenient(text.left(start) + user + text.mid(lastAt));
}

std::optional<QUrl> webUri(const QString& text) {
    auto url = lenient(text);
    if (!url) {
        url = parseWithBareAtInUserInfo(text);
    }
    // The checks also cover the repaired link, so it cannot bring in another scheme or an empty
    // host.
    if (!url || !isWebScheme(url->scheme()) || url->host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

QString takeFirstValid(const std::optional<QString>& text,
                       const std::vector<std::optional<QString>>& candidates) {
    if (text) {
        QString t = text->trimmed();
        if (!t.isEmpty()) {
            return t;
        }
    }
    for (const auto& c : candidates) {
        if (c && !c->trimmed().isEmpty()) {
            return c->trimmed();
        }
    }
    return "";
}

QString take(const QString& text, qsizetype n) {
    // A negative n is raised to 0 and gives ""; QString::left would return the whole text for it.
    return text.size() > n ? text.left(std::max<qsizetype>(n, 0)) : text;
}

bool isSvg(const QString& text) {
    if (text.startsWith("data:")) {
        return text.startsWith("data:image/svg+xml");
    }
    QUrl url(text, QUrl::TolerantMode);
    QString path = url.isValid() ? url.path() : text;
    return path.toLower().endsWith(".svg");
}

std::optional<QByteArray> getBase64(const QString& text) {
    static const QRegularExpression pattern("base64,(.*)");
    auto match = pattern.match(text);
    if (!match.hasMatch() || match.capturedLength(1) == 0) {
        return std::nullopt;
    }
    // Strict decoding is needed for the malformed case: the default mode skips invalid characters
    // and would return altered bytes.
    auto decoded = QByteArray::fromBase64Encoding(match.captured(1).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        commonPrint.log("invalid base64 data malformed Base64 text", base::LogLevel::debug);
        return std::nullopt;
    }
    return *decoded;
}

QString toMd5(const QString& text) {
    QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.constData(), static_cast<size_t>(bytes.size()), digest, &length, EVP_md5(),
                   nullptr) != 1) {
        throw std::runtime_error("MD5 is unavailable");
    }
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length)).toHex());
}

QString generateRandomSecret() {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kLength = 16;
    QString out;
    // A batch of 32 bytes usually covers the 16 characters despite rejections; if not, another is
    // drawn, and the size check below ignores any surplus.
    while (out.size() < kLength) {
        unsigned char bytes[32];
        if (RAND_bytes(bytes, sizeof bytes) != 1) {
            throw std::runtime_error("secure random generator failed");
        }
        for (unsigned char b : bytes) {
            // 248 = 4 × 62: rejecting the rest keeps every character equally likely.
            if (b < 248 && out.size() < kLength) {
                out += QChar(kAlphabet[b % 62]);
            }
        }
    }
    return out;
}

QString ua(const QString& appVersion) {
    return "Meta/1.19.33 Velquin/v" + appVersion + " Platform/windows";
}

QString isolatedText(const QString& text) {
    return QChar(0x2068) + text + QChar(0x2069);
}

QString isolatedText(const std::string& text) {
    return isolatedText(QString::fromStdString(text));
}

}  // namespace velquin
