// A stand-in proxy core for the Windows tests, never shipped: started with the pipe name as its
// only argument, it reports its start on standard error, connects to the app's pipe within 10 s
// (message mode: one JSON object per pipe message), says hello with a "message" event and then
// answers every call with what it saw ({"method", "arguments", "pid", "stdin"}, and
// "variable": the value of the environment variable that the arguments' "variable" names).
// "core.crash" makes it exit with code 3 without an answer; "core.gc" starts a copy of itself
// that only sleeps and answers its pid as "child" (what a core starts must end with it). It
// exits with 0 when the pipe closes.
#include <windows.h>

#include <shellapi.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <string>

namespace {

std::string narrow(const wchar_t* text) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

HANDLE connectTo(const wchar_t* name) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 10000) {
        HANDLE pipe =
            CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            DWORD mode = PIPE_READMODE_MESSAGE;
            SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
            return pipe;
        }
        if (GetLastError() == ERROR_PIPE_BUSY) {
            WaitNamedPipeW(name, 1000);
        } else {
            Sleep(20);
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool readMessage(HANDLE pipe, std::string& message) {
    message.clear();
    char buffer[16384];
    for (;;) {
        DWORD n = 0;
        const bool whole = ReadFile(pipe, buffer, sizeof buffer, &n, nullptr) != 0;
        if (!whole && GetLastError() != ERROR_MORE_DATA) {
            return false;
        }
        message.append(buffer, n);
        if (whole) {
            return true;
        }
    }
}

bool writeMessage(HANDLE pipe, const nlohmann::json& value) {
    const std::string text = value.dump();
    DWORD written = 0;
    return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
           written == text.size();
}

}  // namespace

// A copy of this program that sleeps until it is ended; its pid, or 0.
DWORD startSleeper() {
    wchar_t exe[MAX_PATH]{};
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(exe) + L"\" --sleep";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;  // none of ours: only the job may end it
    PROCESS_INFORMATION info{};
    if (!CreateProcessW(exe, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &info)) {
        return 0;
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return info.dwProcessId;
}

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argc == 2 && std::wstring(argv[1]) == L"--sleep") {
        Sleep(INFINITE);
    }
    const std::string address = argc > 1 ? narrow(argv[1]) : std::string();
    std::fprintf(stderr, "stand-in core started with %d argument(s): %s\n", argc - 1,
                 address.c_str());
    std::fflush(stderr);
    if (argc != 2) {
        return 2;
    }
    HANDLE pipe = connectTo(argv[1]);
    if (pipe == INVALID_HANDLE_VALUE) {
        return 4;
    }
    const DWORD pid = GetCurrentProcessId();
    writeMessage(pipe,
                 {{"method", "message"},
                  {"arguments",
                   {{"type", "log"},
                    {"data", {{"LogLevel", "info"}, {"Payload", "stand-in core connected"}}}}}});
    const bool stdinIsPipe = GetFileType(GetStdHandle(STD_INPUT_HANDLE)) == FILE_TYPE_PIPE;
    std::string message;
    while (readMessage(pipe, message)) {
        const auto call = nlohmann::json::parse(message, nullptr, false);
        if (!call.is_object()) {
            continue;
        }
        const std::string method = call.value("method", "");
        if (method == "core.crash") {
            ExitProcess(3);
        }
        if (method == "core.gc") {
            writeMessage(pipe, {{"id", call.value("id", nlohmann::json())},
                                {"result", {{"child", startSleeper()}}}});
            continue;
        }
        nlohmann::json result = {{"method", method},
                                 {"arguments", call.value("arguments", nlohmann::json())},
                                 {"pid", pid},
                                 {"stdin", stdinIsPipe}};
        const auto& arguments = call.value("arguments", nlohmann::json());
        if (arguments.is_object() && arguments.contains("variable")) {
            const std::string name = arguments["variable"].get<std::string>();
            char value[1024];
            const DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
            result["variable"] = n > 0 && n < sizeof value ? nlohmann::json(std::string(value, n))
                                                           : nlohmann::json();
        }
        if (!writeMessage(pipe, {{"id", call.value("id", nlohmann::json())}, {"result", result}})) {
            break;
        }
    }
    CloseHandle(pipe);
    return 0;
}
