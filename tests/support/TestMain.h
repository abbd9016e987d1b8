/*
 * Defines main() for the test programs. The isolated environment is declared first, so it exists
 * before the application object and the test object are built. It also outlives them, since locals
 * are destroyed in reverse order once qExec returns.
 */
#pragma once

#include "IsolatedEnvironment.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTest>

// Test entry points that set up the isolated environment before the application object exists.
#define ZZ_TEST_MAIN_WITH(AppType, TestObject)                                                                     \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        IsolatedEnvironment environment;                                                                           \
        AppType app(argc, argv);                                                                                   \
        TestObject test;                                                                                           \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }

// Tests that need no GUI get a QCoreApplication; the line below gives the GUI variant a
// QGuiApplication.
#define ZZ_TEST_MAIN(TestObject) ZZ_TEST_MAIN_WITH(QCoreApplication, TestObject)
#define ZZ_GUI_TEST_MAIN(TestObject) ZZ_TEST_MAIN_WITH(QGuiApplication, TestObject)
