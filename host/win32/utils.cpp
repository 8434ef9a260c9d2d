/*
 * Gives the program its command line as UTF-8 strings and, on request, a console.
 * GetCommandLineArguments splits the wide command line and passes each part through Utf8FromUtf16,
 * so that function's rules decide what callers see.
 */
#include "host/win32/utils.h"

#include <windows.h>

#include <shellapi.h>

#include <io.h>
#include <cstdio>
#include <iostream>

#include "host/win32/engine_embedding.h"

namespace velquin {

void CreateAndAttachConsole() {
    // AllocConsole fails when the process already has a console; the streams are then left as they
    // are.
    if (!::AllocConsole()) {
        return;
    }
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) {
        _dup2(_fileno(stdout), 1);
    }
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) {
        _dup2(_fileno(stdout), 2);
    }
    std::ios::sync_with_stdio();
    embedding::resyncOutputStreams();
}

std::vector<std::string> GetCommandLineArguments() {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argv == nullptr) {
        return {};
    }
    std::vector<std::string> arguments;
    // The first element is the program path.
    for (int i = 1; i < argc; ++i) {
        // An argument that cannot be converted stays in the list as an empty string, so later ones
        // keep their order.
        arguments.push_back(Utf8FromUtf16(argv[i]));
    }
    ::LocalFree(argv);
    return arguments;
}

std::string Utf8FromUtf16(const wchar_t* utf16) {
    if (utf16 == nullptr) {
        return {};
    }
    int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0,
                                       nullptr, nullptr);
    // The length counts the terminating null.
    if (length <= 1) {
        return {};
    }
    // The second call writes the null too, into the string's own terminator slot: "é" gives length
    // 3 and a string of 2 bytes.
    std::string utf8(static_cast<size_t>(length - 1), '\0');
    int converted = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, utf8.data(),
                                          length, nullptr, nullptr);
    if (converted == 0) {
        return {};
    }
    return utf8;
}

}  // namespace velquin
