#pragma once

#include <QByteArray>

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
};
