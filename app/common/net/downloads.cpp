/*
 * Keeps two sets of download functions, the app's and the one in use, and reads file names out of
 * a header value. A call through downloads() goes to the set in use. Where a member was left empty
 * there, a fallback looks up the app's function at that moment, so the two sets may be installed
 * in either order.
 */
#include "app/common/net/downloads.h"

#include <QByteArray>

#include <stdexcept>
#include <utility>
#include <vector>

#include "base/strings.h"

namespace velquin::seam {
namespace {

// Splits a header value into its parameters: names in lower case, quoted values unquoted.
std::vector<std::pair<std::string, std::string>> headerParameters(const std::string& value) {
    std::vector<std::pair<std::string, std::string>> out;
    size_t i = value.find(';');
    while (i != std::string::npos && i < value.size()) {
        ++i;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        // Whichever sign comes first decides: in "attachment; foo; filename=a" the search from foo
        // stops at a ";", so foo has no value and is skipped.
        const size_t eq = value.find_first_of("=;", i);
        if (eq == std::string::npos || value[eq] == ';') {
            i = eq;
            continue;
        }
        std::string name = value.substr(i, eq - i);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        i = eq + 1;
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
            ++i;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            ++i;
            // A ";" inside the quotes belongs to the value: filename="a;b.txt" gives a;b.txt. The
            // search for the next parameter starts only at the closing quote.
            while (i < value.size() && value[i] != '"') {
                if (value[i] == '\\' && i + 1 < value.size())
                    ++i;
                v.push_back(value[i++]);
            }
            i = value.find(';', i);
        } else {
            const size_t end = value.find(';', i);
            v = value.substr(i, end == std::string::npos ? std::string::npos : end - i);
            while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
                v.pop_back();
            i = end;
        }
        out.emplace_back(base::toLowerAscii(name), v);
    }
    return out;
}

Downloads& appDownloads() {
    static Downloads d;
    return d;
}

// Empty members of setDownloads follow the app's downloads as they are when called.
Downloads withAppFallbacks(Downloads d) {
    if (!d.getFileResponseForUrl) {
        d.getFileResponseForUrl = [](std::string url) {
            const auto& app = appDownloads().getFileResponseForUrl;
            // Thrown by the call itself, before there is a task to await, since this lambda is no
            // coroutine.
            if (!app)
                throw std::logic_error("a file download before start-up installed downloads");
            return app(std::move(url));
        };
    }
    if (!d.getTextResponseForUrl) {
        d.getTextResponseForUrl = [](std::string url) {
            const auto& app = appDownloads().getTextResponseForUrl;
            if (!app)
                throw std::logic_error("a text download before start-up installed downloads");
            return app(std::move(url));
        };
    }
    return d;
}

}  // namespace

Downloads& downloads() {
    static Downloads d = withAppFallbacks({});
    return d;
}

// The returned set has both members filled, so passing it back restores it. An empty member of `d`
// leads to the app's function, not to the one installed before.
Downloads setDownloads(Downloads d) {
    Downloads before = downloads();
    downloads() = withAppFallbacks(std::move(d));
    return before;
}

// Stored without fallbacks: one placed here would look itself up and recurse without end.
void setAppDownloads(Downloads d) {
    appDownloads() = std::move(d);
}

std::optional<std::string> getFileNameForDisposition(const std::optional<std::string>& value) {
    if (!value)
        return std::nullopt;
    std::optional<std::string> plain;
    std::optional<std::string> extended;
    // The first of repeated parameters wins.
    for (const auto& [name, v] : headerParameters(*value)) {
        if (name == "filename*" && !extended)
            extended = v;
        else if (name == "filename" && !plain)
            plain = v;
    }
    if (extended) {
        // In UTF-8''na%20me.txt the mark is at 5, so the piece starts at 7 and decodes to "na
        // me.txt". Without the mark the plain name is used.
        const size_t sep = extended->find("''");
        if (sep != std::string::npos) {
            const size_t next = extended->find("''", sep + 2);
            const std::string piece = extended->substr(
                sep + 2, next == std::string::npos ? std::string::npos : next - sep - 2);
            return QByteArray::fromPercentEncoding(QByteArray::fromStdString(piece)).toStdString();
        }
    }
    return plain;
}

}  // namespace velquin::seam
