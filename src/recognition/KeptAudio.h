#pragma once

#include "recognition/AudioBlock.h"

#include <QByteArray>
#include <QList>

#include <chrono>

// The most recent audio heard, up to a limit, as the blocks arrived (16-bit interleaved at the source's rate
// and channel count). Copies share the blocks.
class KeptAudio
{
public:
    static constexpr std::chrono::seconds defaultLimit{120};

    explicit KeptAudio(std::chrono::seconds limit = defaultLimit);

    // Adds the block's whole frames and drops the oldest beyond the limit. A block whose rate or channel count
    // differs from the kept audio replaces all of it; an empty or formatless block is ignored.
    void append(const AudioBlock &block);
    void clear();

    int sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    qint64 frames() const { return m_frames; }
    double seconds() const { return m_sampleRate > 0 ? double(m_frames) / m_sampleRate : 0; }
    // The kept samples, oldest first.
    const QList<QByteArray> &chunks() const { return m_chunks; }

private:
    qint64 frameBytes() const { return qint64(sizeof(qint16)) * m_channels; }

    std::chrono::seconds m_limit;
    int m_sampleRate = 0;
    int m_channels = 0;
    qint64 m_frames = 0;
    QList<QByteArray> m_chunks;
};
