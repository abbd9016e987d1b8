#pragma once

#include "platform/CancelToken.h"

#include <QLoggingCategory>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(viewSearchLog)

// The result of a search a view shows, or nothing when it failed: views show a failure as no result, so
// the log says what failed and why. A search called off through `cancel` ends quietly. `what` names the
// search, never the user's text.
template <typename T>
QCoro::Task<std::optional<T>> searchOrEmpty(QCoro::Task<T> search, QString what,
                                            std::shared_ptr<CancelToken> cancel = {})
{
    try {
        co_return co_await std::move(search);
    } catch (const std::exception &error) {
        if (!cancel || !cancel->isCancelled())
            qCWarning(viewSearchLog).noquote() << what << "failed:" << error.what();
    } catch (...) {
        if (!cancel || !cancel->isCancelled())
            qCWarning(viewSearchLog).noquote() << what << "failed";
    }
    co_return std::nullopt;
}
