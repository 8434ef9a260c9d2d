#include "app/database/db_log.h"

#include <iostream>
#include <mutex>

namespace velquin::db {
namespace {
std::mutex& sinkMutex() {
    static std::mutex m;
    return m;
}
WarningSink& sink() {
    static WarningSink s;
    return s;
}
}  // namespace

void logWarning(const std::string& text) {
    WarningSink s;
    {
        std::lock_guard lock(sinkMutex());
        s = sink();
    }
    if (s) {
        s(text);
    } else {
        std::cerr << "[APP] " << text << "\n";
    }
}

WarningSink setWarningSink(WarningSink next) {
    std::lock_guard lock(sinkMutex());
    WarningSink prev = std::move(sink());
    sink() = std::move(next);
    return prev;
}

}  // namespace velquin::db
