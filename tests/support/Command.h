#pragma once

// A shell command as a test runs one: what it printed on standard output and how it ended.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace testing_support {

struct CommandOutput {
    int code = -1;  // the exit code; -1 when the command could not start or was killed
    std::string out;
};

// Runs `command` with /bin/sh; its standard error goes where the command line sends it.
inline CommandOutput runCommand(const std::string& command) {
    CommandOutput o;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return o;
    std::array<char, 4096> buffer{};
    while (std::size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) o.out.append(buffer.data(), n);
    int status = pclose(pipe);
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

}  // namespace testing_support
