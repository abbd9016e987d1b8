#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <utility>

// A stand-in for the yt-dlp program: a shell script that records the arguments and the
// PYTHONIOENCODING value of every run and answers with scripted output and exit statuses. A run with
// "--update-to" as its first argument is a self-update: it is recorded apart, exits with its own status,
// and on status 0 marks the file it runs from, so that a replacement can be told from the original.
class FakeYtDlp
{
public:
    struct Response
    {
        Response(QByteArray output = {}, int exit = 0, QByteArray error = {}, double delay = 0)
            : standardOutput(std::move(output))
            , exitCode(exit)
            , standardError(std::move(error))
            , delaySeconds(delay)
        {
        }

        QByteArray standardOutput;
        int exitCode = 0;
        QByteArray standardError; // written before the standard output
        double delaySeconds = 0;  // waited before anything is written
    };

    FakeYtDlp();

    // The script, executable; copies of it behave the same.
    QString program() const;
    // Writes the script to another path (made executable), e.g. a packaged-program location.
    void writeProgramTo(const QString &path) const;
    QByteArray script() const;

    // Run n (counting from 0) answers with response n; the last one repeats.
    void setResponses(const QList<Response> &responses);
    void setUpdateExitCode(int exitCode);
    // Forgets the recorded runs.
    void clearRuns();

    int runCount() const;
    QStringList arguments(int run) const;
    // The run's PYTHONIOENCODING, or "<unset>".
    QString pythonIOEncoding(int run) const;

    int updateCount() const;
    QStringList updateArguments() const;
    QString updateProgram() const;        // the path the update ran from
    QString updatePythonIOEncoding() const;

    // The line the self-update appends to its own file.
    static QByteArray updateMark() { return "# updated\n"; }

private:
    QString statePath(const QString &name) const;
    QByteArray readState(const QString &name) const;
    void writeState(const QString &name, const QByteArray &data) const;

    QTemporaryDir m_dir;
};
