/*
 * Checks how the page controller turns each store status kind into a card with a symbol, title,
 * detail and tone, where only the error card carries the store's message. It also checks that a
 * controller with no store shows the idle card and cannot join. Finally, once `setTogether`
 * attaches a real store, the controller's card follows that store's join attempt from connecting
 * to failure, and `statusChanged` reports each step.
 */
#include "ui/viewmodels/VedozAzozuverPageController.h"

#include "Settle.h"
#include "TestDefaults.h"
#include "TestMain.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using Kind = VedozAzozuverStore::StatusKind;
using Tone = VedozAzozuverPageController::Tone;

class tst_VedozAzozuverPageController : public QObject
{
    Q_OBJECT

private slots:
    void statusCard_data();
    void statusCard();
    void withoutAStoreThereIsNoSession();
    void cardFollowsTheStore();
};

// One row per status kind. Every detail is fixed text except in the error row, where it must equal
// the message passed to `statusCard` in `statusCard()`.
void tst_VedozAzozuverPageController::statusCard_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<Tone>("tone");

    QTest::newRow("idle") << Kind::Idle << QStringLiteral("person.2.slash") << QStringLiteral("Sin sesión")
                          << QStringLiteral("Crea sesión en Android y pega enlace aquí.") << Tone::Muted;
    QTest::newRow("connecting") << Kind::Connecting << QStringLiteral("antenna.radiowaves.left.and.right")
                                << QStringLiteral("Conectando…") << QStringLiteral("Buscando anfitrión en red local.")
                                << Tone::Waiting;
    QTest::newRow("waiting for approval") << Kind::WaitingApproval << QStringLiteral("hourglass")
                                          << QStringLiteral("Esperando aprobación")
                                          << QStringLiteral("Anfitrión debe aceptar este equipo.") << Tone::Waiting;
    QTest::newRow("joined") << Kind::Joined << QStringLiteral("person.2.fill") << QStringLiteral("Sesión conectada")
                            << QStringLiteral("Cola y reproducción están sincronizadas.") << Tone::Connected;
    // Only an error shows the store's message.
    QTest::newRow("error") << Kind::Error << QStringLiteral("exclamationmark.triangle.fill")
                           << QStringLiteral("No se pudo conectar") << QStringLiteral("El anfitrión cerró la sesión.")
                           << Tone::Failed;
}

void tst_VedozAzozuverPageController::statusCard()
{
    QFETCH(Kind, kind);
    QFETCH(QString, symbol);
    QFETCH(QString, title);
    QFETCH(QString, detail);
    QFETCH(Tone, tone);

    // Every row receives the same message. The non-error rows expect their own fixed detail, so a
    // card that leaked the message into them would fail those rows.
    const auto card = VedozAzozuverPageController::statusCard(kind, QStringLiteral("El anfitrión cerró la sesión."));
    QCOMPARE(card.symbol, symbol);
    QCOMPARE(card.title, title);
    QCOMPARE(card.detail, detail);
    QCOMPARE(card.tone, tone);
}

void tst_VedozAzozuverPageController::withoutAStoreThereIsNoSession()
{
    // With no store set, the getters must fall back to the idle card, the same one as the "idle"
    // row.
    VedozAzozuverPageController model;
    QCOMPARE(model.statusTitle(), QStringLiteral("Sin sesión"));
    QCOMPARE(model.statusSymbol(), QStringLiteral("person.2.slash"));
    QCOMPARE(model.statusTone(), Tone::Muted);
    // Without a store there is nothing to join through, so `canJoin` is false.
    QVERIFY(!model.canJoin());
}

// A join to a closed port on this machine: connecting at once, then the store's own error.
void tst_VedozAzozuverPageController::cardFollowsTheStore()
{
    // The store gets the isolated test defaults and an address on port 9. The join below names its
    // own host and port in the link text.
    VedozAzozuverStore store(testDefaults(), QStringLiteral("http://127.0.0.1:9"));
    VedozAzozuverPageController model;
    model.setTogether(&store);
    // The spy is made after `setTogether`, so any change signalled by the attach itself is not
    // counted; only the join's changes are.
    QSignalSpy changes(&model, &VedozAzozuverPageController::statusChanged);

    quint16 closedPort = 0;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        closedPort = server.serverPort();
    }
    // The link is the host, the closed port and the fields s1 and k1 joined by '|'. The player is
    // a null pointer of type `MusicPlayer *`.
    store.join(QStringLiteral("127.0.0.1|%1|s1|k1").arg(closedPort), QStringLiteral("Ana"),
               static_cast<MusicPlayer *>(nullptr));
    // Exactly one change has arrived before `join` returns, so the switch to connecting happens
    // during the call, before any network reply.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(model.statusTitle(), QStringLiteral("Conectando…"));
    QCOMPARE(model.statusTone(), Tone::Waiting);

    // The refused connection is reported later, so this condition is checked while events are
    // processed, until it holds.
    SETTLE_VERIFY(model.statusTone() == Tone::Failed);
    QVERIFY(!store.statusMessage().isEmpty());
    // In the error card the detail is the store's own message, checked non-empty just above, not
    // fixed text.
    QCOMPARE(model.statusDetail(), store.statusMessage());
    QCOMPARE(model.statusTitle(), QStringLiteral("No se pudo conectar"));
}

ZZ_TEST_MAIN(tst_VedozAzozuverPageController)
#include "tst_VedozAzozuverPageController.moc"
