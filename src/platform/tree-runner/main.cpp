// orvik-run: runs one command so that its whole process tree ends with it.
// Usage: orvik-run PROGRAM [ARGUMENT...]
//
// It makes itself a child subreaper (prctl PR_SET_CHILD_SUBREAPER), so every
// process the command leaves behind, also one that moved to a session of its
// own, becomes its child when its parent ends. When the command ends, or
// orvik-run gets SIGTERM, SIGINT or SIGHUP, what is left of the tree gets
// SIGTERM, then SIGKILL after a short grace, and orvik-run exits with the
// command's status (128 + signal when a signal ended it, 127 when it could
// not be started). Standard input, output and error are the command's. No Qt.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr auto Grace = std::chrono::milliseconds(200);

// The processes whose parent is this one, from /proc.
std::vector<pid_t> children()
{
    std::vector<pid_t> found;
    const pid_t self = getpid();
    DIR *proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        FILE *f = std::fopen(path.c_str(), "re");
        if (!f)
            continue;
        char line[1024];
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = '\0';
        // "pid (name) state ppid ...": the name may hold anything, so read after its last ')'.
        const char *close = std::strrchr(line, ')');
        char state = 0;
        int ppid = 0;
        if (close && std::sscanf(close + 1, " %c %d", &state, &ppid) == 2 && ppid == self && state != 'Z')
            found.push_back(pid_t(pid));
    }
    closedir(proc);
    return found;
}

void reap(pid_t command, int *commandStatus, bool *commandEnded)
{
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == command) {
            *commandStatus = status;
            *commandEnded = true;
        }
    }
}

// Ends what is left of the tree: SIGTERM to every child, then SIGKILL, round
// after round, as the children of ended processes come to this one. Bounded.
void endTree(pid_t command, int *commandStatus, bool *commandEnded)
{
    for (pid_t pid : children())
        kill(pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + Grace;
    while (std::chrono::steady_clock::now() < deadline && !children().empty()) {
        reap(command, commandStatus, commandEnded);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (int round = 0; round < 1000; ++round) {
        reap(command, commandStatus, commandEnded);
        const std::vector<pid_t> left = children();
        if (left.empty())
            break;
        for (pid_t pid : left)
            kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    reap(command, commandStatus, commandEnded);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvik-run PROGRAM [ARGUMENT...]\n");
        return 127;
    }
    // Without the subreaper right the tree cannot be followed: say so, and run anyway.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0)
        std::fprintf(stderr, "orvik-run: cannot follow the command's processes: %s\n", std::strerror(errno));

    sigset_t handled, previous;
    sigemptyset(&handled);
    for (int s : {SIGCHLD, SIGTERM, SIGINT, SIGHUP})
        sigaddset(&handled, s);
    sigprocmask(SIG_BLOCK, &handled, &previous);

    const pid_t command = fork();
    if (command < 0) {
        std::fprintf(stderr, "orvik-run: cannot start %s: %s\n", argv[1], std::strerror(errno));
        return 127;
    }
    if (command == 0) {
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        execvp(argv[1], argv + 1);
        std::fprintf(stderr, "orvik-run: cannot start %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }

    int status = 0;
    bool ended = false;
    for (;;) {
        siginfo_t info;
        const int s = sigwaitinfo(&handled, &info);
        if (s < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (s == SIGCHLD) {
            reap(command, &status, &ended);
            if (ended)
                break;
        } else {
            break; // asked to end: the command with the rest of the tree
        }
    }
    endTree(command, &status, &ended);
    if (!ended)
        return 128 + SIGKILL;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
