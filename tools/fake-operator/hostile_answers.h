#pragma once
// Hostile answers of the operator double, for the client's limits on what it reads. They are
// fault modes of a host, set like the others (setFault, "/__control/fault"):
// - "flood": an endless chunked body, written as fast as the client reads it;
// - "huge:BYTES": a body of BYTES bytes with that length announced;
// - "status:CODE": the status CODE with a plain-text body;
// - "wrongtype:FIELD": the route's own JSON answer with the first member named FIELD (at any
//   depth) given a value of another type; "wrongtype:FIELD:all" changes every such member.
// The other modes live in operator.cpp.

#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/ssl.hpp>
#include <string>

#include "tools/fake-operator/operator.h"

namespace velquin::fake {

using HostileStream = boost::beast::ssl_stream<boost::asio::ip::tcp::socket>;

// Writes the whole answer of a streaming mode and returns true (the connection then ends);
// false when `mode` is not one.
bool writeHostileAnswer(const std::string& mode, HostileStream& stream,
                        const std::atomic<bool>& stopping);

// Rewrites a route's answer for a rewriting mode; other modes leave it alone.
void rewriteHostileAnswer(const std::string& mode, OperatorResponse& answer);

}  // namespace velquin::fake
