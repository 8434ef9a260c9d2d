/*
 * Validates release metadata, builds the names and arguments an update needs, and writes and
 * hashes the downloaded file. A ReleaseDownloadFile goes through open(), repeated write() and
 * finish(), then keep() or discard(); comparing the digest from finish() with the expected one is
 * left to the caller. fileSha256 and clearUpdateDownloads move their disk work to a worker
 * themselves, while the ReleaseDownloadFile methods run on the calling thread.
 */
#include "app/common/platform_update.h"

#include <openssl/evp.h>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <fstream>
#include <memory>

#include "app/common/platform_crypto.h"
#include "app/common/update_errors.h"
#include "app/common/util/file_ext.h"
#include "app/common/util/path.h"
#include "app/common/util/print.h"
#include "base/timer.h"
#include "base/worker.h"

namespace velquin {
namespace {

[[noreturn]] void invalidUpdate() {
    throw PlatformFormatError("Invalid platform update metadata");
}

// The search is not anchored: a pattern without ^ and $ would accept any text that merely contains
// a match.
bool matches(const char* pattern, const std::string& text) {
    const QRegularExpression re(QString::fromLatin1(pattern));
    return re.match(QString::fromStdString(text)).hasMatch();
}

std::string requiredText(const base::Json& object, const char* key, const char* pattern) {
    const auto v = base::getString(object, key);
    if (!v || !matches(pattern, *v))
        invalidUpdate();
    return *v;
}

}  // namespace

PlatformUpdateTarget platformUpdateTarget(bool installed) {
    PlatformUpdateTarget t;
    t.packageType = installed ? "setup" : "portable";
    return t;
}

bool isInstalledWindowsBuild(const std::filesystem::path& executableDir) {
    std::error_code ec;
    // With the error_code overload a failed lookup does not throw; it reads as false, a portable
    // build.
    return std::filesystem::exists(executableDir / "unins000.exe", ec);
}

// A replaceable function object: selfUpdateSuffix() calls through it, so assigning another one
// changes the answer for its callers.
std::function<std::optional<std::string>(bool installed)> resolveSelfUpdateSuffix =
    [](bool installed) -> std::optional<std::string> {
    if (installed)
        return std::string("windows-x64-setup.exe");
    return std::nullopt;
};

std::optional<std::string> selfUpdateSuffix(bool installed) {
    return resolveSelfUpdateSuffix(installed);
}

PlatformUpdate PlatformUpdate::fromJson(const base::Json& release, bool forceUpdate) {
    if (!release.is_object())
        invalidUpdate();
    PlatformUpdate u;
    u.version = requiredText(release, "version", R"(^\d+\.\d+\.\d+(?:-[0-9A-Za-z.-]+)?$)");
    const base::Json* build = base::findMember(release, "build_number");
    if (build == nullptr || !build->is_number())
        invalidUpdate();
    const double b = build->get<double>();
    // The negated comparison also refuses NaN, for which b >= 0 is false. The upper bound lies
    // below 2^63 (about 9.223e18), so the cast to int64_t below cannot overflow.
    if (!(b >= 0) || b >= 9.2e18)
        invalidUpdate();
    // Integers are not taken from the double, which is exact only up to 2^53. A fractional number
    // is cut: 41.7 becomes 41. The -1 sends an integer that asInt cannot give into the check
    // below.
    u.buildNumber =
        build->is_number_integer() ? base::asInt(*build).value_or(-1) : static_cast<int64_t>(b);
    if (u.buildNumber < 0)
        invalidUpdate();
    // Absent or null notes stay an empty string; any other type that is not a string refuses the
    // whole release.
    if (const base::Json* notes = base::findMember(release, "release_notes");
        notes != nullptr && !notes->is_null()) {
        if (!notes->is_string())
            invalidUpdate();
        u.releaseNotes = notes->get<std::string>();
    }
    // 2 to 180 characters, the first a letter or digit, with no slash, backslash or colon: the
    // name cannot be ".." or point into another folder.
    u.filename = requiredText(release, "filename", "^[A-Za-z0-9][A-Za-z0-9._-]{1,179}$");
    u.sha256 = requiredText(release, "sha256", "^[0-9a-f]{64}$");
    const auto url = base::getString(release, "download_url");
    if (!url)
        invalidUpdate();
    // StrictMode makes a malformed address invalid instead of repairing it. QUrl gives the scheme
    // in lower case, so "HTTPS" passes the comparison too.
    const QUrl download(QString::fromStdString(*url), QUrl::StrictMode);
    if (!download.isValid() || download.scheme() != u"https" || download.host().isEmpty() ||
        !download.userInfo().isEmpty() || download.hasFragment())
        invalidUpdate();
    u.downloadUrl = *url;
    u.forceUpdate = forceUpdate;
    return u;
}

base::Task<base::Json> checkPlatformUpdate(PlatformApi& api, const PlatformUpdateTarget& target,
                                           const std::string& version,
                                           const std::string& buildNumber) {
    PlatformCall call;
    call.query = {
        {"platform", target.platform}, {"arch", target.arch}, {"package_type", target.packageType},
        {"channel", "stable"},         {"version", version},  {"build_number", buildNumber}};
    co_return co_await api.request("client/app/checkUpdate", std::move(call));
}

std::string releaseAssetName(const std::string& tag, const std::string& suffix) {
    const std::string bare = !tag.empty() && tag.front() == 'v' ? tag.substr(1) : tag;
    return "Velquin VPN-" + bare + "-" + suffix;
}

std::optional<std::string> releaseChecksum(const std::string& text, const std::string& fileName) {
    static const QRegularExpression line(QStringLiteral("^([0-9a-fA-F]{64}) [ *](?:\\./)?(.+)$"));
    for (const QString& raw : QString::fromStdString(text).split('\n')) {
        // Trimming removes the "\r" of a file with Windows line ends, which would keep the name
        // from equalling fileName. The first line with exactly this name wins.
        const auto m = line.match(raw.trimmed());
        if (m.hasMatch() && m.captured(2).toStdString() == fileName)
            return m.captured(1).toLower().toStdString();
    }
    return std::nullopt;
}

base::Task<std::string> fileSha256(std::filesystem::path path) {
    auto hash = [path] {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path.string());
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(),
                                                                    &EVP_MD_CTX_free);
        if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
            throw std::runtime_error("SHA-256 failed");
        std::vector<char> chunk(1 << 16);
        // The last read usually comes up short and fails the stream, yet gcount() still tells what
        // arrived. A file of 100,000 bytes is hashed as 65,536 and then 34,464 bytes.
        while (in) {
            in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            if (in.gcount() > 0 &&
                EVP_DigestUpdate(ctx.get(), chunk.data(), static_cast<size_t>(in.gcount())) != 1)
                throw std::runtime_error("SHA-256 failed");
        }
        // A read that failed part-way must not pass for the digest of a shorter file.
        if (in.bad())
            throw std::runtime_error("cannot read " + path.string());
        unsigned char digest[32];
        unsigned int length = 0;
        if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
            throw std::runtime_error("SHA-256 failed");
        return toHex(std::string_view(reinterpret_cast<const char*>(digest), length));
    };
    co_return co_await base::onWorker(std::move(hash));
}

// partial_ is built from target_, as the parameter has been moved from by then; target_ must
// therefore stay declared first.
ReleaseDownloadFile::ReleaseDownloadFile(std::filesystem::path target)
    : target_(std::move(target)), partial_(target_.string() + ".part") {}

ReleaseDownloadFile::~ReleaseDownloadFile() {
    discard();
    EVP_MD_CTX_free(digest_);
}

void ReleaseDownloadFile::open() {
    std::filesystem::create_directories(partial_.parent_path());
    std::error_code ec;
    std::filesystem::remove(target_, ec);
    file_ = std::fopen(partial_.c_str(), "wb");
    if (file_ == nullptr)
        throw std::runtime_error("cannot write " + partial_.string());
    digest_ = EVP_MD_CTX_new();
    if (digest_ == nullptr || EVP_DigestInit_ex(digest_, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
}

// Only bytes that fwrite took in full are hashed and counted, so the digest and received_ cover
// the same data. Once the file is closed, file_ is null and the call returns false.
bool ReleaseDownloadFile::write(std::string_view bytes) {
    if (file_ == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
        return false;
    EVP_DigestUpdate(digest_, bytes.data(), bytes.size());
    received_ += bytes.size();
    return true;
}

// Buffered bytes may fail to reach the disk only at the flush, so a failed close throws before a
// digest is given out. A second call throws too, since close() finds no open file.
std::string ReleaseDownloadFile::finish() {
    if (!close())
        throw std::runtime_error("cannot write " + partial_.string());
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(digest_, out, &length);
    return toHex(std::string_view(reinterpret_cast<const char*>(out), length));
}

// Neither closes the file nor looks at the digest, so finish() and the comparison have to come
// first. After success settled_ keeps the destructor's discard() away from the disk.
void ReleaseDownloadFile::keep() {
    std::error_code ec;
    std::filesystem::rename(partial_, target_, ec);
    if (ec) {
        discard();
        throw std::filesystem::filesystem_error("cannot move the update into place", partial_,
                                                target_, ec);
    }
    settled_ = true;
}

void ReleaseDownloadFile::discard() {
    // Closed before the removal, because Windows does not delete a file held open this way. The
    // result does not matter for a file about to go.
    close();
    if (settled_)
        return;
    settled_ = true;
    std::error_code ec;
    std::filesystem::remove(partial_, ec);
}

bool ReleaseDownloadFile::close() {
    if (file_ == nullptr)
        return false;
    // The flush and the close are evaluated separately, so a failed flush still releases the
    // handle.
    const bool flushed = std::fflush(file_) == 0 && std::ferror(file_) == 0;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return flushed && closed;
}

std::string windowsUpdateArguments(int64_t processId) {
    return "/SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /updatefrom=" + std::to_string(processId);
}

base::Task<void> clearUpdateDownloads(std::filesystem::path updateDir) {
    auto remove = [updateDir] { safeDeletePath(updateDir); };
    try {
        co_await base::onWorker(std::move(remove));
    } catch (const std::filesystem::filesystem_error& e) {
        commonPrint.log("Clearing update downloads failed: " + compactError(e),
                        base::LogLevel::warning);
    }
}

}  // namespace velquin
