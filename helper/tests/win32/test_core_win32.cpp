// A stand-in proxy core for the helper's Windows tests: it reports its argument on standard
// error and then waits until it is ended (the helper's job object ends it).
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "core started with %d argument(s): %s\n", argc - 1,
                 argc > 1 ? argv[1] : "");
    std::fflush(stderr);
    Sleep(INFINITE);
    return 0;
}
