/*
 * Runs a small state machine over incoming bytes: inPacket_ says whether current_ holds a started
 * packet, and each finished packet moves into a queue that takePacket empties from the front. feed
 * accepts any split of the stream, since a packet cut across calls simply continues in current_.
 * The counters only ever grow.
 */
#include "platform/serial/PacketCollector.h"

#include <stdexcept>

namespace platform::serial {

PacketCollector::PacketCollector(qsizetype maxPacketSize) : maxPacketSize_(maxPacketSize) {
    if (maxPacketSize < 2)
        throw std::invalid_argument("a packet collector needs room for at least \"$\" and CR");
}

void PacketCollector::feed(QByteArrayView bytes) {
    for (const char c : bytes) {
        // A "$" always starts over, so a packet whose CR was lost is abandoned as soon as the next
        // one begins, and it counts as dropped.
        if (c == '$') {
            if (inPacket_)
                ++dropped_;
            current_ = "$";
            inPacket_ = true;
            continue;
        }
        if (!inPacket_) {
            ++stray_;
            continue;
        }
        current_ += c;
        if (c == '\r') {
            packets_.push_back(std::move(current_));
            current_.clear();
            inPacket_ = false;
        } else if (current_.size() >= maxPacketSize_) {
            ++dropped_;
            current_.clear();
            inPacket_ = false;
        }
    }
}

QByteArray PacketCollector::takePacket() {
    if (packets_.empty())
        return {};
    QByteArray packet = std::move(packets_.front());
    packets_.pop_front();
    return packet;
}

// The dropped and stray counters are kept, so they count over the collector's whole life, not
// since the last purge.
void PacketCollector::clear() {
    packets_.clear();
    current_.clear();
    inPacket_ = false;
}

} // namespace platform::serial
