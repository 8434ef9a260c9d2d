/*
 * Turns the type of a failure into a word spelled like its enumerator.
 */
#include "app/common/net/http_errors.h"

namespace velquin {

std::string HttpClientException::failureKindName() const {
    switch (fields_.type) {
        case Type::connectionTimeout:
            return "connectionTimeout";
        case Type::sendTimeout:
            return "sendTimeout";
        case Type::receiveTimeout:
            return "receiveTimeout";
        case Type::badCertificate:
            return "badCertificate";
        case Type::cancelled:
            return "cancelled";
        case Type::badResponse:
            return "badResponse";
        case Type::connectionError:
            return "connectionError";
        case Type::unknown:
            return "unknown";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn when a new type has no case.
    return "unknown";
}

}  // namespace velquin
