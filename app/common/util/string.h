#pragma once
// Text helpers with visible behaviour: link parsing, labels, content checks, MD5, the
// controller secret and the default user agent. Texts are QString (lengths in UTF-16 code
// units, as the app measures them).

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

namespace velquin {

// Unicode white space trimmed at both ends (QString::trimmed); base::trimAscii for wire words.
std::string trimmed(const std::string& text);

// An http, https or ftp URL with a host; also links whose user part holds a bare "@".
std::optional<QUrl> webUri(const QString& text);
// Writes every "@" before the authority's last one as "%40" and parses the result.
std::optional<QUrl> parseWithBareAtInUserInfo(const QString& text);

// The trimmed receiver when not blank, else the first non-blank candidate trimmed, else "".
QString takeFirstValid(const std::optional<QString>& text,
                       const std::vector<std::optional<QString>>& candidates);
// The first n code units.
QString take(const QString& text, qsizetype n);

// A text from the service (a plan or line name) as its own direction run (first-strong
// isolate, U+2068 ... U+2069), for use beside other text: a right-to-left override inside it,
// closed or not, turns only the name around, never the rest of the line.
QString isolatedText(const QString& text);
QString isolatedText(const std::string& text);

bool isSvg(const QString& text);
// The standard Base64 after "base64," (to the end of that line); nothing when absent or
// malformed (logged at debug level).
std::optional<QByteArray> getBase64(const QString& text);
// 32 lower-case hex digits of the MD5 of the UTF-8 bytes.
QString toMd5(const QString& text);

// 16 characters drawn uniformly from a-z, A-Z, 0-9 by the secure random generator.
QString generateRandomSecret();

// The default user agent: "Meta/1.19.33 Velquin/v<version> Platform/windows".
QString ua(const QString& appVersion);

}  // namespace velquin
