#pragma once
// Zip archives written byte by byte, for the entries libzip would never write: links and FIFOs with any
// name, wrong CRCs, sizes that lie, empty names, more entries than a plain end record can count.

#include <QByteArray>
#include <QList>
#include <sys/stat.h>
#include <zlib.h>

namespace platform::zip::test {

struct CraftEntry {
    QByteArray name;
    QByteArray data;    // as stored (raw deflate when method is 8)
    quint16 method = 0; // 0 stored, 8 deflate
    quint32 crc = 0;
    quint32 size = 0; // uncompressed
    quint8 opsys = 3; // Unix
    quint32 mode = S_IFREG | 0644;
};

// A stored entry whose CRC and size match its content.
inline CraftEntry storedEntry(const QByteArray& name, const QByteArray& content,
                              quint32 mode = S_IFREG | 0644) {
    CraftEntry e;
    e.name = name;
    e.data = content;
    e.crc = quint32(crc32(0L, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
    e.size = quint32(content.size());
    e.mode = mode;
    return e;
}

// Raw deflate of `blocks` blocks of zeros (1 MiB each unless told), built from one flushed block repeated,
// with its CRC.
inline CraftEntry zeroBomb(const QByteArray& name, quint32 blocks, int blockBytes = 1 << 20) {
    const QByteArray zeros(blockBytes, '\0');
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray block(1 << 16, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
    z.avail_in = uInt(zeros.size());
    z.next_out = reinterpret_cast<Bytef*>(block.data());
    z.avail_out = uInt(block.size());
    deflate(&z, Z_FULL_FLUSH);
    block.resize(block.size() - int(z.avail_out));
    deflateEnd(&z);
    const uLong blockCrc = crc32(0L, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(zeros.size()));
    CraftEntry e;
    e.name = name;
    e.method = 8;
    uLong crc = 0;
    for (quint32 i = 0; i < blocks; ++i) {
        e.data += block;
        crc = crc32_combine(crc, blockCrc, zeros.size());
    }
    e.data += QByteArray("\x01\x00\x00\xff\xff", 5); // the final, empty stored block
    e.crc = quint32(crc);
    e.size = blocks * quint32(blockBytes);
    return e;
}

namespace detail {
inline void put16(QByteArray& b, quint32 v) {
    b.append(char(v & 0xff)).append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, quint32 v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
inline void put64(QByteArray& b, quint64 v) {
    put32(b, quint32(v & 0xffffffffu));
    put32(b, quint32(v >> 32));
}
} // namespace detail

inline QByteArray craftZip(const QList<CraftEntry>& entries) {
    using namespace detail;
    QByteArray out;
    QByteArray central;
    for (const CraftEntry& e : entries) {
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 name
        put16(out, e.method);
        put16(out, 0);
        put16(out, 0x21); // 1 January 1980
        put32(out, e.crc);
        put32(out, quint32(e.data.size()));
        put32(out, e.size);
        put16(out, quint32(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;

        put32(central, 0x02014b50);
        put16(central, (quint32(e.opsys) << 8) | 20);
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, e.method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, e.crc);
        put32(central, quint32(e.data.size()));
        put32(central, e.size);
        put16(central, quint32(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.mode << 16);
        put32(central, offset);
        central += e.name;
    }
    const quint64 centralOffset = quint64(out.size());
    out += central;
    const quint64 count = quint64(entries.size());
    const bool zip64 = count > 0xffff;
    if (zip64) {
        const quint64 recordOffset = quint64(out.size());
        put32(out, 0x06064b50);
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, quint64(central.size()));
        put64(out, centralOffset);
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, recordOffset);
        put32(out, 1);
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, zip64 ? 0xffff : quint32(count));
    put16(out, zip64 ? 0xffff : quint32(count));
    put32(out, quint32(central.size()));
    put32(out, quint32(centralOffset));
    put16(out, 0);
    return out;
}

} // namespace platform::zip::test
