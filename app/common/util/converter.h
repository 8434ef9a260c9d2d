#pragma once
// Tolerant decoding of stored JSON: when a record's reader fails, the largest parts of the
// object that still decode are kept, the damaged ones dropped and reported once.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/common/util/json_read.h"
#include "app/common/util/print.h"

namespace velquin {

namespace detail {
// Depth of salvage probes on this thread; inner salvages stay silent while it is above 0.
int& salvageProbingDepth();
struct ProbingScope {
    ProbingScope() { ++salvageProbingDepth(); }
    ~ProbingScope() { --salvageProbingDepth(); }
    ProbingScope(const ProbingScope&) = delete;
    ProbingScope& operator=(const ProbingScope&) = delete;
};
void logDiscarded(const std::string& text);
// Rebuilds `object` keeping every part that `accepts` still takes; fills `discarded`.
Json salvageObject(const Json& object, const std::function<bool(const Json&)>& accepts,
                   std::vector<std::string>& discarded);
std::string joinPaths(const std::vector<std::string>& paths);
}  // namespace detail

template <class Decoder>
auto decodeSalvaging(std::string_view what, const Json& object, Decoder&& decoder)
    -> decltype(decoder(object)) {
    std::string firstError;
    try {
        return decoder(object);
    } catch (const std::exception& e) {
        firstError = compactError(e);
    }
    std::function<bool(const Json&)> accepts = [&](const Json& candidate) {
        if (!candidate.is_object())
            return false;
        try {
            decoder(candidate);
            return true;
        } catch (...) {
            return false;
        }
    };
    std::vector<std::string> discarded;
    Json salvaged;
    {
        detail::ProbingScope probing;
        salvaged = detail::salvageObject(object, accepts, discarded);
    }
    detail::logDiscarded("Discarded damaged " + std::string(what) + " values " +
                         detail::joinPaths(discarded) + ": " + firstError);
    detail::ProbingScope probing;
    return decoder(salvaged);
}

template <class Decode, class Fallback>
auto decodeOrRestoreDefault(std::string_view what, Decode&& decode, Fallback&& fallback)
    -> decltype(decode()) {
    try {
        return decode();
    } catch (const std::exception& e) {
        detail::logDiscarded("Discarded damaged " + std::string(what) +
                             " and restored defaults: " + compactError(e));
    }
    return fallback();
}

}  // namespace velquin
