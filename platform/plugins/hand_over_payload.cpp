// The hand-over's request payload, shared by the posix socket and the Windows window message.
#include "base/json.h"
#include "platform/plugins/hand_over.h"

namespace platform {
namespace {

using base::Json;

bool hasScheme(std::string_view link) {
    size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!alpha(link[0])) {
        return false;
    }
    for (char c : link.substr(1, colon - 1)) {
        if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

bool acceptableLink(std::string_view link) {
    if (link.empty() || link.size() > kMaxHandOverLink || !hasScheme(link)) {
        return false;
    }
    for (char c : link) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and fail the test below
        // as control characters; unsigned, they pass.
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Does not check the link; handOver() does so by parsing the result.
std::string encodeHandOverPayload(const HandOverRequest& request) {
    if (request.kind == HandOverRequest::Kind::link) {
        return base::dumpCompact(Json::object({{"link", request.link}}));
    }
    return base::dumpCompact(Json::object({{"activate", true}}));
}

std::optional<HandOverRequest> parseHandOverPayload(std::string_view payload) {
    if (payload.empty() || payload.size() > kMaxHandOverPayload) {
        return std::nullopt;
    }
    auto json = base::tryParseJson(payload);
    // Exactly one member, so an object holding both "link" and "activate" is refused rather than
    // one of them winning.
    if (!json || !json->is_object() || json->size() != 1) {
        return std::nullopt;
    }
    if (auto link = base::getString(*json, "link")) {
        if (!acceptableLink(*link)) {
            return std::nullopt;
        }
        return HandOverRequest::forLink(*link);
    }
    // Only a literal true counts; {"activate":false} falls through to nothing.
    if (base::getBool(*json, "activate") == true) {
        return HandOverRequest::activate();
    }
    return std::nullopt;
}

}  // namespace platform
