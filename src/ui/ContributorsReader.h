#pragma once

#include "ui/models/GitHubContributor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class Http;

// The project's code contributors as the configured contributor service lists them, for the about page.
class ContributorsReader : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One for the window, among the views' services")
public:
    static const QByteArray userAgent;

    // `repository` is "owner/name"; empty: nothing is ever asked.
    ContributorsReader(Http &http, QString origin, QString repository, QObject *parent = nullptr);

    bool configured() const { return !m_repository.isEmpty(); }
    // The list of a 200 reply; any other status, no reply, an undecodable body or no repository: none. The
    // task does not use the reader once it has sent its request.
    QCoro::Task<QList<GitHubContributor>> read() const;

private:
    Http &m_http;
    QString m_origin;
    QString m_repository;
};
