// The helper's /ping on a crowded TCP table, under Wine: every accepted connection reads the
// table to find its client's process, and Wine maps each row it hands out to a process by
// scanning the descriptors of every Wine process. The benchmark fills the table with 2,000 rows
// (of a machine that just made many short connections: TIME_WAIT, and some held open) and times
// /ping against the helper installed with the service manager. Everything talks to 127.0.0.1.
// Writes its figures as Google Benchmark's JSON to the file of --benchmark_out=FILE, for
// bench/budget_table.py.
#include <winsock2.h>

#include <windows.h>

#include <iphlpapi.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "helper/tests/win32/helper_win32_testing.h"

namespace {

using namespace velquin::helper::testing;

constexpr int kShortConnections = 2000;
constexpr int kHeldConnections = 10;
constexpr int kPings = 25;

SOCKET connectTo(u_short port) {
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        closesocket(s);
        return INVALID_SOCKET;
    }
    return s;
}

// Rows of the IPv4 table (every state), read without owners (cheap).
DWORD tableRows() {
    DWORD size = 0;
    GetExtendedTcpTable(nullptr, &size, FALSE, AF_INET, TCP_TABLE_BASIC_ALL, 0);
    std::vector<char> buffer(size + 64 * 1024);
    size = static_cast<DWORD>(buffer.size());
    if (GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET, TCP_TABLE_BASIC_ALL, 0) !=
        NO_ERROR) {
        return 0;
    }
    return reinterpret_cast<MIB_TCPTABLE*>(buffer.data())->dwNumEntries;
}

struct Crowd {
    SOCKET listener = INVALID_SOCKET;
    std::vector<SOCKET> held;

    // Short connections closed by the client first leave its end in TIME_WAIT.
    bool make() {
        listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener, SOMAXCONN) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return false;
        }
        u_short port = ntohs(address.sin_port);
        for (int i = 0; i < kShortConnections + kHeldConnections; ++i) {
            SOCKET client = connectTo(port);
            SOCKET server = accept(listener, nullptr, nullptr);
            if (client == INVALID_SOCKET || server == INVALID_SOCKET) {
                return false;
            }
            if (i < kShortConnections) {
                closesocket(client);
                closesocket(server);
            } else {
                held.push_back(client);
                held.push_back(server);
            }
        }
        return true;
    }
    ~Crowd() {
        for (SOCKET s : held) {
            closesocket(s);
        }
        closesocket(listener);
    }
};

double millisSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(now.QuadPart - start.QuadPart) * 1000.0 /
           static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a.rfind("--benchmark_out=", 0) == 0) {
            out = a.substr(16);
        }
    }
    InstalledHelper installed;
    if (run(installed.helper(), L"install --owner-pid " + std::to_wstring(GetCurrentProcessId())) !=
        0) {
        std::fprintf(stderr, "the helper does not install\n");
        return 1;
    }
    auto port = publishedPort();
    Crowd crowd;
    if (!port || !crowd.make()) {
        std::fprintf(stderr, "no helper port, or the crowd of connections cannot be made\n");
        return 1;
    }
    const DWORD rows = tableRows();
    const std::string ping = "/ping?coreSha256=" + sha256File(installed.core());
    std::vector<double> times;
    for (int i = 0; i < kPings; ++i) {
        LARGE_INTEGER start;
        QueryPerformanceCounter(&start);
        Reply reply = request(static_cast<int>(*port), "GET", ping);
        times.push_back(millisSince(start));
        if (reply.status != 200) {
            std::fprintf(stderr, "/ping answered %d\n", reply.status);
            return 1;
        }
    }
    run(installed.helper(), L"uninstall");
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double slowest = times.back();
    std::printf(
        "BM_HelperPingCrowdedTable  %lu rows  /ping median %.1f ms, slowest %.1f ms (%d "
        "pings)\n",
        rows, median, slowest, kPings);
    if (!out.empty()) {
        std::ofstream json(out);
        json << "{\"context\":{},\"benchmarks\":[{\"name\":\"BM_HelperPingCrowdedTable\","
                "\"run_name\":\"BM_HelperPingCrowdedTable\",\"run_type\":\"iteration\","
                "\"iterations\":"
             << kPings << ",\"real_time\":" << median << ",\"cpu_time\":" << median
             << ",\"time_unit\":\"ms\",\"table_rows\":" << rows << ",\"slowest_ms\":" << slowest
             << "}]}\n";
    }
    return rows >= kShortConnections ? 0 : 1;
}
