#pragma once

#include <QString>

namespace FennFont {

// The brand's family name, as the views ask for it.
inline const QString family = QStringLiteral("LinotteMistu-Bold");

// Starts the font work that needs no GUI thread (listing the system's fonts, adding the bundled ones) on a
// worker, so that the start goes on beside it; registerBrandFont waits for it. Called once, before it.
void startRegistering();

// Registers the bundled brand face and the symbol font once; the brand family resolves to the bundled
// face, and the brand body font becomes the application's default. A font that cannot be registered is
// skipped silently.
void registerBrandFont();

} // namespace FennFont
