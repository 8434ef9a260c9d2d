#pragma once
// The picture format named by a file's first bytes. A reader told its format opens only that
// format's decoder; one left to find out asks every installed image plug-in, loading them all.

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QImageReader>

namespace engine {

// "png", "jpeg", "gif", "webp", "bmp" or "ico" from a file's first 12 bytes; empty for
// anything else (the reader then finds the format itself).
inline QByteArray imageFormatOfHead(const QByteArray& head) {
    if (head.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if (head.startsWith("\xff\xd8\xff"))
        return "jpeg";
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return "gif";
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return "webp";
    if (head.startsWith("BM"))
        return "bmp";
    if (head.size() >= 4 && head.startsWith(QByteArray("\0\0\1\0", 4)))
        return "ico";
    return {};
}

// Tells `reader` the format its device or file starts with, when it is one of those.
inline void nameImageFormat(QImageReader& reader) {
    QByteArray head;
    if (QIODevice* device = reader.device(); device && device->isOpen()) {
        head = device->peek(12);
    } else if (!reader.fileName().isEmpty()) {
        QFile file(reader.fileName());
        if (file.open(QIODevice::ReadOnly))
            head = file.read(12);
    }
    // Named, it is not to search: a reader that may search asks every plug-in first.
    if (const QByteArray format = imageFormatOfHead(head); !format.isEmpty()) {
        reader.setFormat(format);
        reader.setAutoDetectImageFormat(false);
    }
}

// Has `reader` read the picture file `path` through `file`, opened once for both its first
// bytes and the decoder, its format named; `file` lives as long as the reading.
inline void readImageFile(QImageReader& reader, QFile& file, const QString& path) {
    file.setFileName(path);
    if (file.open(QIODevice::ReadOnly))
        reader.setDevice(&file);
    else
        reader.setFileName(path);
    nameImageFormat(reader);
}

}  // namespace engine
