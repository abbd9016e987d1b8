#pragma once

#include <QByteArray>

class QScreen;

// Which scene graph backend draws the window. A software rasteriser behind OpenGL draws the scene slower
// and with more memory than the scene graph's own software renderer, so without a graphics card the
// window is drawn in software; a backend the user names in the environment always wins.
class RendererChoice
{
public:
    // The backend the user named, or else asks the windowing system for an OpenGL context and reads who
    // renders it. Needs the application object; cheap next to making the window.
    static bool drawInSoftware();

    // For an OpenGL renderer's name; empty: no usable OpenGL.
    static bool isSoftwareRenderer(const QByteArray &renderer);

    // Without vertical sync (drawn in software, a virtual display) nothing paces the frames: the windowing
    // system asks for the next one 5 ms after the last, so a running animation would be drawn some 200
    // times a second. Asks for one frame per refresh of the screen at most, unless the user set the
    // interval. Before the first window or OpenGL context, which fix the interval.
    static void paceFrames(const QScreen *screen);
    // Whole milliseconds, never shorter than a refresh; an unknown rate counts as 60 Hz.
    static int frameInterval(qreal refreshRate);
};
