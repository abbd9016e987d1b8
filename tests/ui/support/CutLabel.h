#pragma once

#include <QString>

class QQuickItem;

// How a label cut by TextElision must read: its whole text (its accessible name) when that fits, else a
// start of it with "…" straight after the last letter, and in either case nothing past its width or its
// lines, so that Text's own cut has nothing left to do.
class CutLabel
{
public:
    // What is wrong with the label's text; empty when nothing. `cut` says whether the whole text must be
    // too long for the label.
    static QString problem(QQuickItem *label, bool cut);
};
