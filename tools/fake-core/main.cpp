// fake-core PIPE_NAME — the stand-in proxy core. See README.md for its test switches.
#include <boost/asio.hpp>
#include <iostream>

#include "platform/posix/pipe_path.h"
#include "tools/fake-core/fake_core.h"

// An exception out of run() becomes exit code 1; otherwise the code run() returns is passed on.
// io.stop() in the completion handler is what lets io.run() return while other coroutines still
// have work pending, such as an open accept.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fake-core PIPE_NAME\n";
        return 64;
    }
    auto path = platform::posix::pipeSocketPath(argv[1]);
    if (!path) {
        std::cerr << "fake-core: not a pipe name: " << argv[1] << "\n";
        return 64;
    }
    boost::asio::io_context io;
    fakecore::FakeCore core(io, *path, fakecore::Switches::fromEnvironment());
    int code = 0;
    boost::asio::co_spawn(io, core.run(), [&](std::exception_ptr e, int rc) {
        code = e ? 1 : rc;
        io.stop();
    });
    io.run();
    return code;
}
