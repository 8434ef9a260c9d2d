/*
 * Reads a profile link out of a QR code image and saves bytes to a place the user picks. The QR
 * path runs image picker, decoder on a worker, then profileUrlFromQrCodes, which takes the first
 * text that is a web address, a share link or an install link wrapping a web address. Both
 * coroutines return nullopt when the user picks nothing. Callers go through picker(), which yields
 * the replacement set by usePicker, or else the shared instance built on the system services.
 */
#include "app/common/shell/picker.h"

#include <QUrl>
#include <QUrlQuery>
#include <array>

#include "app/common/util/file_ext.h"
#include "app/common/util/message_exception.h"
#include "app/common/util/path.h"
#include "app/common/util/string.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/current_localizations.h"
#include "base/worker.h"
#include "platform/qr_codes.h"

namespace velquin {

namespace {

// Lower case and without "://", because isShareLink lowers the scheme before it compares.
constexpr std::array<const char*, 16> kShareLinkSchemes = {
    "hysteria", "hysteria2", "hy2", "hysteria2+realm", "hy2+realm", "tuic",    "trojan", "vless",
    "vmess",    "ss",        "ssr", "socks",           "socks5",    "socks5h", "anytls", "mierus"};

constexpr std::array<const char*, 3> kInstallLinkSchemes = {"clash", "clashmeta", "velquin"};

// The profile URL an install link carries: its trimmed "url" parameter when the host is
// "install-config" and that is not blank.
std::optional<QString> installConfigUrl(const QUrl& link) {
    if (link.host() != QLatin1String("install-config"))
        return std::nullopt;
    const QString url =
        QUrlQuery(link).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded).trimmed();
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

}  // namespace

bool isShareLink(const QString& text) {
    const qsizetype separator = text.indexOf(QLatin1String("://"));
    if (separator <= 0 || separator + 3 >= text.size())
        return false;
    if (text.contains(QLatin1Char('\n')))
        return false;
    const QString scheme = text.left(separator).toLower();
    for (const char* known : kShareLinkSchemes) {
        if (scheme == QLatin1String(known))
            return true;
    }
    return false;
}

// The order of the texts decides: the first usable one wins, and unreadable, blank or unrelated
// ones are passed over.
std::optional<QString> profileUrlFromQrCodes(const std::vector<std::optional<QString>>& texts) {
    for (const auto& raw : texts) {
        if (!raw)
            continue;
        const QString text = raw->trimmed();
        if (text.isEmpty())
            continue;
        if (webUri(text) || isShareLink(text))
            return text;
        const QUrl link(text, QUrl::TolerantMode);
        if (!link.isValid())
            continue;
        const QString scheme = link.scheme().toLower();
        bool install = false;
        for (const char* known : kInstallLinkSchemes)
            install = install || scheme == QLatin1String(known);
        if (!install)
            continue;
        // An install link whose inner address is missing or not a web address does not end the
        // search; the next code is tried.
        if (auto url = installConfigUrl(link); url && webUri(*url))
            return url;
    }
    return std::nullopt;
}

Picker& Picker::instance() {
    static Picker picker(Dependencies{
        platform::systemImagePicker(), platform::systemSaveDialog(), &platform::readQrCodes,
        [] { return appPath().downloadDirPath(); }, &base::RealFileOps::instance()});
    return picker;
}

namespace {
// Not owned: the replacement must stay alive until usePicker is called with another picker or
// null.
Picker* replacementPicker = nullptr;
}  // namespace

Picker& picker() {
    return replacementPicker ? *replacementPicker : Picker::instance();
}

void usePicker(Picker* replacement) {
    replacementPicker = replacement;
}

Picker::Picker(Dependencies dependencies) : deps_(std::move(dependencies)) {}

base::Task<std::optional<QString>> Picker::pickerConfigQRCode() {
    const std::optional<std::string> path = co_await deps_.images->pickImage();
    if (!path)
        co_return std::nullopt;
    // Captures copies of the reader and the path, so the worker thread does not touch the picker's
    // members.
    auto read = [reader = deps_.readQrCodes, file = *path] { return reader(file); };
    const std::vector<std::string> codes = co_await base::onWorker(std::move(read));
    std::vector<std::optional<QString>> texts;
    for (const auto& code : codes)
        texts.emplace_back(QString::fromStdString(code));
    if (auto url = profileUrlFromQrCodes(texts))
        co_return url;
    throw MessageException(currentAppLocalizations().pleaseUploadValidQrcode());
}

base::Task<std::optional<QString>> Picker::saveFile(QString fileName, QByteArray bytes) {
    const std::string folder = co_await deps_.downloadFolder();
    const std::optional<std::string> location =
        co_await deps_.saves->chooseSaveLocation(fileName.toStdString(), folder);
    if (!location)
        co_return std::nullopt;
    // Bytes are written only when the location converts to a local path. The caller gets the
    // location as it was chosen, not the converted path.
    if (auto path = platform::pathFromFileUri(*location)) {
        safeWriteAsBytes(*deps_.files, *path,
                         std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<size_t>(bytes.size())));
    }
    co_return QString::fromStdString(*location);
}

}  // namespace velquin
