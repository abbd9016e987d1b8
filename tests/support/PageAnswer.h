#pragma once

#include "platform/WebPage.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <memory>
#include <optional>

// What `script` gives in the page, waited for as it comes (qWaitFor would sleep 10 ms at a time); `noAnswer`
// after 10 s without one, with a warning naming the script.
inline QVariant pageAnswer(WebPage &page, const QString &script, const QVariant &noAnswer = {})
{
    auto result = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    page.runJavaScript(script, [result, waiting](const QVariant &value) {
        *result = value;
        if (waiting)
            waiting->quit();
    });
    if (!result->has_value()) {
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!result->has_value())
        qWarning("no answer to %s", qPrintable(script));
    return result->value_or(noAnswer);
}
