#pragma once

class QProcess;

// Starts a program in a network namespace of its own with loopback up and nothing else: whatever it tries, it
// reaches nothing beyond the machine. Made in the child between fork and exec, so that the program keeps the
// process number it was started with and no helper program's start is timed with it (unshare and ip would add
// milliseconds to a start of tens). Without root, a user namespace of its own maps the user to its root.
class LoopbackNamespace
{
public:
    // `process`, once started, runs in such a namespace, or ends with status 126 before its program runs.
    static void applyTo(QProcess &process);

    // Whether such a namespace can be made here.
    static bool available();
};
