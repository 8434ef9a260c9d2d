// Which program listens on a loopback port, from the system's table of listening sockets.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/executable_path.h"
#include "platform/tcp_owner.h"

namespace platform {
namespace {

TEST(TcpOwnerWin32Test, AListenerOnLoopbackIsThisProgram) {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    int size = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
    const auto port = ntohs(address.sin_port);
    EXPECT_EQ(loopbackListenerExecutable(port), std::nullopt) << "bound, not listening yet";

    ASSERT_EQ(listen(s, 1), 0);
    // Wine names a socket's owner only once the process holds the socket's descriptor itself,
    // which this asks for; Windows always names it.
    u_long waiting = 0;
    ioctlsocket(s, FIONREAD, &waiting);
    const auto owner = loopbackListenerExecutable(port);
    ASSERT_TRUE(owner);
    EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::u8path(*owner), executablePath()))
        << *owner;

    closesocket(s);
    EXPECT_EQ(loopbackListenerExecutable(port), std::nullopt);
    WSACleanup();
}

}  // namespace
}  // namespace platform
