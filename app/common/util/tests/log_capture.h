#pragma once
// Captures the app log lines of a test.

#include <string>
#include <vector>

#include "base/log.h"

namespace velquin {

class ScopedLogCapture {
public:
    std::vector<base::RecordingLogSink::Line> lines() const { return sink_.lines(); }
    // Warning texts without the "[APP] " prefix.
    std::vector<std::string> warnings() const {
        std::vector<std::string> out;
        for (const auto& line : sink_.lines()) {
            if (line.level != base::LogLevel::warning)
                continue;
            std::string text = line.text;
            if (text.rfind("[APP] ", 0) == 0)
                text.erase(0, 6);
            out.push_back(text);
        }
        return out;
    }

private:
    base::RecordingLogSink sink_;
};

}  // namespace velquin
