/*
 * Attaches the root interface to its Mpris object, which exports it on registration.
 */
#include "platform/MprisRootAdaptor.h"

#include "platform/Mpris.h"

MprisRootAdaptor::MprisRootAdaptor(Mpris *parent)
    : QDBusAbstractAdaptor(parent)
{
}
