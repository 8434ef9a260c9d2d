/*
 * Converts between local paths and "file" URIs. One direction percent-encodes each byte outside
 * the kept set; the other checks scheme, host and escapes before decoding, and answers nothing at
 * the first part it cannot accept.
 */
#include <cctype>

#include "platform/file_dialogs.h"

namespace platform {

namespace {

// RFC 3986 unreserved characters and the path's own separators stay as they are.
bool keptInPath(unsigned char c) {
    return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~' || c == '/' ||
           c == ':' || c == '@' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' ||
           c == ')' || c == '*' || c == '+' || c == ',' || c == ';' || c == '=';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string fileUriFromPath(const std::string& absolutePath) {
    std::string path = absolutePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    // A drive path ("C:/x") becomes "/C:/x", so the URI reads "file:///C:/x".
    if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
        path.insert(path.begin(), '/');
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    // Works on bytes, so a UTF-8 "é" (C3 A9) becomes "%C3%A9"; unsigned char keeps c >> 4 within 0
    // to 15 as an index into kHex.
    for (unsigned char c : path) {
        if (keptInPath(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri;
}

std::optional<std::string> pathFromFileUri(const std::string& uri) {
    static constexpr std::string_view kScheme = "file:";
    if (uri.size() < kScheme.size())
        return std::nullopt;
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i])
            return std::nullopt;
    }
    std::string_view rest = std::string_view(uri).substr(kScheme.size());
    // The host part is optional: "file:/a/b" skips this block and gives "/a/b".
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    // A raw '?' or '#' would start a query or fragment, so in a path they are accepted only as %3F
    // and %23.
    if (!rest.starts_with('/') || rest.find_first_of("?#") != std::string_view::npos)
        return std::nullopt;
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must exist: in "/a%2" the '%' is at index 2 and the size is 4, so 4 >= 4
        // rejects it.
        if (i + 2 >= rest.size())
            return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        // "%00" is refused as well, since a NUL would end the path early in C-style system calls.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
#ifdef _WIN32
    // Undoes the slash added for drive paths: "/C:/x" becomes "C:/x".
    if (path.size() >= 3 && path[2] == ':' && std::isalpha(static_cast<unsigned char>(path[1])))
        path.erase(path.begin());
#endif
    return path;
}

}  // namespace platform
