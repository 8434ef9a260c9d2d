#pragma once
// The app log as far as the records need it: one warning channel and the short error text.

#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/enum/enum.h"

namespace velquin {

class CommonPrint {
public:
    // Writes "[APP] " + text to the debug output; never throws.
    static void log(std::string_view text, LogLevel level = LogLevel::info);
};

// The short error text of log lines.
std::string compactError(const std::exception& error);
std::string compactError(std::exception_ptr error);

// Records the app log lines written while it lives (for tests and dev commands).
class ScopedLogCapture {
public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    const std::vector<std::pair<LogLevel, std::string>>& lines() const { return lines_; }
    // The texts (without the "[APP] " prefix) at warning level.
    std::vector<std::string> warnings() const;
    void clear() { lines_.clear(); }

private:
    friend class CommonPrint;
    std::vector<std::pair<LogLevel, std::string>> lines_;
    ScopedLogCapture* previous_;
};

}  // namespace velquin
