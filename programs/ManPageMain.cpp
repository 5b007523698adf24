// kestrelmark-manpage DATE FILE: writes kestrelmark(1) in troff to FILE, from the command line's
// option table, for the release of DATE (YYYY-MM-DD). The build runs it to make the installed
// manual page; it is not installed itself.

#include <fstream>
#include <iostream>

#include "programs/AppOptions.h"

int main(int argc, char** argv) {
    if (argc != 3 || !programs::parseDate(argv[1])) {
        std::cerr << "usage: kestrelmark-manpage YYYY-MM-DD FILE\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << programs::manPage(argv[1]);
    out.close();
    if (!out) {
        std::cerr << "kestrelmark-manpage: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
