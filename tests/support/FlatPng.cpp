/*
 * Builds PNG files in memory without holding the whole image. flatPng and flatMonoPng each prepare
 * one row of pixel data, led by its filter byte. rowsPng writes the signature and the header
 * chunk, then deflates that same row height times into a single IDAT chunk and closes with IEND.
 * appendChunk frames each chunk with its big-endian length and a CRC computed over the type and
 * data.
 */
#include "tests/support/FlatPng.h"

#include <QtEndian>

#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace ventrix::test {

namespace {

void appendChunk(QByteArray& png, const char type[4], const QByteArray& data) {
    char length[4];
    qToBigEndian(quint32(data.size()), length);
    png.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    char crc[4];
    // The CRC covers the type and data but not the length.
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))), crc);
    png.append(crc, 4);
}

// The PNG of height equal rows; row starts with its filter byte.
QByteArray rowsPng(int width, int height, char bits, char colourType, const std::vector<unsigned char>& row) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    // The 13-byte header holds width, height, bit depth and colour type. Compression, filter and
    // interlace stay 0.
    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = bits;
    header[9] = colourType;
    appendChunk(png, "IHDR", header);
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    QByteArray idat;
    unsigned char out[1 << 16];
    // Runs one pass beyond the last row. That pass feeds no input and asks Z_FINISH to flush the
    // stream's end.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : const_cast<unsigned char*>(row.data());
        z.avail_in = last ? 0 : uInt(row.size());
        int status = Z_OK;
        do {
            z.next_out = out;
            z.avail_out = sizeof out;
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR)
                throw std::runtime_error("deflate failed");
            idat.append(reinterpret_cast<const char*>(out), qsizetype(sizeof out - z.avail_out));
        } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    appendChunk(png, "IDAT", idat);
    appendChunk(png, "IEND", QByteArray());
    return png;
}

} // namespace

QByteArray flatPng(int width, int height, QColor colour) {
    // Filter "none", then the pixels.
    std::vector<unsigned char> row(1 + std::size_t(width) * 3, 0);
    for (std::size_t x = 0; x < std::size_t(width); ++x) {
        row[1 + 3 * x] = uchar(colour.red());
        row[2 + 3 * x] = uchar(colour.green());
        row[3 + 3 * x] = uchar(colour.blue());
    }
    // Bit depth 8 with colour type 2 is 8-bit RGB per the PNG standard.
    return rowsPng(width, height, 8, 2, row);
}

QByteArray flatMonoPng(int width, int height) {
    // One filter byte plus the width in bits rounded up to whole bytes. For example, a width of 10
    // gives 1 + 2 = 3 bytes. All bits set is white in 1-bit grey.
    std::vector<unsigned char> row(1 + (std::size_t(width) + 7) / 8, 0xff);
    row[0] = 0;
    // Colour type 0 is greyscale.
    return rowsPng(width, height, 1, 0, row);
}

} // namespace ventrix::test
