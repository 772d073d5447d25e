// orvik-nfdelay: the lab's delayed link. Holds every packet of one NFQUEUE
// queue for a fixed time, then lets it go, in arrival order.
// Usage: orvik-nfdelay QUEUE DELAY_MS   (ends on SIGTERM or SIGINT)
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <poll.h>
#include <sys/socket.h>

#include <libnetfilter_queue/libnetfilter_queue.h>
#include <linux/netfilter.h>

namespace {

using Clock = std::chrono::steady_clock;

// One packet being held: the id that its verdict must name, and the steady-clock moment it may go.
struct Held {
    uint32_t id;
    Clock::time_point due;
};

// Packets in arrival order. Every due time is the arrival time plus the same delay on a clock that
// never goes back, so due times never decrease and the front is always the next one to release.
std::deque<Held> held;
Clock::duration delay;
volatile std::sig_atomic_t stopping = 0;

// Called from nfq_handle_packet for each queued packet. It gives no verdict, so the kernel keeps
// the packet until the main loop accepts it. The id arrives in network byte order.
int onPacket(nfq_q_handle *, nfgenmsg *, nfq_data *data, void *)
{
    if (const nfqnl_msg_packet_hdr *header = nfq_get_msg_packet_hdr(data))
        held.push_back({ntohl(header->packet_id), Clock::now() + delay});
    return 0;
}

void onSignal(int) { stopping = 1; }

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s QUEUE DELAY_MS\n", argv[0]);
        return 2;
    }
    const int queue = std::atoi(argv[1]);
    const int delayMs = std::atoi(argv[2]);
    if (queue < 0 || queue > 65535 || delayMs < 0 || delayMs > 10000) {
        std::fprintf(stderr, "%s: queue 0-65535, delay 0-10000 ms\n", argv[0]);
        return 2;
    }
    delay = std::chrono::milliseconds(delayMs);

    nfq_handle *handle = nfq_open();
    if (!handle || nfq_bind_pf(handle, AF_INET) < 0) {
        std::perror("nfq_open");
        return 1;
    }
    nfq_q_handle *q = nfq_create_queue(handle, uint16_t(queue), &onPacket, nullptr);
    // NFQNL_COPY_META copies only metadata to user space; the callback needs nothing but the
    // packet id.
    if (!q || nfq_set_mode(q, NFQNL_COPY_META, 0) < 0) {
        std::perror("nfq_create_queue");
        return 1;
    }
    nfq_set_queue_maxlen(q, 4096);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    const int fd = nfq_fd(handle);
    alignas(8) char buffer[65536];
    while (!stopping) {
        // With nothing held, ppoll still wakes every second, so the stopping flag is checked
        // again.
        timespec wait{1, 0};
        if (!held.empty()) {
            // Clamped at zero so an overdue packet gives an immediate return. Example: due in 2.5
            // ms gives 2500000 ns, which becomes wait {0, 2500000}.
            const auto left = std::max(Clock::duration::zero(), held.front().due - Clock::now());
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            wait = timespec{time_t(ns / 1000000000), long(ns % 1000000000)};
        }
        pollfd pfd{fd, POLLIN, 0};
        if (ppoll(&pfd, 1, &wait, nullptr) > 0) {
            for (;;) {
                // MSG_DONTWAIT drains every waiting message without blocking once ppoll has
                // reported input.
                const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n <= 0)
                    break; // drained, or ENOBUFS after an overrun: go on
                nfq_handle_packet(handle, buffer, int(n));
            }
        }
        const auto now = Clock::now();
        while (!held.empty() && held.front().due <= now) {
            nfq_set_verdict(q, held.front().id, NF_ACCEPT, 0, nullptr);
            held.pop_front();
        }
    }
    // On stop, packets still held are accepted at once instead of being left in the kernel queue.
    for (const Held &h : held)
        nfq_set_verdict(q, h.id, NF_ACCEPT, 0, nullptr);
    nfq_destroy_queue(q);
    nfq_close(handle);
    return 0;
}
