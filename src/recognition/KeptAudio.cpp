/*
 * Keeps a sliding window of recent 16-bit audio as a list of byte chunks. Each append trims the
 * block to whole frames and starts over when the format changes. It then drops or slices the
 * oldest chunks until the frame count fits within the limit in seconds times the rate.
 */
#include "recognition/KeptAudio.h"

KeptAudio::KeptAudio(std::chrono::seconds limit)
    : m_limit(limit)
{
}

void KeptAudio::append(const AudioBlock &block)
{
    if (block.sampleRate <= 0 || block.channels <= 0 || block.frames() == 0)
        return;
    if (block.sampleRate != m_sampleRate || block.channels != m_channels) {
        clear();
        m_sampleRate = block.sampleRate;
        m_channels = block.channels;
    }
    const qint64 frames = block.frames();
    const qint64 bytes = frames * frameBytes();
    m_chunks.append(bytes == block.samples.size() ? block.samples : block.samples.first(bytes));
    m_frames += frames;

    // For example, with a 120 s limit at 48000 Hz the cap is 5,760,000 frames. At 5,760,100 frames
    // the excess is 100, so an oldest chunk of 1024 frames loses its first 100 frames and keeps
    // 924.
    const qint64 limit = qint64(m_limit.count()) * m_sampleRate;
    while (m_frames > limit) {
        QByteArray &oldest = m_chunks.first();
        const qint64 excess = m_frames - limit;
        const qint64 oldestFrames = oldest.size() / frameBytes();
        if (oldestFrames <= excess) {
            m_frames -= oldestFrames;
            m_chunks.removeFirst();
        } else {
            oldest = oldest.sliced(excess * frameBytes());
            m_frames -= excess;
        }
    }
}

void KeptAudio::clear()
{
    m_chunks.clear();
    m_frames = 0;
    m_sampleRate = 0;
    m_channels = 0;
}
