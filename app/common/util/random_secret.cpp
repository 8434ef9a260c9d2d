/*
 * Builds a random alphanumeric text one secure byte at a time, throwing when the generator fails.
 */
#include "app/common/util/random_secret.h"

#include <stdexcept>

#include <openssl/rand.h>

namespace velquin {

std::string generateRandomSecret(int length) {
    static constexpr char kAlphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string out;
    // Rejected bytes add nothing, so the loop runs on length, not on draws; zero or less yields
    // "".
    while (static_cast<int>(out.size()) < length) {
        unsigned char byte;
        if (RAND_bytes(&byte, 1) != 1)
            throw std::runtime_error("secure random unavailable");
        // 248 = 4 * 62: rejecting the rest keeps every character equally likely.
        if (byte < 248)
            out += kAlphabet[byte % 62];
    }
    return out;
}

}  // namespace velquin
