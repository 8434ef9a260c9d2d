/*
 * Passes log lines to one process-wide sink, chosen by a pointer that falls back to standard error
 * when null. A single mutex covers both the pointer and the write, so replacing a sink waits for a
 * line in progress. The recording sink has a second mutex because its readers do not hold the
 * first.
 */
#include "base/log.h"

#include <cstdio>

namespace base {
namespace {

std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}

StderrLogSink& stderrSink() {
    static StderrLogSink sink;
    return sink;
}

// Returns a reference so setLogSink can assign through it; use it only with sinkMutex held.
LogSink*& installedSink() {
    static LogSink* sink = nullptr;
    return sink;
}

}  // namespace

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
        case LogLevel::silent:
            return "silent";
    }
    return "info";
}

// The mutex stays locked during write and is not recursive, so a sink must not call log or
// setLogSink from there.
void log(LogLevel level, std::string_view text) {
    std::lock_guard lock(sinkMutex());
    LogSink* sink = installedSink();
    try {
        (sink != nullptr ? *sink : stderrSink()).write(level, text);
    } catch (...) {
        // Logging never fails its caller.
    }
}

LogSink* setLogSink(LogSink* sink) {
    std::lock_guard lock(sinkMutex());
    LogSink* previous = installedSink();
    installedSink() = sink;
    return previous;
}

void StderrLogSink::write(LogLevel, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// previous_ is declared last, so the mutex and the line list already exist when other threads can
// start writing here.
RecordingLogSink::RecordingLogSink() : previous_(setLogSink(this)) {}

// Recorders must end in reverse order of creation, or a destroyed sink could be installed again.
RecordingLogSink::~RecordingLogSink() {
    setLogSink(previous_);
}

void RecordingLogSink::write(LogLevel level, std::string_view text) {
    std::lock_guard lock(mutex_);
    lines_.push_back({level, std::string(text)});
}

std::vector<RecordingLogSink::Line> RecordingLogSink::lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> RecordingLogSink::texts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        out.push_back(l.text);
    }
    return out;
}

bool RecordingLogSink::contains(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    for (const auto& l : lines_) {
        if (l.text.find(fragment) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void RecordingLogSink::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace base
