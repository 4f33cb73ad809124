// kelvara-records: inspect, export, check and import the record files of a data directory.
#include "engine/services/Device.h"
#include "tools/records/RecordsTool.h"

#include <iostream>

int main(int argc, char** argv)
{
    // The same default data directory as the application's.
    Engine::Device::SetProductName("kelvara");
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Records::RecordsTool::Run(arguments, std::cout, std::cerr);
}
