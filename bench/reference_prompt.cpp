// The reference of the whole-process benchmarks: the least a C++ program
// does to ask the game's first question and read the answers. Built by
// bench/startup_bench.sh with the same compiler, not part of the game.

#include <iostream>
#include <string>

int main()
{
    std::cout << "Do you have a VGA monitor? " << std::flush;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << "? " << std::flush;
    }
    return 0;
}
