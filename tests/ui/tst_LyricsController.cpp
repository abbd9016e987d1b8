#include "ui/viewmodels/LyricsController.h"

#include "catalog/LyricsReader.h"
#include "catalog/LyricsService.h"
#include "platform/Http.h"
#include "platform/ServiceConfig.h"

#include "FakeHttpServer.h"
#include "TestMain.h"
#include "TestTracks.h"
#include "Settle.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <coroutine>
#include <memory>
#include <stdexcept>

namespace {

Track song(const QString &title)
{
    return testTrack({.url = QUrl(QStringLiteral("https://media.test/%1.m4a").arg(title)),
                      .title = title,
                      .album = QStringLiteral("Disco")});
}

// One lookup the fake service has been asked; it resumes inside answer(), so that once answer() returns,
// everything the answer sets off has happened.
struct PendingLookup
{
    Track track;
    std::optional<LyricsResult> result; // none: the lookup throws
    bool answered = false;
    std::coroutine_handle<> waiting;

    void answer(std::optional<LyricsResult> lyrics)
    {
        result = std::move(lyrics);
        answered = true;
        if (const auto resuming = std::exchange(waiting, {}))
            resuming.resume();
    }
};

struct AnswerOf
{
    PendingLookup *pending;
    bool await_ready() const noexcept { return pending->answered; }
    void await_suspend(std::coroutine_handle<> handle) noexcept { pending->waiting = handle; }
    void await_resume() const noexcept {}
};

// A lyrics service that answers each lookup only when the test says so, in any order.
class ScriptedLyrics
{
public:
    LyricsController::Fetch fetch()
    {
        return [this](Track track) { return run(std::move(track)); };
    }

    PendingLookup &lookup(qsizetype index) { return *m_lookups.at(index); }
    qsizetype count() const { return m_lookups.size(); }

private:
    QCoro::Task<LyricsResult> run(Track track)
    {
        m_lookups.push_back(std::make_shared<PendingLookup>());
        const std::shared_ptr<PendingLookup> pending = m_lookups.back();
        pending->track = std::move(track);
        co_await AnswerOf{pending.get()};
        if (!pending->result)
            throw std::runtime_error("no lyrics");
        co_return *pending->result;
    }

    QList<std::shared_ptr<PendingLookup>> m_lookups;
};

LyricsResult lyrics(const QString &plain)
{
    return {plain, QStringLiteral("[00:01.00] ") + plain};
}

} // namespace

class tst_LyricsController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void throughTheService_data();
    void throughTheService();
    void noTrackMakesNoRequest();
    void newerTrackWins();
    void sameTrackDoesNotLookAgain();
    void destroyedMidRequestWritesNothing();
    void lineSpacingOnEveryBlock();

private:
    Http m_http;
    ServiceConfig m_config;
    FakeHttpServer m_server;
};

void tst_LyricsController::initTestCase()
{
    m_config.lyricsOrigin = m_server.origin();
}

void tst_LyricsController::init()
{
    m_server.clearRoutes();
    m_server.clearRequests();
}

void tst_LyricsController::throughTheService_data()
{
    QTest::addColumn<FakeReply>("lookup");
    QTest::addColumn<FakeReply>("search");
    QTest::addColumn<LyricsController::State>("state");
    QTest::addColumn<QString>("text");

    const FakeReply miss = FakeReply::json("null");
    QTest::newRow("found") << FakeReply::json(R"({"plainLyrics":"Hola\nmundo","syncedLyrics":"[00:01.00] Hola"})")
                           << FakeReply::json("[]") << LyricsController::State::Text << "Hola\nmundo";
    // Markup in the lyrics is text, kept as it came.
    QTest::newRow("markup kept literally") << FakeReply::json(R"({"plainLyrics":"<b>x</b>","syncedLyrics":null})")
                                           << FakeReply::json("[]") << LyricsController::State::Text << "<b>x</b>";
    QTest::newRow("not found") << miss << FakeReply::json("[]") << LyricsController::State::NotFound << "";
    QTest::newRow("refused") << miss << FakeReply::json("[]", 500) << LyricsController::State::NotFound << "";
    QTest::newRow("transport failure") << FakeReply::dropped() << FakeReply::dropped() << LyricsController::State::NotFound << "";
}

void tst_LyricsController::throughTheService()
{
    QFETCH(FakeReply, lookup);
    QFETCH(FakeReply, search);
    m_server.route(QStringLiteral("/api/get"), lookup);
    m_server.route(QStringLiteral("/api/search"), search);

    // As the sheet has it: the reader the application publishes, given as a property.
    LyricsReader reader{LyricsService(m_http, m_config)};
    LyricsController model;
    model.setReader(&reader);
    model.setTrack(song(QStringLiteral("Canción")));
    // A new sheet shows the spinner before its lookup has begun.
    QCOMPARE(model.state(), LyricsController::State::Loading);
    QVERIFY(model.loading());
    QSignalSpy finished(&model, &LyricsController::finished);
    model.componentComplete();
    SETTLE_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QTEST(model.state(), "state");
    QTEST(model.text(), "text");
    QVERIFY(!model.loading());
    QVERIFY(!m_server.requests().isEmpty());
}

void tst_LyricsController::noTrackMakesNoRequest()
{
    ScriptedLyrics service;
    LyricsController model(service.fetch());
    model.setTrack(Track());
    model.componentComplete();
    QCOMPARE(service.count(), 0);
    QCOMPARE(model.state(), LyricsController::State::NotFound);
    QCOMPARE(LyricsController::notFoundText(), QStringLiteral("Letra no disponible"));
    QCOMPARE(LyricsController::loadingText(), QStringLiteral("Buscando letra…"));
}

void tst_LyricsController::newerTrackWins()
{
    ScriptedLyrics service;
    LyricsController model(service.fetch());
    const Track a = song(QStringLiteral("A"));
    const Track b = song(QStringLiteral("B"));
    const Track c = song(QStringLiteral("C"));
    model.setTrack(a);
    model.componentComplete();
    service.lookup(0).answer(lyrics(QStringLiteral("letra A")));
    QCOMPARE(model.text(), QStringLiteral("letra A"));

    // A new song clears the old lyrics at once and shows the spinner.
    model.setTrack(b);
    QCOMPARE(model.state(), LyricsController::State::Loading);
    QCOMPARE(model.text(), QString());
    model.setTrack(c);
    QCOMPARE(service.count(), 3);
    QCOMPARE(service.lookup(1).track, b);
    QCOMPARE(service.lookup(2).track, c);

    // C answers first; B's late answers, found or failed, change nothing.
    service.lookup(2).answer(lyrics(QStringLiteral("letra C")));
    QCOMPARE(model.text(), QStringLiteral("letra C"));
    service.lookup(1).answer(lyrics(QStringLiteral("letra B")));
    QCOMPARE(model.state(), LyricsController::State::Text);
    QCOMPARE(model.text(), QStringLiteral("letra C"));

    // While a lookup for D runs, B's failure would show "not found": it must not.
    const Track d = song(QStringLiteral("D"));
    model.setTrack(d);
    model.setTrack(b);
    service.lookup(3).answer(std::nullopt);
    QCOMPARE(model.state(), LyricsController::State::Loading);
    service.lookup(4).answer(lyrics(QStringLiteral("letra B otra vez")));
    QCOMPARE(model.text(), QStringLiteral("letra B otra vez"));
}

void tst_LyricsController::sameTrackDoesNotLookAgain()
{
    ScriptedLyrics service;
    LyricsController model(service.fetch());
    const Track a = song(QStringLiteral("A"));
    model.setTrack(a);
    model.componentComplete();
    Track renamed = a;
    renamed.title = QStringLiteral("A (en vivo)");
    model.setTrack(renamed);
    QCOMPARE(service.count(), 1);
    service.lookup(0).answer(std::nullopt);
    QCOMPARE(model.state(), LyricsController::State::NotFound);
}

void tst_LyricsController::destroyedMidRequestWritesNothing()
{
    ScriptedLyrics service;
    auto model = std::make_unique<LyricsController>(service.fetch());
    model->setTrack(song(QStringLiteral("A")));
    model->componentComplete();
    QCOMPARE(service.count(), 1);
    model.reset();
    // Resuming the lookup must not touch the destroyed sheet (the sanitizer build catches it if it does).
    service.lookup(0).answer(lyrics(QStringLiteral("tarde")));
    QVERIFY(service.lookup(0).answered);
}

void tst_LyricsController::lineSpacingOnEveryBlock()
{
    QTextDocument document;
    document.setPlainText(QStringLiteral("uno\ndos\n\ntres"));
    QCOMPARE(document.blockCount(), 4);
    LyricsController::applyLineSpacing(&document, LyricsController::lineSpacing);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QCOMPARE(block.blockFormat().lineHeightType(), int(QTextBlockFormat::LineDistanceHeight));
        QCOMPARE(block.blockFormat().lineHeight(), 8.0);
    }
    QCOMPARE(document.toPlainText(), QStringLiteral("uno\ndos\n\ntres"));

    // The text edit calls it again from its own change report: a second run must change nothing, or the
    // report and the call would chase each other.
    QSignalSpy changed(&document, &QTextDocument::contentsChanged);
    LyricsController::applyLineSpacing(&document, LyricsController::lineSpacing);
    QCOMPARE(changed.count(), 0);
}

ZZ_TEST_MAIN(tst_LyricsController)
#include "tst_LyricsController.moc"
