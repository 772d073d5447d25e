/*
 * Locates helper executables: a set environment variable decides alone, otherwise the directory of
 * the running program, read from /proc/self/exe, then an optional build-tree path. Every candidate
 * must pass an execute-permission check.
 */
#include "platform/HelperPrograms.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace Platform {

namespace {

bool isExecutable(const std::string &path) { return !path.empty() && access(path.c_str(), X_OK) == 0; }

std::string ownDirectory()
{
    std::vector<char> buffer(4096);
    // readlink does not terminate its text, so the string is built from the returned length n.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buffer.data(), size_t(n));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::string findHelperProgram(const char *name, const char *envVariable, const char *built)
{
    // A set, non-empty variable ends the search even when its path is not executable, so a wrong
    // override gives an empty result rather than another copy.
    if (const char *fromEnv = std::getenv(envVariable); fromEnv && *fromEnv)
        return isExecutable(fromEnv) ? std::string(fromEnv) : std::string();
    const std::string beside = ownDirectory() + '/' + name;
    if (isExecutable(beside))
        return beside;
    if (built && isExecutable(built))
        return built;
    return {};
}

std::string treeRunnerPath()
{
#ifdef ORVIK_TREE_RUNNER_BUILT
    return findHelperProgram("orvik-run", "ORVIK_TREE_RUNNER", ORVIK_TREE_RUNNER_BUILT);
#else
    return findHelperProgram("orvik-run", "ORVIK_TREE_RUNNER", nullptr);
#endif
}

} // namespace Platform
