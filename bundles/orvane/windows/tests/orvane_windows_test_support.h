// What the windows' tests share: the pixels of a window as the X server has them (the
// GL surface is a child of the window, and the software front buffer reads back empty).
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

#include "pictures.h"

namespace windowstest {

// The view's pixels as the server has them: the GL surface is a child of the window.
inline juce::Image readWindow(void *native, int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, true);
    Display *display = XOpenDisplay(nullptr);
    if (!display) return image;
    XImage *pixels = XGetImage(display, (Window)(uintptr_t)native, 0, 0, width, height, AllPlanes, ZPixmap);
    if (pixels) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(pixels, x, y);
                image.setPixelAt(x, y, juce::Colour(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)));
            }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

}  // namespace windowstest
