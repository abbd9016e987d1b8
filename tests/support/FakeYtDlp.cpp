/*
 * Keeps the fake program's scripted answers and the records of its runs as small files in a
 * "state" folder of a temporary directory. The shell script reads and writes the same files by
 * name, so this object and every run share state only through them. The constructor writes the
 * script, one default response (empty output, exit 0) and an update status of 1, so self-updates
 * fail until a test sets another. Readers give empty data for a missing file.
 */
#include "FakeYtDlp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The script writes each argument followed by a newline, so the trailing empty piece is dropped:
// "a\nb\n" gives ["a", "b"], and empty data gives an empty list. An argument that holds a newline
// comes back as two.
QStringList splitLines(const QByteArray &data)
{
    QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

FakeYtDlp::FakeYtDlp()
{
    // writeState does not create folders, so this must come before the response and update files
    // are written.
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    writeProgramTo(program());
    // setResponses asserts that the list is not empty.
    setResponses({Response{}});
    setUpdateExitCode(1);
}

QString FakeYtDlp::program() const
{
    return m_dir.filePath(QStringLiteral("yt-dlp"));
}

// The state path is written into the text, so copies made with writeProgramTo record into this
// object's folder too. A run picks its response by counting down from its number to the first exit
// file: with two responses run 5 checks exit-5, 4, 3 and 2, then uses response 1. A successful
// update appends the same line updateMark() returns.
QByteArray FakeYtDlp::script() const
{
    // Small values are read with the shell's own read: the script runs hundreds of times per test, and
    // every cat is a process of its own.
    QByteArray text = R"SH(#!/bin/sh
state='@STATE@'
if [ "$1" = "--update-to" ]; then
    n=0
    if [ -e "$state/update-count" ]; then read -r n < "$state/update-count"; fi
    echo $(( n + 1 )) > "$state/update-count"
    printf '%s\n' "$@" > "$state/update-args"
    printf '%s' "$0" > "$state/update-program"
    printf '%s' "${PYTHONIOENCODING-<unset>}" > "$state/update-env"
    read -r code < "$state/update-exit"
    if [ "$code" = 0 ]; then printf '# updated\n' >> "$0"; fi
    exit "$code"
fi
n=0
if [ -e "$state/count" ]; then read -r n < "$state/count"; fi
n=${n:-0}
# Runs may overlap, and the count then is only where to start looking: a run takes its number by creating
# that number's file, which fails for a number already taken (with `true`: a failed redirection of `:` would
# end the script).
set -C
until { true > "$state/args-$n"; } 2>/dev/null; do n=$(( n + 1 )); done
set +C
echo $(( n + 1 )) > "$state/count"
printf '%s\n' "$@" > "$state/args-$n"
printf '%s' "${PYTHONIOENCODING-<unset>}" > "$state/env-$n"
r=$n
while [ "$r" -gt 0 ] && [ ! -e "$state/exit-$r" ]; do r=$(( r - 1 )); done
read -r delay < "$state/delay-$r"
if [ "$delay" != 0 ]; then sleep "$delay"; fi
if [ -s "$state/stderr-$r" ]; then cat "$state/stderr-$r" >&2; fi
if [ -s "$state/stdout-$r" ]; then cat "$state/stdout-$r"; fi
read -r code < "$state/exit-$r"
exit "$code"
)SH";
    text.replace("@STATE@", QFile::encodeName(statePath({})));
    return text;
}

void FakeYtDlp::writeProgramTo(const QString &path) const
{
    // The target may sit in a folder that does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write the fake yt-dlp to %s", qPrintable(path));
    file.write(script());
    file.close();
    // Permissions are set after closing; owner read, write and execute, group and others read and
    // execute.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::ExeOther);
}

void FakeYtDlp::setResponses(const QList<Response> &responses)
{
    Q_ASSERT(!responses.isEmpty());
    QDir state(statePath({}));
    // Old response files go first: a shorter list must leave no higher-numbered exit file for the
    // script's downward search to find.
    for (const QString &name : state.entryList({QStringLiteral("exit-*"), QStringLiteral("stdout-*"),
                                                QStringLiteral("stderr-*"), QStringLiteral("delay-*")}))
        state.remove(name);
    for (int i = 0; i < responses.size(); ++i) {
        const Response &response = responses.at(i);
        writeState(QStringLiteral("stdout-%1").arg(i), response.standardOutput);
        writeState(QStringLiteral("stderr-%1").arg(i), response.standardError);
        // QByteArray::number writes 0 as "0", which the script compares against to skip sleep; 0.5
        // becomes "0.5" for sleep.
        writeState(QStringLiteral("delay-%1").arg(i), QByteArray::number(response.delaySeconds));
        writeState(QStringLiteral("exit-%1").arg(i), QByteArray::number(response.exitCode));
    }
}

void FakeYtDlp::setUpdateExitCode(int exitCode)
{
    writeState(QStringLiteral("update-exit"), QByteArray::number(exitCode));
}

void FakeYtDlp::clearRuns()
{
    QDir state(statePath({}));
    // Removing "count" and the args files makes run numbers start at 0 again; the responses stay.
    for (const QString &name : state.entryList({QStringLiteral("count"), QStringLiteral("args-*"),
                                                QStringLiteral("env-*"), QStringLiteral("update-count"),
                                                QStringLiteral("update-args"), QStringLiteral("update-program"),
                                                QStringLiteral("update-env")}))
        state.remove(name);
}

int FakeYtDlp::runCount() const
{
    // Counts args files, which a run creates first, so a run still in progress counts, and
    // overlapping runs count even when the count file lags.
    return static_cast<int>(QDir(statePath({})).entryList({QStringLiteral("args-*")}, QDir::Files).size());
}

QStringList FakeYtDlp::arguments(int run) const
{
    return splitLines(readState(QStringLiteral("args-%1").arg(run)));
}

QString FakeYtDlp::pythonIOEncoding(int run) const
{
    return QString::fromUtf8(readState(QStringLiteral("env-%1").arg(run)));
}

int FakeYtDlp::updateCount() const
{
    // trimmed drops the newline echo wrote; a missing file reads as empty and gives 0.
    return readState(QStringLiteral("update-count")).trimmed().toInt();
}

QStringList FakeYtDlp::updateArguments() const
{
    return splitLines(readState(QStringLiteral("update-args")));
}

QString FakeYtDlp::updateProgram() const
{
    return QString::fromUtf8(readState(QStringLiteral("update-program")));
}

QString FakeYtDlp::updatePythonIOEncoding() const
{
    return QString::fromUtf8(readState(QStringLiteral("update-env")));
}

QString FakeYtDlp::statePath(const QString &name) const
{
    const QString state = m_dir.filePath(QStringLiteral("state"));
    // An empty name gives the folder itself.
    return name.isEmpty() ? state : state + QLatin1Char('/') + name;
}

QByteArray FakeYtDlp::readState(const QString &name) const
{
    QFile file(statePath(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void FakeYtDlp::writeState(const QString &name, const QByteArray &data) const
{
    QFile file(statePath(name));
    // Truncates, so a shorter value leaves nothing of the old one; a write that cannot open ends
    // the test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(statePath(name)));
    file.write(data);
}
