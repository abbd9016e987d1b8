#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

// One stretch of captured audio: signed 16-bit samples in the machine's byte order, channels interleaved.
struct AudioBlock
{
    QByteArray samples;
    int sampleRate = 0;
    int channels = 0;

    qint64 frames() const
    {
        return channels > 0 ? samples.size() / (qint64(sizeof(qint16)) * channels) : 0;
    }
};

Q_DECLARE_METATYPE(AudioBlock)
