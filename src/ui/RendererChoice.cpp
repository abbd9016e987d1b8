#include "ui/RendererChoice.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtGlobal>

bool RendererChoice::drawInSoftware()
{
    const QByteArray named = qgetenv("QT_QUICK_BACKEND");
    if (!named.isEmpty())
        return named == "software" || named == "softwarecontext";
    if (!qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return false;
    QOpenGLContext context;
    if (!context.create())
        return true;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return true;
    const auto *renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray name(renderer);
    context.doneCurrent();
    return isSoftwareRenderer(name);
}

bool RendererChoice::isSoftwareRenderer(const QByteArray &renderer)
{
    const QByteArray name = renderer.toLower();
    if (name.trimmed().isEmpty())
        return true;
    for (const char *rasteriser : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (name.contains(rasteriser))
            return true;
    }
    return false;
}
