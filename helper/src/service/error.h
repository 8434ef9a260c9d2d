// Error values of the helper service: a text, an optional system error number and the chain
// of causes that led to it ("create helper service" caused by the system's message).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velquin::helper {

class Failure : public std::exception {
public:
    explicit Failure(std::string message, std::optional<int> osError = std::nullopt)
        : message_(std::move(message)), osError_(osError) {}

    // An operating-system error: the system's message, " (os error N)".
    static Failure os(int code);

    // Wraps `cause` under a context text naming the failing step.
    static Failure context(std::string text, const Failure& cause);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    std::optional<int> osError() const { return osError_; }
    // Innermost last.
    const std::vector<std::string>& causes() const { return causes_; }

    // "Error: ..." with the "Caused by:" list, as the command-line program prints it.
    std::string report() const;

private:
    std::string message_;
    std::optional<int> osError_;
    std::vector<std::string> causes_;
};

// Runs `fn`; a Failure escaping it is rethrown under `text`.
template <typename Fn>
auto withContext(const char* text, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (const Failure& f) {
        throw Failure::context(text, f);
    }
}

}  // namespace velquin::helper
