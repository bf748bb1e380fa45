// Where the files installed with the program (the manual) lie: the
// program's data directory (share/varnpas) as seen from the directory that
// holds the running program (bin/), so that a package under /usr, a tree
// installed with DESTDIR and a tree under /usr/local all find their own.
#pragma once

#include <filesystem>

namespace varn {

// The data directory for a program at program_path, e.g. /usr/bin/varnpas
// -> /usr/share/varnpas.
std::filesystem::path installed_data_directory(const std::filesystem::path& program_path);

// The data directory for the running program (found through
// /proc/self/exe); empty when the program's location cannot be read.
std::filesystem::path installed_data_directory();

}  // namespace varn
