// kestrelmark-node: the headless program compiled to WebAssembly and run under Node
// (`node kestrelmark-node.js --script FILE ...`), with the native program's options and
// wiring; scripts, scenes and the cache folder are the host's files. Nothing is drawn.

#include <iostream>

#include "programs/AppOptions.h"
#include "programs/headless/BareBackend.h"

int main(int argc, char** argv) {
    int code = programs::runWithOptions(argc, argv, [](const programs::AppOptions& options) {
        programs::BareBackend backend;
        return programs::runHeadless(options, backend, std::cin, std::cout, std::cerr);
    });
    std::cout.flush();
    return code;
}
