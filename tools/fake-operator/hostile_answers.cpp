/*
 * Produces the hostile answers in two ways, chosen by the text of the mode. The streaming modes
 * take over the connection and write raw HTTP to it with blocking calls, until the body is done, a
 * write fails or the double stops. The rewriting modes touch no socket and only alter a finished
 * answer. Both entry points leave a mode they don't know alone and keep no state between calls.
 */
#include "tools/fake-operator/hostile_answers.h"

#include <boost/asio/write.hpp>
#include <charconv>
#include <cstdlib>

namespace velquin::fake {
namespace {

namespace asio = boost::asio;

// A value of another JSON type than `v`.
base::Json otherType(const base::Json& v) {
    if (v.is_string())
        return 12345;
    if (v.is_object() || v.is_array())
        return "not a container";
    // Numbers, booleans and null get here; an array is none of them.
    return base::Json::array({"not", "a", "scalar"});
}

// Depth first; true once the first match changed when `all` is false.
bool retype(base::Json& node, const std::string& field, bool all) {
    // With field "id", {"a": {"id": 1}, "id": 2} has only the inner "id" changed, because "a" is
    // searched before the next member; `all` changes both. With `all` the result is false even
    // after changes. A replaced value is not searched further.
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.key() == field) {
                *it = otherType(*it);
                if (!all)
                    return true;
            } else if (retype(*it, field, all) && !all) {
                return true;
            }
        }
    } else if (node.is_array()) {
        for (auto& child : node) {
            if (retype(child, field, all) && !all)
                return true;
        }
    }
    return false;
}

// Blocks until all bytes are written. A client that hangs up shows as false, not as an exception.
bool writeAll(HostileStream& stream, const std::string& bytes) {
    boost::system::error_code ec;
    asio::write(stream, asio::buffer(bytes), ec);
    return !ec;
}

}  // namespace

bool writeHostileAnswer(const std::string& mode, HostileStream& stream,
                        const std::atomic<bool>& stopping) {
    // Spaces are valid JSON whitespace, so after the "[" of a flood a parser finds no error to
    // stop at.
    const std::string piece(64 * 1024, ' ');
    if (mode == "flood") {
        if (!writeAll(stream,
                      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Transfer-Encoding: chunked\r\n\r\n1\r\n[\r\n"))
            return true;
        // Chunk sizes are hexadecimal: 65536 becomes "10000".
        char size[16];
        const auto end = std::to_chars(size, size + sizeof size, piece.size(), 16).ptr;
        const std::string chunk = std::string(size, end) + "\r\n" + piece + "\r\n";
        // Until the client gives up and the write fails.
        while (!stopping && writeAll(stream, chunk)) {
        }
        return true;
    }
    if (mode.rfind("huge:", 0) == 0) {
        uint64_t total = 0;
        const std::string n = mode.substr(5);
        // An unreadable number leaves the total at 0, which announces and sends an empty body.
        std::from_chars(n.data(), n.data() + n.size(), total);
        const std::string head = "{\"data\":\"";
        if (!writeAll(stream,
                      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Content-Length: " +
                          std::to_string(total) + "\r\n\r\n" + head.substr(0, total)))
            return true;
        // The opening counts towards the length: of 100000 bytes 9 are sent with the header, then
        // 65536, then 34455.
        uint64_t sent = std::min<uint64_t>(total, head.size());
        while (!stopping && sent < total) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(total - sent, piece.size()));
            if (!writeAll(stream, piece.substr(0, n)))
                break;
            sent += n;
        }
        return true;
    }
    return false;
}

void rewriteHostileAnswer(const std::string& mode, OperatorResponse& answer) {
    if (mode.rfind("status:", 0) == 0) {
        answer.status = std::atoi(mode.c_str() + 7);
        answer.contentType = "text/plain";
        answer.body = "Internal Server Error";
        return;
    }
    if (mode.rfind("wrongtype:", 0) != 0)
        return;
    std::string field = mode.substr(10);
    bool all = false;
    // "id:all" gives the field "id" and `all`; after any other suffix only the first match
    // changes. The suffix is read before resize() cuts it off.
    if (const size_t colon = field.find(':'); colon != std::string::npos) {
        all = field.substr(colon + 1) == "all";
        field.resize(colon);
    }
    // An answer that is not JSON stays as it is.
    auto json = base::tryParseJson(answer.body);
    if (!json)
        return;
    retype(*json, field, all);
    answer.body = base::dumpCompact(*json);
}

}  // namespace velquin::fake
