#include "ui/viewmodels/ArtworkLoader.h"

#include "ui/ArtworkService.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

ArtworkLoader::ArtworkLoader(QObject *parent)
    : QObject(parent)
    , m_complete(false)
{
}

ArtworkLoader::ArtworkLoader(ArtworkService &service, QObject *parent)
    : QObject(parent)
    , m_service(&service)
{
}

ArtworkService *ArtworkLoader::service() const
{
    return m_service;
}

void ArtworkLoader::setService(ArtworkService *service)
{
    if (service == m_service)
        return;
    m_service = service;
    emit serviceChanged();
    restart();
}

void ArtworkLoader::setTarget(RoundedImage *target)
{
    if (target == m_target)
        return;
    m_target = target;
    if (m_target)
        m_target->setImage(m_image);
    emit targetChanged();
}

void ArtworkLoader::setAddress(const QUrl &address)
{
    if (address == m_address)
        return;
    m_address = address;
    emit addressChanged();
    restart();
}

void ArtworkLoader::componentComplete()
{
    m_complete = true;
    restart();
}

void ArtworkLoader::restart()
{
    // The placeholder shows at once, whatever is still on its way for the old address.
    ++m_generation;
    setImage({});
    if (!m_complete || !m_service || m_address.isEmpty())
        return;
    load(m_address, m_generation);
}

QCoro::Task<> ArtworkLoader::load(QUrl address, quint64 generation)
{
    QPointer<ArtworkLoader> self(this);
    ArtworkService *service = m_service;
    QCoro::Task<std::optional<QImage>> loading = service->load(std::move(address));
    const bool atHand = loading.isReady();
    const std::optional<QImage> image = co_await std::move(loading);
    if (!self || generation != m_generation || !image)
        co_return;
    // A picture that had to be fetched is drawn into its item here, on a worker, before it shows: drawn
    // while painting, the rounded fill hands its spans to Qt's shared thread pool and the window waits for
    // them there, behind every cover still being decoded (a page of 150 songs held frames for 100-300 ms).
    // One already at hand shows at once, as before, drawn at its first paint.
    const RoundedImage::Shape shape = m_target && !atHand ? m_target->shape() : RoundedImage::Shape();
    QImage drawn;
    if (!shape.size.isEmpty()) {
        QFuture<QImage> drawing = QtConcurrent::run([picture = *image, shape] { return RoundedImage::draw(picture, shape); });
        drawn = co_await drawing;
        if (!self || generation != m_generation)
            co_return;
    }
    setImage(*image, drawn, shape);
}

void ArtworkLoader::setImage(const QImage &image, const QImage &drawn, const RoundedImage::Shape &drawnFor)
{
    if (image.isNull() && m_image.isNull())
        return;
    m_image = image;
    if (m_target)
        m_target->setImage(image, drawn, drawnFor);
    emit imageChanged();
}
