#include <memory>
#include <sstream>
#include <vector>

#include "platform/elevation.h"
#include "platform/process.h"

namespace platform {

long runElevated(const std::string& path, const std::string& arguments, bool) {
    // No elevation here; the launched programs live as long as the app.
    static auto* launched = new std::vector<std::shared_ptr<ChildProcess>>();
    try {
        std::vector<std::string> args;
        std::istringstream words(arguments);
        for (std::string w; words >> w;)
            args.push_back(w);
        launched->push_back(startProcess(path, args));
        return 42;
    } catch (const std::exception&) {
        return 2;  // SE_ERR_FNF
    }
}

}  // namespace platform
