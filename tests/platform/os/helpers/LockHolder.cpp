// Test helper: takes the single-instance lock in its own process and keeps it until stdin closes.
// The first argument names the lock's folder (none: the user's own lock folder).
// Prints "acquired" or "busy"; exit code 0 when it held the lock, 1 when busy, 2 on an error.

#include "platform/os/SingleInstance.h"

#include <QString>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    try {
        platform::os::SingleInstance instance(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        if (!instance.tryAcquire()) {
            std::cout << "busy" << std::endl;
            return 1;
        }
        std::cout << "acquired" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        return 0;
    } catch (const std::exception& e) {
        std::cout << "error: " << e.what() << std::endl;
        return 2;
    }
}
