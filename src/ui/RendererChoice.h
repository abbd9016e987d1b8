#pragma once

#include <QByteArray>
#include <QString>

// Which scene graph backend draws the window. A software rasteriser behind OpenGL draws the scene slower
// and with more memory than the scene graph's own software renderer, so without a graphics card the
// window is drawn in software; a backend the user names in the environment always wins.
class RendererChoice
{
public:
    // Before the application object exists. Where the window is surely drawn in software (softwareBeforeStart)
    // sets that backend and keeps OpenGL from loading at all; true then. Otherwise readies OpenGL as the web
    // engine needs it, which its module, loaded after the application object, can no longer do. The caller
    // calls chooseAfterStart once the application object exists.
    static bool chooseBeforeStart();
    // The software backend when OpenGL turns out to be missing or a software rasteriser (drawInSoftware);
    // after a software start, settles what chooseBeforeStart held off.
    static void chooseAfterStart();

    // True when the window is surely drawn in software, because the user names that backend or the machine
    // has no graphics device under `devices` for OpenGL to run on.
    static bool softwareBeforeStart(const QString &devices = QStringLiteral("/dev"));

    // The backend the user named, or else asks the windowing system for an OpenGL context and reads who
    // renders it. Needs the application object; cheap next to making the window.
    static bool drawInSoftware();

    // For an OpenGL renderer's name; empty: no usable OpenGL.
    static bool isSoftwareRenderer(const QByteArray &renderer);

    // A device node a GPU driver opens: the DRM nodes, or the vendor and hypervisor nodes some drivers
    // open instead.
    static bool hasGraphicsDevice(const QString &devices);
};
