/*
 * Handles the files and downloads behind rule providers, scripts and icon sets. A provider derives
 * its cache file from its id and url, and isCompiled decides whether the core is pointed at that
 * file or at a compiled one beside it. A script keeps its text in a file named by its id: update
 * downloads the text and passes it to save, which writes it and returns a copy with a new date.
 * Icon sets are parsed from JSON, skipping entries that cannot be used.
 */
#include "app/models/resources.h"

#include "app/common/net/downloads.h"

#include <QUrl>
#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

#include <openssl/evp.h>

#include "app/common/util/path.h"
#include "base/strings.h"
#include "base/worker.h"

namespace velquin {

namespace fs = std::filesystem;

std::optional<FileInfo> getFileInfo(const std::string& path) {
    std::error_code ec;
    // The error code form makes a missing or unreadable path give no result instead of an
    // exception; a folder gives none either.
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    FileInfo info;
    info.size = static_cast<int64_t>(fs::file_size(path));
    auto modified = fs::last_write_time(path, ec);
    if (!ec) {
        // The file clock's starting point depends on the implementation, so the time is converted
        // to the system clock before it is counted in microseconds.
        auto sys = std::chrono::file_clock::to_sys(modified);
        DateTime d{
            std::chrono::duration_cast<std::chrono::microseconds>(sys.time_since_epoch()).count(),
            false};
        // A date in 1970 or earlier is treated as unknown and leaves lastModified unset, while the
        // size is still reported.
        if (d.year() > 1970)
            info.lastModified = d;
    }
    return info;
}

// ---------------------------------------------------------------- rule providers

std::string ClashProvider::fileName() const {
    // Hashing gives a short name free of the url's special characters. The id keeps two providers
    // with the same url apart, and a changed url leads to a new file.
    std::string text = std::to_string(id) + "@" + url;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), digest, &len, EVP_md5(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) {
        // High half first, so each byte becomes two digits: 0x4f gives "4f". The 16 bytes of MD5
        // make a name of 32 characters.
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

base::Task<std::string> ClashProvider::path() const {
    return appPath().getProviderCachePath(fileName());
}

base::Task<std::string> ClashProvider::compiledPath() const {
    co_return co_await path() + ".mrs";
}

// True only if the source is not already mrs and the behavior is not classical; in the other cases
// the core reads the downloaded file itself.
bool ClashProvider::isCompiled() const {
    return format != RuleProviderFormat::mrs && behavior != RuleProviderBehavior::classical;
}

base::Task<std::string> ClashProvider::corePath() const {
    if (isCompiled())
        co_return co_await compiledPath();
    co_return co_await path();
}

Json ClashProvider::definition(const std::string& filePath) const {
    Json o = Json::object();
    o["type"] = "file";
    o["path"] = filePath;
    o["behavior"] = enumName(behavior);
    // Reports mrs whenever isCompiled() holds, so filePath has to be the one corePath() gives or
    // format and file would disagree.
    o["format"] = isCompiled() ? std::string("mrs") : std::string(enumName(format));
    return o;
}

base::Task<std::optional<FileInfo>> ClashProvider::fileInfo() const {
    // Describes the downloaded file, even when the core uses the compiled one.
    co_return getFileInfo(co_await path());
}

// ---------------------------------------------------------------- scripts

Json Script::toJson() const {
    Json o = Json::object();
    o["id"] = id;
    o["label"] = label;
    o["lastUpdateTime"] = lastUpdateTime.toIso8601();
    o["url"] = optToJson(url);
    o["order"] = optToJson(order);
    return o;
}

base::Task<std::string> Script::path() const {
    // Depends on the id alone, so a new label or url keeps the same file.
    return appPath().getScriptPath(std::to_string(id));
}

namespace {
// Not a coroutine: the job owns its input and goes straight to the worker.
base::Task<std::optional<std::string>> readTextFileTask(std::string file) {
    // The lambda holds its own copy of the path because it runs later, on the worker. A file that
    // cannot be opened gives nullopt; an empty one gives an empty string.
    return base::onWorker([file = std::move(file)]() -> std::optional<std::string> {
        std::ifstream in(file, std::ios::binary);
        if (!in)
            return std::nullopt;
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    });
}
}  // namespace

base::Task<std::optional<std::string>> Script::content() const {
    std::string file = co_await path();
    std::optional<std::string> text = co_await readTextFileTask(std::move(file));
    co_return text;
}

base::Task<Script> Script::update() const {
    // Checked before any download; as this is a coroutine, the caller sees the exception on
    // awaiting the task.
    if (!url) {
        throw std::invalid_argument("Script " + std::to_string(id) + " has no url");
    }
    auto fetch = seam::downloads().getTextResponseForUrl(*url);
    net::HttpResponse response = co_await std::move(fetch);
    auto saved = save(std::move(response.body));
    co_return co_await std::move(saved);
}

base::Task<Script> Script::save(std::string text) const {
    // The coroutine reads the script through this after it resumes, so the object must stay alive
    // until the task is done.
    fs::path file = co_await path();
    if (!fs::exists(file))
        fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the check comes after it; a full disk may show up only at
    // this point.
    out.close();
    if (!out)
        throw std::runtime_error("Could not write " + file.string());
    // Only the returned copy carries the new date, so the caller has to keep it.
    Script saved = *this;
    saved.lastUpdateTime = now();
    co_return saved;
}

// ---------------------------------------------------------------- icon sets

IconSetIcon IconSetIcon::fromJson(const Json& o) {
    jsonToObject(o, "icon");
    const Json* name = jsonField(o, "name");
    const Json* url = jsonField(o, "url");
    // Strict, unlike parseIconSet: one missing field is an error here and not a reason to skip.
    if (!name || !url)
        throw JsonReadError("An icon needs a name and a url");
    return {jsonToString(*name, "name"), jsonToString(*url, "url")};
}

Json IconSetIcon::toJson() const {
    return Json{{"name", name}, {"url", url}};
}

namespace {

// The last non-empty path segment, percent-decoded and reduced to a plain file name: a
// decoded "..%2F..%2Fetc" must not lead out of the icon folder.
std::string nameFromUrl(const QUrl& url) {
    // Split while still encoded, so an encoded slash does not separate segments. "/a/x%2Fy.png"
    // gives the segment "x/y.png" after decoding, and the cut below leaves "y.png".
    QString path = url.path(QUrl::FullyEncoded);
    QStringList segments = path.split('/', Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return {};
    std::string name = QUrl::fromPercentEncoding(segments.last().toUtf8()).toStdString();
    auto sep = name.find_last_of("/\\");
    if (sep != std::string::npos)
        name = name.substr(sep + 1);
    std::string clean;
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x20 && c != ':')
            clean += c;
    if (clean == "." || clean == "..")
        return {};
    return clean;
}

}  // namespace

ParsedIconSet parseIconSet(const std::string& document) {
    // Text that is not JSON raises the parser's own exception; IconSetFormatError covers JSON of
    // the wrong shape and sets with no usable icon.
    Json doc = Json::parse(document);
    if (!doc.is_object() || !doc.contains("icons") || !doc["icons"].is_array())
        throw IconSetFormatError("Not an icon set");
    ParsedIconSet out;
    std::set<std::string> taken;
    for (const auto& item : doc["icons"]) {
        if (!item.is_object())
            continue;
        const Json* url = jsonField(item, "url");
        if (!url || !url->is_string())
            continue;
        std::string text = url->get<std::string>();
        QUrl parsed(QString::fromStdString(text), QUrl::StrictMode);
        if (!parsed.isValid())
            continue;
        QString scheme = parsed.scheme().toLower();
        if ((scheme != "http" && scheme != "https") || parsed.host().isEmpty())
            continue;
        // Compared by exact text and only after the url has passed the checks, so the first usable
        // entry wins and keeps its name.
        if (!taken.insert(text).second)
            continue;
        std::string name;
        if (const Json* n = jsonField(item, "name"); n && n->is_string())
            name = std::string(base::trimAscii(n->get_ref<const std::string&>()));
        // A name that is missing, not a string or only blanks falls back to the file name in the
        // url, which may be empty too.
        if (name.empty())
            name = nameFromUrl(parsed);
        out.icons.push_back({name, text});
    }
    // Tested after filtering, so a list whose entries were all skipped fails just like an empty
    // one.
    if (out.icons.empty())
        throw IconSetFormatError("An icon set without icons");
    if (const Json* n = jsonField(doc, "name"); n && n->is_string())
        out.name = std::string(base::trimAscii(n->get_ref<const std::string&>()));
    return out;
}

}  // namespace velquin
