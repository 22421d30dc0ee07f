#include "platform/hosts/window/x11_row_presenter.h"

#ifdef PELVANO_WINDOW_XSHM
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <bit>
#include <cstddef>
#include <algorithm>
#include <optional>
#include <vector>
#endif

namespace platform {

#ifdef PELVANO_WINDOW_XSHM

struct X11RowPresenter::Connection {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  // The rows, in a segment the server has attached; none while `image` is null.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  // The server tells with this event that it has copied the rows of the last draw; until then
  // they are not written again.
  int completion_type = 0;
  bool copy_pending = false;
};

namespace {

// Errors the server sends while a segment is tried: a server on another machine refuses it.
std::atomic<bool> g_attach_refused{false};
int NoteAttachRefused(Display*, XErrorEvent*) {
  g_attach_refused = true;
  return 0;
}

// A segment of `bytes` attached by this process and the server, or false. The segment is marked
// for removal at once, so that the system frees it when both have let go, however we end.
bool AttachSegment(Display* display, size_t bytes, XShmSegmentInfo& segment) {
  segment = XShmSegmentInfo{};
  segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (segment.shmid < 0) return false;
  void* address = shmat(segment.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(segment.shmid, IPC_RMID, nullptr);
    return false;
  }
  segment.shmaddr = static_cast<char*>(address);
  segment.readOnly = False;
  const bool attached = XShmAttach(display, &segment) != 0;
  XSync(display, False);
  shmctl(segment.shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(segment.shmaddr);
    return false;
  }
  return true;
}

// Whether the server attaches a segment of ours: it does not when it runs elsewhere.
bool ServerSharesMemory(Display* display) {
  g_attach_refused = false;
  XSync(display, False);
  const XErrorHandler previous = XSetErrorHandler(NoteAttachRefused);
  XShmSegmentInfo segment{};
  bool shared = AttachSegment(display, 4096, segment);
  XSync(display, False);
  if (shared && g_attach_refused) {
    shmdt(segment.shmaddr);
    shared = false;
  } else if (shared) {
    XShmDetach(display, &segment);
    XSync(display, False);
    shmdt(segment.shmaddr);
  }
  XSetErrorHandler(previous);
  return shared && !g_attach_refused;
}

}  // namespace

std::unique_ptr<X11RowPresenter> X11RowPresenter::Open(SDL_Window* window) {
  if constexpr (std::endian::native != std::endian::little) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
    return nullptr;
  }
  auto connection = std::make_unique<Connection>();
  connection->window = info.info.x11.window;
  connection->display = XOpenDisplay(DisplayString(info.info.x11.display));
  if (connection->display == nullptr) return nullptr;
  Display* display = connection->display;
  XWindowAttributes attributes{};
  bool usable = XShmQueryExtension(display) != 0 &&
                XGetWindowAttributes(display, connection->window, &attributes) != 0 &&
                // TrueColor, or the DirectColor that SDL may choose: pixels as SDL's own surface
                // would hold them.
                attributes.visual != nullptr && attributes.visual->red_mask == 0xFF0000 &&
                attributes.visual->green_mask == 0x00FF00 &&
                attributes.visual->blue_mask == 0x0000FF;
  if (usable) {
    // The server's pixels must be the words we write: 32 bits, lowest byte first.
    XImage* probe = XShmCreateImage(display, attributes.visual,
                                    static_cast<unsigned>(attributes.depth), ZPixmap, nullptr,
                                    nullptr, 1, 1);
    usable = probe != nullptr && probe->bits_per_pixel == 32 && probe->byte_order == LSBFirst;
    if (probe != nullptr) XDestroyImage(probe);
  }
  if (!usable || !ServerSharesMemory(display)) {
    XCloseDisplay(display);
    return nullptr;
  }
  connection->visual = attributes.visual;
  connection->depth = attributes.depth;
  connection->completion_type = XShmGetEventBase(display) + ShmCompletion;
  connection->gc = XCreateGC(display, connection->window, 0, nullptr);
  XSetGraphicsExposures(display, connection->gc, False);
  XSetForeground(display, connection->gc, 0);  // black, around the area
  XSync(display, False);
  return std::unique_ptr<X11RowPresenter>(new X11RowPresenter(std::move(connection)));
}

X11RowPresenter::X11RowPresenter(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

X11RowPresenter::~X11RowPresenter() {
  FreeRows();
  XFreeGC(connection_->display, connection_->gc);
  XCloseDisplay(connection_->display);
}

void X11RowPresenter::AwaitCopy() {
  Connection& c = *connection_;
  if (!c.copy_pending) return;
  XEvent event;
  // Mostly long there (a draw a blink of the cursor apart); else the answer to a round trip
  // comes after it.
  if (XCheckTypedEvent(c.display, c.completion_type, &event) == 0) XSync(c.display, False);
  while (XCheckTypedEvent(c.display, c.completion_type, &event) != 0) {
  }
  c.copy_pending = false;
}

void X11RowPresenter::FreeRows() {
  Connection& c = *connection_;
  if (c.image == nullptr) return;
  XShmDetach(c.display, &c.segment);
  XSync(c.display, False);
  AwaitCopy();
  shmdt(c.segment.shmaddr);
  c.image->data = nullptr;
  XDestroyImage(c.image);
  c.image = nullptr;
}

bool X11RowPresenter::MakeRows(int width, int height) {
  Connection& c = *connection_;
  if (c.image != nullptr && c.image->width == width && c.image->height >= height) return true;
  FreeRows();
  XImage* image = XShmCreateImage(c.display, c.visual, static_cast<unsigned>(c.depth), ZPixmap,
                                  nullptr, &c.segment, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height));
  if (image == nullptr) return false;
  const size_t bytes = static_cast<size_t>(image->bytes_per_line) * static_cast<size_t>(height) +
                       kStretchRowSlack * sizeof(uint32_t);
  if (!AttachSegment(c.display, bytes, c.segment)) {
    XDestroyImage(image);
    return false;
  }
  image->data = c.segment.shmaddr;
  c.image = image;
  return true;
}

bool X11RowPresenter::Draw(int window_width, int window_height, const AreaRect& area,
                           int source_height, bool whole_window,
                           const std::function<void(uint32_t*, int)>& fill_rows,
                           std::pair<int, int> changed,
                           std::span<const std::pair<int, int>> left_alone) {
  if (area.width <= 0 || area.height <= 0 || source_height <= 0) return true;
  AwaitCopy();
  if (!MakeRows(area.width, source_height)) return false;
  Connection& c = *connection_;
  fill_rows(reinterpret_cast<uint32_t*>(c.image->data), c.image->bytes_per_line / 4);
  if (whole_window) {
    const int below = area.y + area.height;
    const int right = area.x + area.width;
    XRectangle around[4];
    int count = 0;
    const auto add = [&](int x, int y, int width, int height) {
      if (width > 0 && height > 0) {
        around[count++] = XRectangle{static_cast<short>(x), static_cast<short>(y),
                                     static_cast<unsigned short>(width),
                                     static_cast<unsigned short>(height)};
      }
    };
    add(0, 0, window_width, area.y);
    add(0, below, window_width, window_height - below);
    add(0, area.y, area.x, area.height);
    add(right, area.y, window_width - right, area.height);
    if (count > 0) XFillRectangles(c.display, c.window, c.gc, around, count);
  }
  // One request for each run of window rows that shows consecutive source rows: a row each where
  // the area is taller than the source, the whole area where they are the same height.
  struct Put {
    int first_row;
    int y;
    int rows;
  };
  std::vector<Put> puts;
  // A put that meets rows left alone goes in the pieces around them (the image's rows follow
  // the window's one for one within a put).
  const auto add_put = [&](Put put) {
    for (const auto& [first, end] : left_alone) {
      const int top = first - area.y;
      const int bottom = end - area.y;
      if (bottom <= put.y || top >= put.y + put.rows) continue;
      if (top > put.y) puts.push_back(Put{put.first_row, put.y, top - put.y});
      const int after = std::max(bottom, put.y) - put.y;
      put.first_row += after;
      put.y += after;
      put.rows -= after;
      if (put.rows <= 0) return;
    }
    puts.push_back(put);
  };
  int y = 0;
  while (y < area.height) {
    const int first_row = SourceRow(y, area.height, source_height);
    int rows = 1;
    while (y + rows < area.height &&
           SourceRow(y + rows, area.height, source_height) == first_row + rows) {
      ++rows;
    }
    if (whole_window || (first_row < changed.second && first_row + rows > changed.first)) {
      add_put(Put{first_row, y, rows});
    }
    y += rows;
  }
  // The last request asks for the event that says the server has copied the rows; the next
  // draw waits for it, rather than this one for an answer.
  for (size_t i = 0; i < puts.size(); ++i) {
    const Put& put = puts[i];
    const bool last = i + 1 == puts.size();
    XShmPutImage(c.display, c.window, c.gc, c.image, 0, put.first_row, area.x, area.y + put.y,
                 static_cast<unsigned>(area.width), static_cast<unsigned>(put.rows),
                 last ? True : False);
  }
  if (!puts.empty()) c.copy_pending = true;
  XFlush(c.display);
  return true;
}

#else  // built without MIT-SHM: SDL draws

struct X11RowPresenter::Connection {};
std::unique_ptr<X11RowPresenter> X11RowPresenter::Open(SDL_Window*) { return nullptr; }
X11RowPresenter::~X11RowPresenter() = default;
bool X11RowPresenter::Draw(int, int, const AreaRect&, int, bool,
                           const std::function<void(uint32_t*, int)>&, std::pair<int, int>,
                           std::span<const std::pair<int, int>>) {
  return false;
}
#endif

}  // namespace platform
