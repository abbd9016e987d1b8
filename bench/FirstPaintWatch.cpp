/*
 * Connects to an X display and finds, on each call, the top-level windows of one process: it lists
 * the root's children, keeps those that are viewable and whose _NET_WM_PID property equals the
 * process number, and, when asked, reads the visible part of each through the root to see whether
 * its pixels differ. The constructor looks up the root window and the atom once; windowOf needs
 * both, and answers None when the connection or the atom is missing.
 */
#include "FirstPaintWatch.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// xcb replies are allocated with malloc and must be released with free; Reply owns one that way.
struct FreeReply
{
    void operator()(void *reply) const { std::free(reply); }
};
template<typename T>
using Reply = std::unique_ptr<T, FreeReply>;

// A window whose visible part is narrower or shorter than this is skipped before any image is
// read.
constexpr int smallestSide = 64;

// True when the pixels of `image` are not all alike; the byte that pads a 24-bit pixel to 32 is ignored.
bool drawn(const xcb_get_image_reply_t *image, int pixels)
{
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Without this check, length / pixels could be 0 and the comparisons below would read nothing.
    if (pixels <= 0 || length < pixels)
        return false;
    // Bytes per pixel, derived from the reply: a 64 × 64 window read at 32 bits per pixel gives
    // 16384 / 4096 = 4.
    const int size = length / pixels;
    if (size == 4) {
        quint32 first = 0;
        std::memcpy(&first, data, 4);
        for (int i = 1; i < pixels; ++i) {
            quint32 pixel = 0;
            std::memcpy(&pixel, data + std::size_t(i) * 4, 4);
            // The mask keeps the low 24 bits of each native-order value.
            if ((pixel ^ first) & 0x00ffffffu)
                return true;
        }
        return false;
    }
    // Any other pixel size: each pixel's bytes are compared whole with the first pixel's.
    for (int i = 1; i < pixels; ++i) {
        if (std::memcmp(data, data + std::size_t(i) * std::size_t(size), std::size_t(size)) != 0)
            return true;
    }
    return false;
}

} // namespace

FirstPaintWatch::FirstPaintWatch(const QByteArray &display)
{
    int screenNumber = 0;
    // xcb_connect sets screenNumber from the display name, for example 0 for ":5".
    connection = xcb_connect(display.constData(), &screenNumber);
    // The failed connection is still freed; a null connection makes connected() false and windowOf
    // answer None.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        connection = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    root = screens.data->root;
    // sizeof counts the terminating zero, which the atom's name must not include.
    const char name[] = "_NET_WM_PID";
    const Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    // Without a reply pidAtom stays 0, and windowOf then answers None.
    if (atom)
        pidAtom = atom->atom;
}

FirstPaintWatch::~FirstPaintWatch()
{
    if (connection)
        xcb_disconnect(connection);
}

FirstPaintWatch::State FirstPaintWatch::windowOf(pid_t pid, bool readPixels)
{
    if (!connection || !pidAtom)
        return State::None;
    const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    const Reply<xcb_get_geometry_reply_t> screen(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    if (!tree || !screen)
        return State::None;
    const xcb_window_t *children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Every question first, then the answers: one round trip for all the windows, not one per window.
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_property_cookie_t> owners;
    for (int i = 0; i < count; ++i) {
        attributes.push_back(xcb_get_window_attributes(connection, children[i]));
        // One 32-bit CARDINAL, the length being counted in 32-bit units.
        owners.push_back(xcb_get_property(connection, 0, children[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    std::vector<xcb_window_t> candidates;
    for (int i = 0; i < count; ++i) {
        const Reply<xcb_get_window_attributes_reply_t> state(
            xcb_get_window_attributes_reply(connection, attributes[std::size_t(i)], nullptr));
        const Reply<xcb_get_property_reply_t> owner(xcb_get_property_reply(connection, owners[std::size_t(i)], nullptr));
        // The value length is in bytes, so 4 means exactly one 32-bit process number; hidden
        // windows, failed replies and any other size are skipped.
        if (!state || !owner || state->map_state != XCB_MAP_STATE_VIEWABLE || xcb_get_property_value_length(owner.get()) != 4)
            continue;
        quint32 ownerPid = 0;
        std::memcpy(&ownerPid, xcb_get_property_value(owner.get()), 4);
        if (pid_t(ownerPid) == pid)
            candidates.push_back(children[i]);
    }
    if (candidates.empty())
        return State::None;
    if (!readPixels)
        return State::Mapped;
    // The first candidate found drawn gives Painted; candidates that are all too small or uniform
    // leave Mapped.
    for (const xcb_window_t window : candidates) {
        const Reply<xcb_get_geometry_reply_t> place(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!place)
            continue;
        // Read through the root, clipped to the screen: a window partly off screen cannot be read whole.
        const int left = std::max<int>(0, place->x);
        const int top = std::max<int>(0, place->y);
        // A window at x = -100, 390 wide, on a 1280-wide screen gives left 0 and right 290, a
        // width of 290.
        const int right = std::min<int>(screen->width, place->x + place->width);
        const int bottom = std::min<int>(screen->height, place->y + place->height);
        if (right - left < smallestSide || bottom - top < smallestSide)
            continue;
        // A plane mask of all ones reads every bit plane.
        const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, int16_t(left), int16_t(top), uint16_t(right - left),
                          uint16_t(bottom - top), ~0u),
            nullptr));
        if (image && drawn(image.get(), (right - left) * (bottom - top)))
            return State::Painted;
    }
    return State::Mapped;
}

void FirstPaintWatch::pause()
{
    // Fine enough for starts of tens of milliseconds, light enough not to slow the program watched.
    ::usleep(2000);
}
