/*
 * Implements IcmpEcho over three transports: a datagram or raw ICMP socket, with one socket per
 * address family, or an orvik-icmp helper process spoken to line by line through
 * IcmpHelperProtocol. IcmpHelperProcess spawns the helper with one end of a socket pair as its
 * standard input and output, waits for its ready line, then runs one request-and-answer exchange
 * at a time under a deadline; any failure marks it unhealthy for good. Helpers outlive their
 * handles: the IcmpEcho destructor puts a healthy helper into a process-wide pool of at most four,
 * guarded by a mutex, and open() takes from that pool before spawning a new one. sendEcho replaces
 * a helper that has gone away once before it reports a general failure.
 */
#include "platform/IcmpEcho.h"
#include "platform/HelperPrograms.h"
#include "platform/IcmpHelperProtocol.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Platform {

using Clock = std::chrono::steady_clock;
namespace Protocol = IcmpHelperProtocol;

// A running orvik-icmp, talked to over one end of a socket pair that is the
// helper's standard input and output.
class IcmpHelperProcess {
public:
    static std::unique_ptr<IcmpHelperProcess> start(const std::string &path);
    ~IcmpHelperProcess();

    bool healthy() const { return m_healthy; }
    // The helper went away (end of its output, broken connection), as
    // opposed to answering wrongly or too late.
    bool gone() const { return m_gone; }
    // One exchange; false when the helper failed (it is then unusable).
    bool exchange(const IcmpRequest &request, IcmpResult *result);

private:
    IcmpHelperProcess(pid_t pid, int fd) : m_pid(pid), m_fd(fd) {}
    bool writeAll(const std::string &text, Clock::time_point deadline);
    bool readLine(std::string *line, Clock::time_point deadline);
    bool fail();

    pid_t m_pid;
    int m_fd;
    // Cleared by the first failure and never set again; sendEcho and returnIdleHelper check it
    // before they reuse the process.
    bool m_healthy = true;
    bool m_gone = false;
    // Bytes received but not yet returned as a line; they carry over from one readLine call to the
    // next.
    std::string m_pending;
};

namespace {

// Helpers that finished their handle's work and wait for the next one, so
// that a ping does not start a process each time.
constexpr size_t MaxIdleHelpers = 4;
// Handles on different threads share the one pool, so every access to idleHelpers() takes this
// lock.
std::mutex idleMutex;
std::vector<std::unique_ptr<IcmpHelperProcess>> &idleHelpers()
{
    static std::vector<std::unique_ptr<IcmpHelperProcess>> helpers;
    return helpers;
}

std::unique_ptr<IcmpHelperProcess> takeIdleHelper()
{
    std::lock_guard<std::mutex> lock(idleMutex);
    auto &idle = idleHelpers();
    if (idle.empty())
        return nullptr;
    auto helper = std::move(idle.back());
    idle.pop_back();
    return helper;
}

// Null or unhealthy helpers are dropped, and so is any helper beyond MaxIdleHelpers; dropping one
// runs its destructor, which closes the socket and reaps the process.
void returnIdleHelper(std::unique_ptr<IcmpHelperProcess> helper)
{
    if (!helper || !helper->healthy())
        return;
    std::lock_guard<std::mutex> lock(idleMutex);
    if (idleHelpers().size() < MaxIdleHelpers)
        idleHelpers().push_back(std::move(helper));
}

} // namespace

// Returns null when the path is not executable, when the socket pair or the spawn fails, or when
// the helper does not send exactly the ready line within 5 s; in that last case the returned-away
// object is destroyed, which ends and reaps the child.
std::unique_ptr<IcmpHelperProcess> IcmpHelperProcess::start(const std::string &path)
{
    if (path.empty() || access(path.c_str(), X_OK) != 0)
        return nullptr;
    int fds[2];
    // With SOCK_CLOEXEC the program's end fds[0] is not inherited by this or any other child; the
    // dup2 copies onto standard input and output do not keep the flag, so the helper still gets
    // its end.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return nullptr;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    // The child starts with no signals blocked and SIGPIPE and SIGTERM at their default actions,
    // whatever this process blocks or ignores, so the helper can be ended by those signals as
    // usual.
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char name[] = "orvik-icmp";
    char *argv[] = {name, nullptr};
    char *envp[] = {nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        return nullptr;
    }
    std::unique_ptr<IcmpHelperProcess> helper(new IcmpHelperProcess(pid, fds[0]));
    std::string line;
    // Protocol::Ready includes its newline and readLine returns the line with it, so this is an
    // exact match; UNAVAILABLE or any other answer gives null.
    if (!helper->readLine(&line, Clock::now() + std::chrono::seconds(5)) || line != Protocol::Ready)
        return nullptr;
    return helper;
}

IcmpHelperProcess::~IcmpHelperProcess()
{
    // End of input ends the helper; one that does not go is killed.
    ::close(m_fd);
    // Closing the socket gives the helper end of input; this polls 50 times 2 ms, about 100 ms,
    // for it to exit, and stops early when waitpid reports an error other than EINTR.
    for (int i = 0; i < 50; ++i) {
        const pid_t done = waitpid(m_pid, nullptr, WNOHANG);
        if (done == m_pid || (done < 0 && errno != EINTR))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(m_pid, SIGKILL);
    // The blocking wait after SIGKILL is retried on EINTR, so the child does not stay a zombie.
    while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

bool IcmpHelperProcess::fail()
{
    m_healthy = false;
    return false;
}

bool IcmpHelperProcess::writeAll(const std::string &text, Clock::time_point deadline)
{
    size_t done = 0;
    while (done < text.size()) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE in this process, and MSG_DONTWAIT
        // lets the deadline below bound the wait instead of send blocking.
        const ssize_t n = send(m_fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        // Only a real send error counts as the helper going away; EAGAIN, EINTR and a zero-byte
        // send fall through to waiting for writability.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            m_gone = true;
            return fail();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return fail();
        pollfd pfd{m_fd, POLLOUT, 0};
        poll(&pfd, 1, int(left));
    }
    return true;
}

bool IcmpHelperProcess::readLine(std::string *line, Clock::time_point deadline)
{
    for (;;) {
        // The returned line keeps its trailing newline, which Protocol::parseResult requires.
        const size_t end = m_pending.find('\n');
        if (end != std::string::npos) {
            *line = m_pending.substr(0, end + 1);
            m_pending.erase(0, end + 1);
            return true;
        }
        if (m_pending.size() > 256) // no answer of the helper is that long
            return fail();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return fail();
        pollfd pfd{m_fd, POLLIN, 0};
        // An interrupted poll goes on to recv, which then reports EAGAIN or EINTR and loops back
        // with the time still left.
        if (poll(&pfd, 1, int(left)) < 0 && errno != EINTR)
            return fail();
        char buffer[256];
        const ssize_t n = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // A zero return is end of file, meaning the helper closed its end; it and any other recv
        // error mark the helper gone, so sendEcho may start a new one.
        if (n <= 0) {
            m_gone = true;
            return fail();
        }
        m_pending.append(buffer, size_t(n));
    }
}

bool IcmpHelperProcess::exchange(const IcmpRequest &request, IcmpResult *result)
{
    if (!m_healthy)
        return false;
    // The deadline allows the clamped time-out plus 5 s for the helper's request spacing and its
    // own work; with a 1000 ms time-out (within IcmpMaxTimeout) the exchange may take up to 6 s.
    const auto timeout = std::chrono::milliseconds(std::min(request.timeoutMs, IcmpMaxTimeout));
    const auto deadline = Clock::now() + timeout + std::chrono::seconds(5);
    std::string line;
    if (!writeAll(Protocol::formatEcho(request), deadline) || !readLine(&line, deadline))
        return false;
    // A malformed answer or one of the other family makes the helper unhealthy but not gone, so
    // sendEcho does not retry with a new process.
    if (!Protocol::parseResult(line, result) || result->ipv6 != request.ipv6)
        return fail();
    return true;
}

const char *icmpMethodName(IcmpMethod method)
{
    switch (method) {
    case IcmpMethod::Datagram:
        return "datagram";
    case IcmpMethod::Raw:
        return "raw";
    case IcmpMethod::Helper:
        return "helper";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

std::string IcmpEcho::helperPath()
{
#ifdef ORVIK_ICMP_HELPER_BUILT
    return findHelperProgram("orvik-icmp", "ORVIK_ICMP_HELPER", ORVIK_ICMP_HELPER_BUILT);
#else
    return findHelperProgram("orvik-icmp", "ORVIK_ICMP_HELPER", nullptr);
#endif
}

IcmpEcho::IcmpEcho(IcmpMethod method) : m_method(method) {}

// The sockets close in their own destructors; only the helper is kept for reuse.
IcmpEcho::~IcmpEcho() { returnIdleHelper(std::move(m_helper)); }

std::unique_ptr<IcmpEcho> IcmpEcho::open()
{
    // Tried in the order datagram, raw, helper; the first that opens wins.
    for (IcmpMethod method : {IcmpMethod::Datagram, IcmpMethod::Raw, IcmpMethod::Helper}) {
        if (auto echo = open(method))
            return echo;
    }
    return nullptr;
}

std::unique_ptr<IcmpEcho> IcmpEcho::open(IcmpMethod method)
{
    std::unique_ptr<IcmpEcho> echo(new IcmpEcho(method));
    switch (method) {
    case IcmpMethod::Datagram:
        echo->m_socket = IcmpSocket::open(IcmpSocket::Datagram);
        // When the socket did not open, the handle is returned as null and destroyed here.
        return echo->m_socket ? std::move(echo) : nullptr;
    case IcmpMethod::Raw:
        echo->m_socket = IcmpSocket::open(IcmpSocket::Raw);
        return echo->m_socket ? std::move(echo) : nullptr;
    case IcmpMethod::Helper:
        // A pooled helper may have exited while idle; sendEcho notices at the first exchange and
        // replaces it.
        echo->m_helper = takeIdleHelper();
        if (!echo->m_helper)
            echo->m_helper = IcmpHelperProcess::start(helperPath());
        return echo->m_helper ? std::move(echo) : nullptr;
    }
    return nullptr;
}

IcmpResult IcmpEcho::sendEcho(const IcmpRequest &request)
{
    IcmpResult result;
    result.ipv6 = request.ipv6;
    // The MaxData limit applies only to the helper, whose protocol caps the data; sockets take
    // whatever icmpRequestIsValid allows.
    if (!icmpRequestIsValid(request) || (m_method == IcmpMethod::Helper && request.size > Protocol::MaxData)) {
        result.status = IpBadReq;
        return result;
    }
    if (m_socket && !request.ipv6)
        return m_socket->exchange(request);
    // IPv6 on a socket method uses a second socket of the same kind, opened at the first IPv6
    // request; if that fails, m_socket6 stays null and the next IPv6 request tries again.
    if (m_socket) {
        if (!m_socket6) {
            int error = 0;
            m_socket6 = IcmpSocket::open(m_socket->kind(), IcmpSocket::IPv6, &error);
            if (!m_socket6) {
                result.status = icmpLocalErrorStatus(error);
                return result;
            }
        }
        return m_socket6->exchange(request);
    }

    // A helper that went away (e.g. while it was idle) is replaced once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!m_helper || !m_helper->healthy())
            m_helper = IcmpHelperProcess::start(helperPath());
        if (!m_helper)
            break;
        if (m_helper->exchange(request, &result))
            return result;
        // A late or wrong answer ends the loop at once; only a helper that went away is replaced,
        // and only once: attempt 0 finds it gone, attempt 1 starts a new process.
        if (!m_helper->gone())
            break;
    }
    // Clears any answer parseResult may already have written, such as one of the wrong family,
    // before reporting the failure.
    result = IcmpResult();
    result.ipv6 = request.ipv6;
    result.status = IpGeneralFailure;
    return result;
}

} // namespace Platform
