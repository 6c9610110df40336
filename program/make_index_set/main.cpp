#include <string>
#include <vector>

#include "host/host.h"
#include "program/make_index_set/make_index_set.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments = host::arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    return program::make_index_set::run_make_index_set(static_cast<int>(arguments.size()),
                                                       pointers.data());
}
