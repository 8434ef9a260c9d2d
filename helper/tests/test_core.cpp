// A stand-in proxy core for the helper's tests. It reports its arguments and inherited
// descriptors on standard error, then follows the steps in "core-behaviour" in its working
// folder (the helper's folder), one per line:
//   lines N | invalid | long N | closeerr | exit C | sleep (the default at the end)
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    int inherited = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) {
                ++inherited;
            }
        }
        closedir(d);
    }
    std::fprintf(stderr, "core started with %d argument(s): %s\n", argc - 1,
                 argc > 1 ? argv[1] : "");
    std::fprintf(stderr, "core inherited %d extra descriptor(s)\n", inherited);
    std::ifstream script("core-behaviour");
    std::string step;
    long value = 0;
    while (script >> step) {
        if (step == "lines" && script >> value) {
            for (long i = 1; i <= value; ++i) {
                std::fprintf(stderr, "line %ld\r\n", i);
            }
        } else if (step == "invalid") {
            std::fputs("before\n\xff\xfe bad\nafter\n", stderr);
        } else if (step == "long" && script >> value) {
            std::string line(static_cast<std::size_t>(value), 'x');
            std::fprintf(stderr, "%s\nshort\n", line.c_str());
        } else if (step == "closeerr") {
            std::fflush(stderr);
            close(2);
        } else if (step == "exit" && script >> value) {
            std::fflush(stderr);
            std::_Exit(static_cast<int>(value));
        }
    }
    std::fflush(stderr);
    for (;;) {
        pause();
    }
}
