#pragma once

#include <QString>

#include <exception>

// Why an operation failed, as a line for the log: the exception's own text. A long one keeps its end,
// where a failed yt-dlp run prints its error, within maximumLength characters.
namespace FailureReason {

inline constexpr qsizetype maximumLength = 2048;

QString of(const std::exception_ptr &failure);
// Of the exception being handled; call it inside a catch block.
QString current();

} // namespace FailureReason
