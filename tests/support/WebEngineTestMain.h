#pragma once

#include "IsolatedEnvironment.h"

#include <QGuiApplication>
#include <QTest>
#include <QtWebEngineQuick/QtWebEngineQuick>

// The entry point of tests that create web pages: QtWebEngine must be initialised before the application
// object exists. The test links Qt6::WebEngineQuick.
#define ZZ_WEBENGINE_TEST_MAIN(TestObject)                                                                         \
    int main(int argc, char *argv[])                                                                               \
    {                                                                                                              \
        IsolatedEnvironment environment;                                                                           \
        QtWebEngineQuick::initialize();                                                                            \
        QGuiApplication app(argc, argv);                                                                           \
        TestObject test;                                                                                           \
        return QTest::qExec(&test, argc, argv);                                                                    \
    }
