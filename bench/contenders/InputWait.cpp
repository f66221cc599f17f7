// How long input waits for a window's thread, seen from outside: the window is sent a
// _NET_WM_PING (the window manager's "are you there"), which a Qt program answers from its main
// thread as it handles its next X event, and the time until the answer reaches the root window is
// what a key or a click sent at that moment would have waited.
//
//   lumora_input_wait WINDOW DURATION_MS [INTERVAL_MS]
//       pings WINDOW (an X window id) for DURATION_MS, a new ping INTERVAL_MS (default 5) after
//       each answer, and prints one line: pings, median, 99th percentile and longest wait in ms,
//       and how many waited over 16 and over 50 ms. Exit 3 when a ping stays unanswered 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Waits for the answer to ping `serial`; false after `timeoutMs`.
bool awaitAnswer(Display* display, Window target, Atom protocols, Atom ping, long serial, double timeoutMs)
{
    const Clock::time_point start = Clock::now();
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            const XClientMessageEvent& message = event.xclient;
            if (event.type == ClientMessage && message.message_type == protocols && Atom(message.data.l[0]) == ping &&
                message.data.l[1] == serial && Window(message.data.l[2]) == target)
                return true;
        }
        const double left = timeoutMs - msSince(start);
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ::poll(&fd, 1, int(std::min(left, 50.0)) + 1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: lumora_input_wait WINDOW DURATION_MS [INTERVAL_MS]\n");
        return 2;
    }
    const Window target = Window(std::strtoul(argv[1], nullptr, 0));
    const double duration = std::atof(argv[2]);
    const int interval = argc > 3 ? std::atoi(argv[3]) : 5;
    Display* display = XOpenDisplay(nullptr);
    if (!display || !target) {
        std::fprintf(stderr, "lumora_input_wait: no display or no window\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    // The answer is sent to the root window, to those listening for its structure (Qt) or its
    // substructure (the letter of the protocol).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);

    std::vector<double> waits;
    const Clock::time_point start = Clock::now();
    for (long serial = 1; msSince(start) < duration; ++serial) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = serial;
        event.xclient.data.l[2] = long(target);
        const Clock::time_point sent = Clock::now();
        XSendEvent(display, target, False, NoEventMask, &event);
        XFlush(display);
        if (!awaitAnswer(display, target, protocols, ping, serial, 5000)) {
            std::fprintf(stderr, "lumora_input_wait: ping %ld unanswered for 5 s\n", serial);
            return 3;
        }
        waits.push_back(msSince(sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(interval));
    }
    if (waits.empty())
        return 3;
    std::vector<double> sorted = waits;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))]; };
    const auto over = [&](double ms) { return std::count_if(sorted.begin(), sorted.end(), [ms](double w) { return w > ms; }); };
    std::printf("pings %zu median %.2f p99 %.2f max %.2f over16 %ld over50 %ld\n", sorted.size(), at(0.5), at(0.99),
                sorted.back(), long(over(16)), long(over(50)));
    XCloseDisplay(display);
    return 0;
}
