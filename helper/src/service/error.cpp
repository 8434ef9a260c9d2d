#include "helper/src/service/error.h"

#include "helper/src/service/os.h"

namespace velquin::helper {

Failure Failure::os(int code) {
    return Failure(os::systemMessage(code) + " (os error " + std::to_string(code) + ")", code);
}

Failure Failure::context(std::string text, const Failure& cause) {
    Failure outer(std::move(text));
    outer.causes_.push_back(cause.message_);
    outer.causes_.insert(outer.causes_.end(), cause.causes_.begin(), cause.causes_.end());
    return outer;
}

std::string Failure::report() const {
    std::string out = "Error: " + message_ + "\n";
    if (!causes_.empty()) {
        out += "\nCaused by:\n";
        for (std::size_t i = 0; i < causes_.size(); ++i) {
            out += "    ";
            if (causes_.size() > 1) {
                out += std::to_string(i) + ": ";
            }
            out += causes_[i] + "\n";
        }
    }
    return out;
}

}  // namespace velquin::helper
