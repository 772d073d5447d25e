#pragma once
// Finding the program's own helper executables (orvik-icmp, orvik-run).
#include <string>

namespace Platform {

// The helper called name: the path in the environment variable envVariable
// when it is set (empty when that path is not executable), else the one
// beside the running program, else the one in the build tree (built; may be
// null). Empty when there is none.
std::string findHelperProgram(const char *name, const char *envVariable, const char *built);

// orvik-run, which runs a command so that its whole process tree ends with
// it (ORVIK_TREE_RUNNER overrides where it is); empty when there is none.
std::string treeRunnerPath();

} // namespace Platform
