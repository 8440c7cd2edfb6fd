// tilmak-unpack: lists, verifies and exports a package built by tilmak.
#include <iostream>
#include <string>
#include <vector>

#include "unpack/tool.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return tilmak::unpack::UnpackMain(args, std::cout, std::cerr);
}
