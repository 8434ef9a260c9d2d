#pragma once
// Secrets drawn from the operating system's secure random source.

#include <string>

namespace velquin {

// `length` characters drawn uniformly from a-z, A-Z and 0-9.
std::string generateRandomSecret(int length = 16);

}  // namespace velquin
