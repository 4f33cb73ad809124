// kelvara-records: inspect, export, check and import the record files of a data directory.
#include "tools/records/RecordsTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Records::RecordsTool::Run(arguments, std::cout, std::cerr);
}
