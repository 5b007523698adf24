// kestrelmark-node: the script driver on the simulated backend, compiled to WebAssembly and run
// under Node (`node kestrelmark-node.js --script FILE ...`). Scripts, scenes and the cache folder
// are the host's files. It shows that the core behaves in wasm as it does natively: the same
// script prints the same lines.

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "backends/web/ScriptSession.h"

#ifndef KESTRELMARK_SCENES_DIR
#define KESTRELMARK_SCENES_DIR "scenes"
#endif

int main(int argc, char** argv) {
    web::ScriptOptions options;
    options.scenes = KESTRELMARK_SCENES_DIR;
    std::string error = web::parseScriptOptions(std::vector<std::string>(argv + 1, argv + argc), options);
    if (!error.empty()) {
        std::cerr << "kestrelmark-node: " << error << "\n";
        return 2;
    }
    std::ifstream file;
    if (!options.script.empty()) {
        file.open(options.script);
        if (!file) {
            std::cerr << "kestrelmark-node: cannot read the script " << options.script << "\n";
            return 2;
        }
    }
    int code = web::runScript(options, options.script.empty() ? std::cin : file, std::cout);
    std::cout.flush();
    return code;
}
