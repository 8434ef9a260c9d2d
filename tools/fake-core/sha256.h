#pragma once
// SHA-256, for the digest the core reports of a configuration file: the stand-in core runs all
// session beside the client, and a cryptography library mapped and set up for one digest made up
// most of its resident memory.

#include <string>
#include <string_view>

namespace fakecore {

// The digest of `bytes` in lower-case hex.
std::string sha256Hex(std::string_view bytes);

}  // namespace fakecore
