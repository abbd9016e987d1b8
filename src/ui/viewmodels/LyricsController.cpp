#include "ui/viewmodels/LyricsController.h"

#include "catalog/LyricsError.h"
#include "catalog/LyricsReader.h"
#include "platform/FailureReason.h"

#include <QLoggingCategory>
#include <QQuickTextDocument>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <utility>

Q_LOGGING_CATEGORY(lyricsViewLog, "zeduzizuz.views.lyrics", QtWarningMsg)

const QString LyricsController::loadingMessage = QStringLiteral("Buscando letra…");
const QString LyricsController::notFoundMessage = QStringLiteral("Letra no disponible");

LyricsController::LyricsController(QObject *parent)
    : LyricsController(Fetch{}, parent)
{
}

LyricsController::LyricsController(Fetch fetch, QObject *parent)
    : QObject(parent)
    , m_fetch(std::move(fetch))
{
}

// The running lookup checks its QPointer and writes nothing once the sheet has gone.
LyricsController::~LyricsController() = default;

void LyricsController::applyLineSpacing(QTextDocument *document, double spacing)
{
    if (!document)
        return;
    // A text edit reports a format change as a change of its text: blocks already spaced are left alone, so
    // that a handler of that report which calls this again ends there.
    const auto spaced = [spacing](const QTextBlock &block) {
        const QTextBlockFormat format = block.blockFormat();
        return format.lineHeightType() == QTextBlockFormat::LineDistanceHeight && format.lineHeight() == spacing;
    };
    bool editing = false;
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (spaced(block))
            continue;
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        QTextBlockFormat format = block.blockFormat();
        format.setLineHeight(spacing, QTextBlockFormat::LineDistanceHeight);
        QTextCursor blockCursor(block);
        blockCursor.setBlockFormat(format);
    }
    if (editing)
        cursor.endEditBlock();
}

void LyricsController::applyLineSpacing(QQuickTextDocument *document)
{
    if (document)
        applyLineSpacing(document->textDocument(), lineSpacing);
}

LyricsReader *LyricsController::reader() const
{
    return m_reader;
}

void LyricsController::setReader(LyricsReader *reader)
{
    if (reader == m_reader)
        return;
    m_reader = reader;
    m_fetch = {};
    // The reader's lookups do not use it after they start, and the application's outlives the sheet.
    if (reader)
        m_fetch = [reader](Track track) { return reader->fetch(std::move(track)); };
    emit readerChanged();
}

void LyricsController::setTrack(const Track &track)
{
    if (track == m_track)
        return;
    m_track = track;
    emit trackChanged();
    if (m_complete && m_runningFor != track.id)
        start();
}

LyricsController::State LyricsController::state() const
{
    if (m_loading)
        return State::Loading;
    return m_lyrics ? State::Text : State::NotFound;
}

QString LyricsController::text() const
{
    return m_loading || !m_lyrics ? QString() : m_lyrics->plain;
}

void LyricsController::componentComplete()
{
    m_complete = true;
    start();
}

void LyricsController::start()
{
    m_runningFor = m_track.id;
    run(++m_generation, m_track.id.isNull() ? std::nullopt : std::optional<Track>(m_track));
}

QCoro::Task<> LyricsController::run(quint64 generation, std::optional<Track> track)
{
    QPointer<LyricsController> self(this);
    // The previous song's lyrics never stand under the new one.
    setOutcome(true, std::nullopt);
    if (!track || !m_fetch) {
        setOutcome(false, std::nullopt);
        emit finished();
        co_return;
    }
    std::optional<LyricsResult> found;
    try {
        auto fetching = m_fetch(std::move(*track));
        found = co_await std::move(fetching);
    } catch (const LyricsError &) {
        // Not found, refused and failed lookups all end in the same notice.
        qCDebug(lyricsViewLog) << "no lyrics for the song";
    } catch (...) {
        qCWarning(lyricsViewLog) << "lyrics lookup failed:" << FailureReason::current();
    }
    if (!self || self->m_generation != generation)
        co_return;
    self->setOutcome(false, found);
    emit self->finished();
}

void LyricsController::setOutcome(bool loading, const std::optional<LyricsResult> &lyrics)
{
    if (loading == m_loading && lyrics == m_lyrics)
        return;
    m_loading = loading;
    m_lyrics = lyrics;
    emit stateChanged();
}
