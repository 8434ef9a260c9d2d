// The listener of a loopback port from the system's TCP table of listening sockets with their
// owning processes, and that process's image path.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>

#include <vector>

#include "platform/tcp_owner.h"
#include "platform/win32/utf16.h"

namespace platform {
namespace {

std::optional<DWORD> listenerPid(uint16_t port) {
    // Listening rows only: connected ones, however many, are never read.
    std::vector<char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    for (int attempt = 0; attempt < 3 && result == ERROR_INSUFFICIENT_BUFFER; ++attempt) {
        buffer.resize(size);
        result = GetExtendedTcpTable(buffer.empty() ? nullptr : buffer.data(), &size, FALSE,
                                     AF_INET, TCP_TABLE_OWNER_PID_LISTENER, 0);
    }
    if (result != NO_ERROR) {
        return std::nullopt;
    }
    const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW_OWNER_PID& row = table->table[i];
        const uint32_t address = ntohl(row.dwLocalAddr);
        if (ntohs(static_cast<u_short>(row.dwLocalPort)) == port &&
            (address == INADDR_LOOPBACK || address == INADDR_ANY)) {
            return row.dwOwningPid;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> loopbackListenerExecutable(uint16_t port) {
    const auto pid = listenerPid(port);
    if (!pid) {
        return std::nullopt;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, *pid);
    if (process == nullptr) {
        return std::nullopt;
    }
    std::wstring path(32768, L'\0');
    DWORD length = static_cast<DWORD>(path.size());
    const bool read = QueryFullProcessImageNameW(process, 0, path.data(), &length) != 0;
    CloseHandle(process);
    if (!read) {
        return std::nullopt;
    }
    path.resize(length);
    return win32::narrow(path);
}

}  // namespace platform
