#pragma once

#include <QString>
#include <QTemporaryDir>

// A private HOME and XDG folders for one test process. Create it before anything reads the settings or
// the standard paths (the ZZ_TEST_MAIN macros do).
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();

    QString root() const { return m_dir.path(); }
    QString home() const;
    QString configHome() const;
    QString dataHome() const;
    QString cacheHome() const;
    QString runtimeDir() const;

    static IsolatedEnvironment &current();

private:
    QTemporaryDir m_dir;
};
