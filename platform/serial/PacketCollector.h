#pragma once
// Cuts a byte stream into packets "$" ... CR. Bytes outside a packet (line feeds, noise) are dropped; a "$"
// inside an unterminated packet starts a new one and the broken one is dropped; a packet that grows beyond
// the size limit without its CR is dropped whole. Pure: no port, no events, no clock.

#include <QByteArray>
#include <QByteArrayView>
#include <deque>

namespace platform::serial {

class PacketCollector {
public:
    // Large enough for the longest reply of any box (sample transfers of about 100 KB).
    static constexpr qsizetype DefaultMaxPacketSize = 512 * 1024;

    explicit PacketCollector(qsizetype maxPacketSize = DefaultMaxPacketSize);

    // Takes received bytes; complete packets queue up in order.
    void feed(QByteArrayView bytes);

    bool hasPacket() const { return !packets_.empty(); }
    qsizetype packetCount() const { return qsizetype(packets_.size()); }
    // The oldest complete packet, "$" up to and including its CR; empty when there is none.
    QByteArray takePacket();

    // Forgets the queue and any partial packet (a purge of the line).
    void clear();

    // Broken packets dropped so far: restarted by a "$" or grown beyond the limit.
    int droppedPackets() const { return dropped_; }
    // Bytes seen outside any packet (a line feed after each CR counts too).
    qint64 strayBytes() const { return stray_; }
    bool inPacket() const { return inPacket_; }

private:
    qsizetype maxPacketSize_;
    QByteArray current_;
    bool inPacket_ = false;
    std::deque<QByteArray> packets_;
    int dropped_ = 0;
    qint64 stray_ = 0;
};

} // namespace platform::serial
