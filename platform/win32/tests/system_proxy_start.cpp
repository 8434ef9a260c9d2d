// A run of the app that sets the system proxy and is then ended without stopping (the test
// terminates it): records the setting in the file of its first argument, starts the proxy at
// the port of its second, then waits to be ended. Exit code 1 when the start fails.
#include <windows.h>

#include <string>

#include "platform/system_proxy.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        return 2;
    }
    platform::setSystemProxyRecordFile(argv[1]);
    if (!platform::startSystemProxy(std::stoi(argv[2]), {"<local>"})) {
        return 1;
    }
    Sleep(INFINITE);
    return 0;
}
