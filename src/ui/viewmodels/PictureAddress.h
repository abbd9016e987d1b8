#pragma once

#include <QUrl>

#include <optional>

// Pictures named by remote data load only over the web: any other scheme (file, data, qrc, …) gives the
// empty address, and the view its placeholder.
namespace PictureAddress {

QUrl shown(const std::optional<QUrl> &address);

} // namespace PictureAddress
