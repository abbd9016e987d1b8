// The desktop's settings portal for the tests, in a process of its own on the session bus its environment
// names, as on a desktop: nothing of the portal runs inside the process under test. A portal object served
// from the test's own process registers the bus's types there and so hid a client that never heard a change.
//
//   fake-settings-portal [--hold-replies] VALUE
//
// VALUE is the colour scheme: a number (1 dark, 2 light, 0 no preference) sent as a uint32, "text:WORD"
// sent as a string, or "absent" for a portal without the key. Lines on standard input:
//   set VALUE                       the scheme changes, and SettingChanged says so
//   announce NAMESPACE KEY VALUE    SettingChanged for any setting; the scheme stays
//   release                         held Read calls are answered
// Standard output says "ready" once the portal's name is owned, "ok" after each line is done, "read N"
// when the Nth Read call comes in and "error ..." for a line it does not understand. It ends with its
// standard input.

#include "FakeSettingsPortal.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>

#include <cstdio>
#include <optional>

#include <unistd.h>

namespace {

std::optional<QVariant> valueFrom(const QString &word)
{
    if (word == QLatin1String("absent"))
        return QVariant();
    if (word.startsWith(QLatin1String("text:")))
        return QVariant(word.mid(5));
    bool number = false;
    const uint value = word.toUInt(&number);
    if (!number)
        return std::nullopt;
    return QVariant::fromValue(value);
}

void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray obey(FakeSettingsPortal &portal, const QStringList &words)
{
    const QString command = words.value(0);
    if (command == QLatin1String("set") && words.size() == 2) {
        const std::optional<QVariant> value = valueFrom(words.at(1));
        if (!value)
            return "error bad value";
        portal.change(*value);
        return "ok";
    }
    if (command == QLatin1String("announce") && words.size() == 4) {
        const std::optional<QVariant> value = valueFrom(words.at(3));
        if (!value || !value->isValid())
            return "error bad value";
        portal.announce(words.at(1), words.at(2), *value);
        return "ok";
    }
    if (command == QLatin1String("release") && words.size() == 1) {
        portal.releaseReplies();
        return "ok";
    }
    return "error unknown command";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    const bool hold = arguments.removeAll(QStringLiteral("--hold-replies")) > 0;
    const std::optional<QVariant> colorScheme = arguments.size() == 1 ? valueFrom(arguments.at(0)) : std::nullopt;
    if (!colorScheme) {
        std::fputs("usage: fake-settings-portal [--hold-replies] VALUE\n", stderr);
        return 2;
    }

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fputs("no session bus\n", stderr);
        return 1;
    }
    FakeSettingsPortal portal(bus, *colorScheme);
    portal.setHoldReplies(hold);
    QObject::connect(&portal, &FakeSettingsPortal::readCalled, [](int reads) { say("read " + QByteArray::number(reads)); });
    if (!bus.registerObject(FakeSettingsPortal::path, &portal,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        || !bus.registerService(FakeSettingsPortal::service)) {
        std::fputs("the portal's name or object is taken\n", stderr);
        return 1;
    }

    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, got);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            if (!line.isEmpty())
                say(obey(portal, line.split(QLatin1Char(' '), Qt::SkipEmptyParts)));
        }
    });
    say("ready");
    return app.exec();
}
