// The eye of bench/startup.sh: what is on the X screen, read back from the server, so a start-up
// counts until the user can see its result and not until the program says it is ready.
//
//   lumora_frame_watch grab OUT.png [X Y W H]
//       writes the screen (or the rectangle of it) as it is now;
//   lumora_frame_watch settle OUT.png X Y W H QUIET_MS TIMEOUT_MS
//       waits until the rectangle has stayed as it is for QUIET_MS, then writes it (exit 3 when
//       it never settles within TIMEOUT_MS);
//   lumora_frame_watch watch REF.png X Y W H TIMEOUT_MS -- COMMAND [ARGS...]
//       starts the command and reads the rectangle back about every 5 ms until it shows REF.png
//       (every channel of every pixel within 24 levels but for 0.2 % of the pixels), then prints
//       the milliseconds from just before the start and kills the command's process group.
//       Exit 0 on a match, 3 on the timeout, 4 when the command ended first. The command's output
//       goes to the file $LUMORA_FRAME_WATCH_LOG names, or nowhere.
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

// Reads the screen through shared memory where the server offers it: a read then costs the
// server a copy and no socket traffic, so the eye does not slow down the drawing it watches.
class ScreenReader {
public:
    ScreenReader(Display* display, const Area& area) : display_(display), area_(area)
    {
        if (!XShmQueryExtension(display))
            return;
        const int screen = DefaultScreen(display);
        image_ = XShmCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, nullptr, &info_, unsigned(area.width), unsigned(area.height));
        if (!image_)
            return;
        info_.shmid = shmget(IPC_PRIVATE, size_t(image_->bytes_per_line) * size_t(image_->height), IPC_CREAT | 0600);
        info_.shmaddr = image_->data = static_cast<char*>(shmat(info_.shmid, nullptr, 0));
        info_.readOnly = False;
        attached_ = info_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(display, &info_);
        XSync(display, False);
        shmctl(info_.shmid, IPC_RMID, nullptr);
    }
    ~ScreenReader()
    {
        if (attached_)
            XShmDetach(display_, &info_);
        if (image_) {
            if (info_.shmaddr && info_.shmaddr != reinterpret_cast<char*>(-1))
                shmdt(info_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }

    std::optional<QImage> read()
    {
        if (attached_) {
            if (!XShmGetImage(display_, DefaultRootWindow(display_), image_, area_.x, area_.y, AllPlanes))
                return std::nullopt;
            return convert(image_);
        }
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), area_.x, area_.y, unsigned(area_.width),
                                  unsigned(area_.height), AllPlanes, ZPixmap);
        if (!image)
            return std::nullopt;
        QImage out = convert(image);
        XDestroyImage(image);
        return out;
    }

private:
    QImage convert(XImage* image) const
    {
        QImage out(area_.width, area_.height, QImage::Format_RGB32);
        for (int y = 0; y < area_.height; ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            if (image->bits_per_pixel == 32 && image->byte_order == LSBFirst) {
                const auto* from = reinterpret_cast<const uint32_t*>(image->data + qsizetype(y) * image->bytes_per_line);
                for (int x = 0; x < area_.width; ++x)
                    row[x] = 0xff000000u | (from[x] & 0xffffffu);
                continue;
            }
            for (int x = 0; x < area_.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                row[x] = qRgb(int((pixel >> 16) & 0xff), int((pixel >> 8) & 0xff), int(pixel & 0xff));
            }
        }
        return out;
    }

    Display* display_;
    Area area_;
    XShmSegmentInfo info_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

bool shows(const QImage& now, const QImage& reference)
{
    if (now.size() != reference.size())
        return false;
    const qint64 allowed = qint64(now.width()) * now.height() / 500;
    qint64 off = 0;
    for (int y = 0; y < now.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(now.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < now.width(); ++x)
            if (std::abs(qRed(a[x]) - qRed(b[x])) > 24 || std::abs(qGreen(a[x]) - qGreen(b[x])) > 24 ||
                std::abs(qBlue(a[x]) - qBlue(b[x])) > 24)
                if (++off > allowed)
                    return false;
    }
    return true;
}

bool readArea(char** argv, Area* area)
{
    area->x = std::atoi(argv[0]);
    area->y = std::atoi(argv[1]);
    area->width = std::atoi(argv[2]);
    area->height = std::atoi(argv[3]);
    return area->width > 0 && area->height > 0;
}

int usage()
{
    std::fprintf(stderr, "usage: lumora_frame_watch grab OUT.png [X Y W H]\n"
                         "       lumora_frame_watch settle OUT.png X Y W H QUIET_MS TIMEOUT_MS\n"
                         "       lumora_frame_watch watch REF.png X Y W H TIMEOUT_MS -- COMMAND [ARGS...]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "lumora_frame_watch: no display\n");
        return 2;
    }
    const std::string mode = argv[1];
    if (mode == "grab") {
        Area area{0, 0, DisplayWidth(display, DefaultScreen(display)), DisplayHeight(display, DefaultScreen(display))};
        if (argc >= 7 && !readArea(argv + 3, &area))
            return usage();
        const std::optional<QImage> image = ScreenReader(display, area).read();
        return image && image->save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    }
    if (mode == "settle") {
        Area area;
        if (argc < 9 || !readArea(argv + 3, &area))
            return usage();
        const auto quiet = std::chrono::milliseconds(std::atol(argv[7]));
        const auto timeout = std::chrono::milliseconds(std::atol(argv[8]));
        const auto start = std::chrono::steady_clock::now();
        ScreenReader reader(display, area);
        std::optional<QImage> last = reader.read();
        auto since = start;
        while (last) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const auto now = std::chrono::steady_clock::now();
            std::optional<QImage> image = reader.read();
            if (!image)
                break;
            if (*image != *last) {
                last = std::move(image);
                since = now;
            } else if (now - since >= quiet) {
                return last->save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
            }
            if (now - start > timeout)
                return 3;
        }
        return 1;
    }
    if (mode != "watch" || argc < 10 || std::strcmp(argv[8], "--") != 0)
        return usage();
    const QImage reference = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_RGB32);
    Area area;
    if (reference.isNull() || !readArea(argv + 3, &area))
        return usage();
    const auto timeout = std::chrono::milliseconds(std::atol(argv[7]));
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child < 0)
        return 2;
    if (child == 0) {
        setpgid(0, 0);
        // The command's own output goes to a log of the caller's or nowhere, never into the time.
        const char* log = std::getenv("LUMORA_FRAME_WATCH_LOG");
        const int out = open(log && *log ? log : "/dev/null", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
            close(out);
        }
        execvp(argv[9], argv + 9);
        std::_Exit(127);
    }
    setpgid(child, child);
    int status = 3;
    ScreenReader reader(display, area);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        if (const std::optional<QImage> image = reader.read(); image && shows(*image, reference)) {
            std::printf("%lld\n", (long long)std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
            status = 0;
            break;
        }
        int childStatus = 0;
        if (waitpid(child, &childStatus, WNOHANG) == child) {
            std::fprintf(stderr, "lumora_frame_watch: the command ended first\n");
            return 4;
        }
        if (now - start > timeout)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return status;
}
