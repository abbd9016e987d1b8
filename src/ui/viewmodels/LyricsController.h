#pragma once

#include "catalog/LyricsResult.h"
#include "catalog/Track.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QQmlParserStatus>
#include <QString>
#include <QUuid>
#include <QtQml/qqml.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class LyricsReader;
class QTextDocument;

// The lyrics sheet: `LyricsController { reader: App.lyricsReader; track: player.track }`, made fresh for each
// opening. Looks the song's lyrics up when the sheet is complete and again whenever it is given a song with
// another id; only the plain text is shown. A lookup that a newer one replaced, or whose sheet has gone,
// writes nothing.
class LyricsController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_MOC_INCLUDE("catalog/LyricsReader.h")
    // Where songs are looked up; it must outlive the model.
    Q_PROPERTY(LyricsReader *reader READ reader WRITE setReader NOTIFY readerChanged)
    // A track with a null id (the player's empty track) stands for no song.
    Q_PROPERTY(Track track READ track WRITE setTrack NOTIFY trackChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // The plain lyrics; empty unless state is Text.
    Q_PROPERTY(QString text READ text NOTIFY stateChanged)
    Q_PROPERTY(QString loadingText READ loadingText CONSTANT)
    Q_PROPERTY(QString notFoundText READ notFoundText CONSTANT)

public:
    enum class State { Loading, Text, NotFound };
    Q_ENUM(State)

    using Fetch = std::function<QCoro::Task<LyricsResult>(Track)>;

    static const QString loadingMessage;
    static const QString notFoundMessage;
    static constexpr double lineSpacing = 8;

    explicit LyricsController(QObject *parent = nullptr);
    // Looks lyrics up through `fetch`; starts at componentComplete() like the sheet's.
    explicit LyricsController(Fetch fetch, QObject *parent = nullptr);
    ~LyricsController() override;

    // Puts `spacing` pixels between the lines of every block of `document`. Setting a text edit's text
    // replaces its blocks, so call it after every change of the text.
    static void applyLineSpacing(QTextDocument *document, double spacing);
    Q_INVOKABLE static void applyLineSpacing(QQuickTextDocument *document);

    LyricsReader *reader() const;
    void setReader(LyricsReader *reader);
    Track track() const { return m_track; }
    void setTrack(const Track &track);

    State state() const;
    bool loading() const { return m_loading; }
    QString text() const;
    static QString loadingText() { return loadingMessage; }
    static QString notFoundText() { return notFoundMessage; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void readerChanged();
    void trackChanged();
    void stateChanged();
    // A lookup has written its outcome.
    void finished();

private:
    void start();
    QCoro::Task<> run(quint64 generation, std::optional<Track> track);
    void setOutcome(bool loading, const std::optional<LyricsResult> &lyrics);

    QPointer<LyricsReader> m_reader;
    Fetch m_fetch;
    Track m_track;
    bool m_complete = false;
    // The id the running lookup is for; a null id for no song.
    std::optional<QUuid> m_runningFor;
    quint64 m_generation = 0;
    bool m_loading = true;
    std::optional<LyricsResult> m_lyrics;
};
