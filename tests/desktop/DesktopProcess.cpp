/*
 * Copies what a window shows into an RGB image, over an X connection opened and closed within the
 * one call. The pixels come in whatever layout the server uses, so each is first gathered into one
 * number and then split by the image's own channel masks. A failed step leaves the image as
 * default-constructed.
 */
#include "tests/desktop/DesktopProcess.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace desktop_testing {

namespace {

// The shift that brings a channel's mask down to its lowest bit.
int shiftOf(unsigned long mask) {
    int shift = 0;
    // A mask of 0xff0000 gives 16. The test for zero ends the loop on an empty mask, which would
    // otherwise never show a low bit.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

}  // namespace

engine::RgbImage grabWindow(const std::string& display, unsigned long window) {
    engine::RgbImage image;
    Display* d = XOpenDisplay(display.c_str());
    if (!d) return image;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, window, &attributes)) {
        XImage* x = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (x) {
            image = engine::RgbImage(attributes.width, attributes.height);
            int rs = shiftOf(x->red_mask), gs = shiftOf(x->green_mask), bs = shiftOf(x->blue_mask);
            for (int y = 0; y < attributes.height; ++y)
                for (int px = 0; px < attributes.width; ++px) {
                    // The common 32-bit layout is read straight; others through Xlib.
                    unsigned long v = 0;
                    if (x->bits_per_pixel == 32 && x->byte_order == LSBFirst) {
                        // Rows are stepped by bytes_per_line because they may be padded beyond
                        // width * 4.
                        const auto* row = reinterpret_cast<const unsigned char*>(x->data) +
                                          static_cast<std::size_t>(y) * x->bytes_per_line;
                        const unsigned char* q = row + static_cast<std::size_t>(px) * 4;
                        // Bytes 10 20 30 00 (hex) become 0x00302010, so a red mask of 0xff0000
                        // yields 0x30. The cast keeps the top byte from being shifted into an
                        // int's sign bit.
                        v = q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<unsigned long>(q[3]) << 24);
                    } else {
                        v = XGetPixel(x, px, y);
                    }
                    std::uint8_t* out =
                        &image.pixels[(static_cast<std::size_t>(y) * attributes.width + px) * 3];
                    out[0] = static_cast<std::uint8_t>((v & x->red_mask) >> rs);
                    out[1] = static_cast<std::uint8_t>((v & x->green_mask) >> gs);
                    out[2] = static_cast<std::uint8_t>((v & x->blue_mask) >> bs);
                }
            // Frees the pixel data too, so it must follow the loop.
            XDestroyImage(x);
        }
    }
    XCloseDisplay(d);
    return image;
}

}  // namespace desktop_testing
