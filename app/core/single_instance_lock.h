#pragma once
// Claims the app's home folder for one app process, so that two processes never share the
// database, the preferences file and the core. The lock ends with the process.

#include <functional>
#include <memory>
#include <string>

#include "base/task.h"
#include "platform/file_lock.h"

namespace velquin {

class SingleInstanceLock {
public:
    static SingleInstanceLock& instance();

    // The lock file's path; by default "Brantel.lock" in the home folder.
    std::function<base::Task<std::string>()> resolvePath;

    // True when this process now holds the home folder; a refusal is logged, never thrown.
    base::Task<bool> acquire();

private:
    SingleInstanceLock();
    std::unique_ptr<platform::FileLock> lock_;  // never released: it ends with the process
};

}  // namespace velquin
