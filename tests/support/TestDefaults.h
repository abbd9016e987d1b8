#pragma once

#include "platform/Defaults.h"

// The user defaults of one test program, at the application's place inside its isolated environment:
// the stores under test are given these, and the test reads back what they wrote. Made on first use,
// which must come after the environment exists.
inline Defaults &testDefaults()
{
    static Defaults defaults(Defaults::applicationFilePath());
    return defaults;
}
