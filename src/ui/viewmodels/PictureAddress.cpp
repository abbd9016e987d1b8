/*
 * Passes an address through only when it is valid, names a host and uses http or https in any
 * letter case; otherwise gives the empty QUrl.
 */
#include "ui/viewmodels/PictureAddress.h"

namespace PictureAddress {

QUrl shown(const std::optional<QUrl> &address)
{
    if (!address || !address->isValid() || address->host().isEmpty())
        return {};
    const QString scheme = address->scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? *address : QUrl();
}

} // namespace PictureAddress
