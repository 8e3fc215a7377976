// Preloaded into pcscd by the PC/SC test peer where no network namespace can be made: the
// vpcd reader driver listens on every address, and this turns that into loopback alone.
#include <arpa/inet.h>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

extern "C" int bind(int fd, const sockaddr* address, socklen_t length)
{
    using BindFn = int (*)(int, const sockaddr*, socklen_t);
    static const auto realBind = reinterpret_cast<BindFn>(dlsym(RTLD_NEXT, "bind"));
    if (address && address->sa_family == AF_INET && length >= sizeof(sockaddr_in)) {
        sockaddr_in ipv4;
        std::memcpy(&ipv4, address, sizeof ipv4);
        if (ipv4.sin_addr.s_addr == htonl(INADDR_ANY)) {
            ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            return realBind(fd, reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4);
        }
    }
    return realBind(fd, address, length);
}
