#include "x11_screen_grabber.h"

#include "platform/platform_error.h"
#include "x11_support.h"

#include <QPainter>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <cstring>
#include <mutex>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace {

struct XImageDeleter
{
    void operator()(XImage *image) const { XDestroyImage(image); }
};
using XImagePtr = std::unique_ptr<XImage, XImageDeleter>;

// The common layout (32 bits per pixel, 8-bit channels, little-endian) is QImage's RGB32; any
// other visual goes through XGetPixel and the channel masks.
bool is_rgb32(const XImage &image)
{
    return image.bits_per_pixel == 32 && image.depth >= 24 && image.red_mask == 0xff0000 &&
           image.green_mask == 0xff00 && image.blue_mask == 0xff && image.byte_order == LSBFirst;
}

int channel(unsigned long pixel, unsigned long mask)
{
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const unsigned long max = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / max);
}

QImage to_qimage(XImage &image)
{
    QImage out(image.width, image.height, QImage::Format_RGB32);
    if (out.isNull())
        throw PlatformError(QStringLiteral("画像用のメモリを確保できません"));
    if (is_rgb32(image)) {
        const qsizetype row = qsizetype(image.width) * 4;
        for (int y = 0; y < image.height; ++y)
            std::memcpy(out.scanLine(y), image.data + qsizetype(y) * image.bytes_per_line, row);
        return out;
    }
    for (int y = 0; y < image.height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(&image, x, y);
            line[x] = qRgb(channel(p, image.red_mask), channel(p, image.green_mask),
                           channel(p, image.blue_mask));
        }
    }
    return out;
}

class X11ScreenGrabber : public ScreenGrabber
{
public:
    explicit X11ScreenGrabber(DisplayPtr display) : display(std::move(display))
    {
        root = DefaultRootWindow(this->display.get());
        // The root's size changes with xrandr; its configure events tell us without a round trip.
        XSelectInput(this->display.get(), root, StructureNotifyMask);
        read_root_size();
        use_shm = XShmQueryExtension(this->display.get());
    }

    ~X11ScreenGrabber() override { release_segment(); }

    QImage grab_all() override
    {
        const std::lock_guard lock(mutex);
        if (root_size_changed()) {
            release_segment();
            read_root_size();
        }
        if (use_shm && !shm_image && !attach_segment())
            use_shm = false;
        if (use_shm) {
            X11ErrorTrap trap(display.get());
            if (XShmGetImage(display.get(), root, shm_image.get(), 0, 0, AllPlanes) &&
                !trap.failed())
                return to_qimage(*shm_image);
        }
        X11ErrorTrap trap(display.get());
        XImagePtr image(XGetImage(display.get(), root, 0, 0, unsigned(width), unsigned(height),
                                  AllPlanes, ZPixmap));
        if (!image || trap.failed())
            throw PlatformError(QStringLiteral("画面を取得できません (%1)").arg(trap.error_text()));
        return to_qimage(*image);
    }

    QImage grab_area(const QRect &area) override
    {
        const std::lock_guard lock(mutex);
        QImage out(area.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        const QRect source = area.intersected(QRect(0, 0, width, height));
        if (source.isEmpty())
            return out;
        // A few thousand pixels: one round trip without shared memory is cheaper than mapping a
        // segment for them.
        X11ErrorTrap trap(display.get());
        XImagePtr image(XGetImage(display.get(), root, source.x(), source.y(),
                                  unsigned(source.width()), unsigned(source.height()), AllPlanes,
                                  ZPixmap));
        if (!image || trap.failed())
            throw PlatformError(QStringLiteral("画面を取得できません (%1)").arg(trap.error_text()));
        QPainter(&out).drawImage(source.topLeft() - area.topLeft(), to_qimage(*image));
        return out;
    }

private:
    void read_root_size()
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display.get(), root, &attributes);
        width = attributes.width;
        height = attributes.height;
        visual = attributes.visual;
        depth = attributes.depth;
    }

    bool root_size_changed()
    {
        bool changed = false;
        while (XPending(display.get())) {
            XEvent event;
            XNextEvent(display.get(), &event);
            if (event.type == ConfigureNotify && event.xconfigure.window == root &&
                (event.xconfigure.width != width || event.xconfigure.height != height))
                changed = true;
        }
        return changed;
    }

    bool attach_segment()
    {
        XImagePtr image(XShmCreateImage(display.get(), visual, unsigned(depth), ZPixmap, nullptr,
                                        &segment, unsigned(width), unsigned(height)));
        if (!image)
            return false;
        segment.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(image->height),
                               IPC_CREAT | 0600);
        if (segment.shmid < 0)
            return false;
        void *address = shmat(segment.shmid, nullptr, 0);
        if (address == reinterpret_cast<void *>(-1)) {
            shmctl(segment.shmid, IPC_RMID, nullptr);
            return false;
        }
        segment.shmaddr = image->data = static_cast<char *>(address);
        segment.readOnly = False;
        X11ErrorTrap trap(display.get());
        const bool attached = XShmAttach(display.get(), &segment) && !trap.failed();
        // Marked for removal at once: the segment goes away with the last detach, even after
        // a crash.
        shmctl(segment.shmid, IPC_RMID, nullptr);
        if (!attached) {
            shmdt(segment.shmaddr);
            image->data = nullptr;
            return false;
        }
        shm_image = std::move(image);
        return true;
    }

    void release_segment()
    {
        if (!shm_image)
            return;
        XShmDetach(display.get(), &segment);
        XSync(display.get(), False);
        shmdt(segment.shmaddr);
        shm_image->data = nullptr;
        shm_image.reset();
    }

    std::mutex mutex;
    DisplayPtr display;
    Window root = 0;
    int width = 0;
    int height = 0;
    Visual *visual = nullptr;
    int depth = 0;
    bool use_shm = false;
    XShmSegmentInfo segment{};
    XImagePtr shm_image;
};

} // namespace

std::shared_ptr<ScreenGrabber> make_x11_screen_grabber(QString *failure)
{
    DisplayPtr display = open_display();
    if (!display) {
        *failure = QStringLiteral("X11 ディスプレイに接続できません");
        return nullptr;
    }
    auto grabber = std::make_shared<X11ScreenGrabber>(std::move(display));
    try {
        // The first grab maps the segment and takes tens of milliseconds: pay it at start-up.
        grabber->grab_all();
    } catch (const PlatformError &e) {
        *failure = e.message();
        return nullptr;
    }
    return grabber;
}
