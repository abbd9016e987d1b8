#pragma once

#include "ui/RoundedImage.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class ArtworkService;
class RoundedImage;

// The picture of one artwork view: `ArtworkLoader { service: Views.artwork }`. Emptied at once when the
// address changes, then loaded through the views' artwork service. A picture that arrives for an address no
// longer shown is dropped.
class ArtworkLoader : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("ui/ArtworkService.h")
    Q_PROPERTY(ArtworkService *service READ service WRITE setService NOTIFY serviceChanged)
    Q_PROPERTY(QUrl address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QImage image READ image NOTIFY imageChanged)
    // The item that draws the picture (or nothing, for the placeholder behind it).
    Q_PROPERTY(RoundedImage *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit ArtworkLoader(QObject *parent = nullptr);
    // Tests: the service directly.
    explicit ArtworkLoader(ArtworkService &service, QObject *parent = nullptr);

    ArtworkService *service() const;
    void setService(ArtworkService *service);
    QUrl address() const { return m_address; }
    void setAddress(const QUrl &address);
    QImage image() const { return m_image; }
    RoundedImage *target() const { return m_target; }
    void setTarget(RoundedImage *target);
    bool hasImage() const { return !m_image.isNull(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void serviceChanged();
    void addressChanged();
    void imageChanged();
    void targetChanged();

private:
    void restart();
    QCoro::Task<> load(QUrl address, quint64 generation);
    void setImage(const QImage &image, const QImage &drawn = {}, const RoundedImage::Shape &drawnFor = {});

    QPointer<ArtworkService> m_service;
    QUrl m_address;
    QImage m_image;
    QPointer<RoundedImage> m_target;
    quint64 m_generation = 0;
    bool m_complete = true;
};
