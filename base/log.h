#pragma once
// The logging sink. base::log hands each line to the installed LogSink (standard error
// by default). Safe from any thread; sinks are called under one lock, one line at a time.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// `silent` is a setting (the core logs nothing), never the level of a line.
enum class LogLevel { debug, info, warning, error, silent };

std::string_view toString(LogLevel level);

class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(LogLevel level, std::string_view text) = 0;
};

void log(LogLevel level, std::string_view text);

// Installs a sink (nullptr: the standard-error sink); returns the previous one.
LogSink* setLogSink(LogSink* sink);

// Writes each line as-is to standard error.
class StderrLogSink final : public LogSink {
public:
    void write(LogLevel level, std::string_view text) override;
};

// Records lines, for tests. Installs itself for its lifetime.
class RecordingLogSink final : public LogSink {
public:
    struct Line {
        LogLevel level;
        std::string text;
        bool operator==(const Line&) const = default;
    };

    RecordingLogSink();
    ~RecordingLogSink() override;
    RecordingLogSink(const RecordingLogSink&) = delete;
    RecordingLogSink& operator=(const RecordingLogSink&) = delete;

    void write(LogLevel level, std::string_view text) override;
    std::vector<Line> lines() const;
    std::vector<std::string> texts() const;
    // True when some line contains `fragment`.
    bool contains(std::string_view fragment) const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Line> lines_;
    LogSink* previous_;
};

}  // namespace base
