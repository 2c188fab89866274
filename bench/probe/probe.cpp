// Times a program's window from the outside, the same way for any program: it watches the X
// server through the Damage extension, so the program under test needs no help of its own.
//
//   skyhop_probe launch PROGRAM [ARG...]
//     Starts PROGRAM and waits for the first complete frame of its first mapped window (a window
//     whose _NET_WM_PID is the program's): the moment the drawing damaged that window's whole
//     area. Prints "PID WINDOW MILLISECONDS" (WINDOW in hex, MILLISECONDS from just before fork
//     to receipt of that damage report, CLOCK_MONOTONIC) and leaves the program running.
//
//   skyhop_probe resize WINDOW COUNT WxH WxH
//     Resizes WINDOW COUNT times, to the two sizes in turn, and after each waits until the window
//     has that size and a frame covering all of it was drawn. Prints the seconds it took.

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "skyhop_probe: %s\n", why.c_str());
  std::exit(EXIT_FAILURE);
}

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Size {
  int width = 0;
  int height = 0;
};

std::optional<Size> parseSize(const char* text) {
  Size size;
  char tail = 0;
  if (std::sscanf(text, "%dx%d%c", &size.width, &size.height, &tail) != 2) return std::nullopt;
  if (size.width <= 0 || size.height <= 0) return std::nullopt;
  return size;
}

class Connection {
 public:
  Connection() : conn_(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(conn_)) fail("cannot connect to the X server ($DISPLAY)");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn_)).data;
    root_ = screen->root;
    screenSize_ = {screen->width_in_pixels, screen->height_in_pixels};
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(conn_, &xcb_damage_id);
    if (damage == nullptr || !damage->present) fail("the X server has no Damage extension");
    damageEvent_ = damage->first_event + XCB_DAMAGE_NOTIFY;
    // The extension refuses requests from clients that have not announced their version.
    std::free(xcb_damage_query_version_reply(
        conn_, xcb_damage_query_version(conn_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
        nullptr));
    pidAtom_ = atom("_NET_WM_PID");
  }
  ~Connection() { xcb_disconnect(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  xcb_connection_t* get() const { return conn_; }
  xcb_window_t root() const { return root_; }
  Size screenSize() const { return screenSize_; }
  uint8_t damageEvent() const { return damageEvent_; }

  void selectEvents(xcb_window_t window, uint32_t mask) {
    xcb_change_window_attributes(conn_, window, XCB_CW_EVENT_MASK, &mask);
  }

  xcb_damage_damage_t watchDamage(xcb_window_t window, xcb_damage_report_level_t level) {
    const xcb_damage_damage_t damage = xcb_generate_id(conn_);
    xcb_damage_create(conn_, damage, window, level);
    return damage;
  }

  std::optional<uint32_t> pidOf(xcb_window_t window) {
    auto* reply = xcb_get_property_reply(
        conn_, xcb_get_property(conn_, 0, window, pidAtom_, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<uint32_t> pid;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) == 4) {
      pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return pid;
  }

  // A round trip: everything sent before it has been carried out when it returns.
  void sync() { std::free(xcb_get_input_focus_reply(conn_, xcb_get_input_focus(conn_), nullptr)); }

  // The next event, or null when none came within the timeout.
  std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> nextEvent(int timeoutMs) {
    xcb_flush(conn_);
    xcb_generic_event_t* event = xcb_poll_for_event(conn_);
    if (event == nullptr) {
      pollfd fd{xcb_get_file_descriptor(conn_), POLLIN, 0};
      if (poll(&fd, 1, timeoutMs) > 0) event = xcb_poll_for_event(conn_);
    }
    if (xcb_connection_has_error(conn_)) fail("lost the connection to the X server");
    return {event, &std::free};
  }

 private:
  xcb_atom_t atom(const char* name) {
    auto* reply = xcb_intern_atom_reply(
        conn_, xcb_intern_atom(conn_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (reply == nullptr) fail(std::string("cannot intern ") + name);
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
  }

  xcb_connection_t* conn_;
  xcb_window_t root_ = 0;
  Size screenSize_;
  uint8_t damageEvent_ = 0;
  xcb_atom_t pidAtom_ = 0;
};

// Whether the drawn area covers all of the window that is on the screen: the server clips
// drawing to what can be seen, so a window reaching past the screen's edge is never damaged
// beyond it.
bool coversVisiblePart(Connection& x, xcb_window_t window, const xcb_rectangle_t& area,
                       Size windowSize) {
  auto* origin = xcb_translate_coordinates_reply(
      x.get(), xcb_translate_coordinates(x.get(), window, x.root(), 0, 0), nullptr);
  if (origin == nullptr) return false;
  const int left = std::max(0, -origin->dst_x);
  const int top = std::max(0, -origin->dst_y);
  const int right = std::min(windowSize.width, x.screenSize().width - origin->dst_x);
  const int bottom = std::min(windowSize.height, x.screenSize().height - origin->dst_y);
  std::free(origin);
  return area.x <= left && area.y <= top && area.x + area.width >= right &&
         area.y + area.height >= bottom;
}

xcb_rectangle_t boundingBox(const xcb_rectangle_t& a, const xcb_rectangle_t& b) {
  if (a.width == 0 || a.height == 0) return b;
  const int left = std::min(a.x, b.x);
  const int top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return {static_cast<int16_t>(left), static_cast<int16_t>(top),
          static_cast<uint16_t>(right - left), static_cast<uint16_t>(bottom - top)};
}

int launch(char** command) {
  Connection x;
  // Every window the program creates starts as a child of the root, even under a window manager.
  x.selectEvents(x.root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  x.sync();

  const double started = now();
  const pid_t pid = fork();
  if (pid < 0) fail("cannot fork");
  if (pid == 0) {
    // Whoever reads our output waits for its end: the program must not hold it open.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDOUT_FILENO);
    execvp(command[0], command);
    std::fprintf(stderr, "skyhop_probe: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }

  // Window -> whether it is the program's; known once something was drawn on it.
  std::map<xcb_window_t, std::optional<bool>> watched;
  const double deadline = started + 120;  // a program under valgrind starts slowly
  while (now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) fail("the program ended before showing a window");
    auto event = x.nextEvent(50);
    if (!event) continue;
    const uint8_t type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      const auto* created = reinterpret_cast<const xcb_create_notify_event_t*>(event.get());
      if (created->override_redirect || watched.count(created->window)) continue;
      x.watchDamage(created->window, XCB_DAMAGE_REPORT_LEVEL_BOUNDING_BOX);
      watched[created->window] = std::nullopt;
    } else if (type == x.damageEvent()) {
      // Drawing shows only on a mapped window: the first full-size damage is the first frame.
      const auto* damage = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
      const auto found = watched.find(damage->drawable);
      if (found == watched.end()) continue;
      if (!found->second) found->second = x.pidOf(damage->drawable) == static_cast<uint32_t>(pid);
      if (!*found->second ||
          !coversVisiblePart(x, damage->drawable, damage->area,
                             {damage->geometry.width, damage->geometry.height})) {
        continue;
      }
      const double shown = now();
      std::printf("%d 0x%x %.1f\n", static_cast<int>(pid), damage->drawable,
                  (shown - started) * 1000);
      return EXIT_SUCCESS;
    }
  }
  kill(pid, SIGKILL);
  fail("no complete frame within 120 s");
}

int resize(xcb_window_t window, int count, Size first, Size second) {
  Connection x;
  // Every drawing is reported, whatever was drawn before: the tail of the frames for one size
  // must not hide the first frame of the next.
  x.watchDamage(window, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
  x.selectEvents(window, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  x.sync();

  const double started = now();
  for (int i = 0; i < count; ++i) {
    const Size size = i % 2 == 0 ? first : second;
    const uint32_t extent[] = {static_cast<uint32_t>(size.width),
                               static_cast<uint32_t>(size.height)};
    xcb_configure_window(x.get(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         extent);
    bool resized = false;
    xcb_rectangle_t drawnSince{};  // since the window took the new size
    const double deadline = now() + 60;
    while (true) {
      if (now() > deadline) {
        fail("resize " + std::to_string(i + 1) + " to " + std::to_string(size.width) + "x" +
             std::to_string(size.height) + ": no complete frame within 60 s");
      }
      auto event = x.nextEvent(50);
      if (!event) continue;
      const uint8_t type = event->response_type & 0x7f;
      if (type == XCB_CONFIGURE_NOTIFY) {
        const auto* configured = reinterpret_cast<const xcb_configure_notify_event_t*>(event.get());
        if (configured->window == window && configured->width == size.width &&
            configured->height == size.height) {
          resized = true;
        }
      } else if (type == x.damageEvent() && resized) {
        // The report says how big the window was when it was drawn on, so a frame of the old
        // size that came late is not taken for one of the new.
        const auto* drawn = reinterpret_cast<const xcb_damage_notify_event_t*>(event.get());
        if (drawn->geometry.width != size.width || drawn->geometry.height != size.height) continue;
        drawnSince = boundingBox(drawnSince, drawn->area);
        if (coversVisiblePart(x, window, drawnSince, size)) break;
      }
    }
  }
  std::printf("%.3f\n", now() - started);
  return EXIT_SUCCESS;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "launch" && argc > 2) return launch(argv + 2);
  if (mode == "resize" && argc == 6) {
    char* end = nullptr;
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[2], &end, 0));
    const int count = std::atoi(argv[3]);
    const auto first = parseSize(argv[4]);
    const auto second = parseSize(argv[5]);
    if (*end != '\0' || window == 0 || count <= 0 || !first || !second) fail("bad arguments");
    return resize(window, count, *first, *second);
  }
  std::fprintf(stderr,
               "usage: skyhop_probe launch PROGRAM [ARG...]\n"
               "       skyhop_probe resize WINDOW COUNT WxH WxH\n");
  return 2;
}
