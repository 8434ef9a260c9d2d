/*
 * Resolves one C symbol from a shared library through dlopen and dlsym and turns either failure
 * into an exception. No handle is closed again, so a returned entry stays valid until the process
 * ends.
 */
#include "platform/lazy_module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "platform/executable_path.h"

namespace platform {

std::filesystem::path besideProgram(const char* file) {
    try {
        return executablePath().parent_path() / file;
    } catch (const std::exception&) {
        // A name without a slash makes dlopen search the system's library paths.
        return file;
    }
}

void* moduleEntry(const std::filesystem::path& module, const char* symbol) {
    // A module already open is found again, not loaded twice.
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        throw std::runtime_error(error ? error : "cannot open " + module.string());
    }
    void* entry = ::dlsym(handle, symbol);
    if (!entry)
        throw std::runtime_error(module.filename().string() + " has no entry " + symbol);
    return entry;
}

}  // namespace platform
