#include "helper/src/service/windows.h"

int main(int argc, char** argv) {
    return velquin::helper::helperMain(argc, argv);
}
