#include "ui/RendererChoice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QtGlobal>

#include <optional>

// Qt's own modules share one context through this; the web engine makes one only when none is set.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace {

// Set by chooseBeforeStart for chooseAfterStart.
bool softwareFromStart = false;
bool xcbOpenGLTurnedOff = false;

// The user's own choice of backend, when they made one.
std::optional<bool> namedBackendIsSoftware()
{
    const QByteArray named = qgetenv("QT_QUICK_BACKEND");
    if (!named.isEmpty())
        return named == "software" || named == "softwarecontext";
    if (!qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return false;
    return std::nullopt;
}

// The web engine needs an OpenGL context shared with every other, set before the application object exists:
// its module, loaded later, cannot make one. Made at start, it would load the OpenGL driver (with a software
// rasteriser, tens of milliseconds and a large library) although a window drawn in software never uses it. A
// shared context that is never created stands in for it, for the whole run, as Qt keeps the one set: beside a
// window drawn in software the engine turns OpenGL off, and its page never creates the context.
void holdOffOpenGL()
{
    qt_gl_set_global_share_context(new QOpenGLContext);
}

// What the web engine asks for before the application object exists: one context shared with every other,
// which the application object makes, and the scene graph on OpenGL.
void shareOpenGLWithTheWebEngine()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

} // namespace

bool RendererChoice::chooseBeforeStart()
{
    if (!softwareBeforeStart()) {
        shareOpenGLWithTheWebEngine();
        return false;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    holdOffOpenGL();
    softwareFromStart = true;
    // On X11 the web engine's start would otherwise ready GLX, loading the OpenGL driver (with a software
    // rasteriser, about 100 ms and tens of MiB) for a page that draws nothing. Set here, while the process has
    // one thread, and taken back by chooseAfterStart once Qt has read it.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        xcbOpenGLTurnedOff = true;
    }
    return true;
}

void RendererChoice::chooseAfterStart()
{
    if (softwareFromStart) {
        if (xcbOpenGLTurnedOff) {
            // X11 reads its OpenGL integration once, at the first question about OpenGL, and keeps it for the
            // run; asked now, the variable can leave the environment of the programs the player starts.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QOpenGLContext::supportsThreadedOpenGL();
            qunsetenv("QT_XCB_GL_INTEGRATION");
            xcbOpenGLTurnedOff = false;
        }
        return;
    }
    if (drawInSoftware())
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

bool RendererChoice::softwareBeforeStart(const QString &devices)
{
    if (const std::optional<bool> named = namedBackendIsSoftware())
        return *named;
    return !hasGraphicsDevice(devices);
}

bool RendererChoice::drawInSoftware()
{
    if (const std::optional<bool> named = namedBackendIsSoftware())
        return *named;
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

bool RendererChoice::hasGraphicsDevice(const QString &devices)
{
    const QDir root(devices);
    if (!QDir(root.filePath(QStringLiteral("dri"))).isEmpty(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        return true;
    for (const char *node : {"nvidiactl", "dxg", "kgsl-3d0", "mali0", "galcore"}) {
        if (QFileInfo::exists(root.filePath(QLatin1String(node))))
            return true;
    }
    return false;
}
