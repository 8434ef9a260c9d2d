#pragma once
// Raised when a profile file is age-encrypted and no secret key was given to decrypt it.

#include <stdexcept>

namespace velquin {

class AgeSecretKeyRequiredException : public std::runtime_error {
public:
    AgeSecretKeyRequiredException() : std::runtime_error("AgeSecretKeyRequiredException") {}
};

}  // namespace velquin
