// kelvara-levels: writes docs/levels.md from the level files, or checks that it is current.
#include "tools/levels/LevelsTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Levels::LevelsTool::Run(arguments, std::cout, std::cerr);
}
