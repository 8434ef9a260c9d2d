#include "app/common/print.h"

#include <iostream>

namespace velquin {

namespace {
thread_local ScopedLogCapture* currentCapture = nullptr;
}

void CommonPrint::log(std::string_view text, LogLevel level) {
    try {
        if (currentCapture) {
            currentCapture->lines_.emplace_back(level, std::string(text));
            return;
        }
        std::clog << "[APP] " << text << '\n';
    } catch (...) {
    }
}

std::string compactError(const std::exception& error) {
    return error.what();
}

std::string compactError(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return compactError(e);
    } catch (...) {
        return "unknown error";
    }
    return "null";
}

ScopedLogCapture::ScopedLogCapture() : previous_(currentCapture) {
    currentCapture = this;
}
ScopedLogCapture::~ScopedLogCapture() {
    currentCapture = previous_;
}

std::vector<std::string> ScopedLogCapture::warnings() const {
    std::vector<std::string> out;
    for (const auto& [level, text] : lines_)
        if (level == LogLevel::warning)
            out.push_back(text);
    return out;
}

}  // namespace velquin
