#pragma once

#include "platform/RecordFolder.h"

// The library's records of one test program, at the application's place inside its isolated environment:
// the stores under test are given these, and the test reads back what they wrote. Made on first use,
// which must come after the environment exists.
inline RecordFolder &testRecords()
{
    static RecordFolder records(RecordFolder::applicationPath());
    return records;
}
