#pragma once
// The byte link under a device plug-in's protocol. The serial layer implements it on a port; the device
// simulators and the protocol tests implement it on their own ends, so a protocol never knows which one it
// talks through. Every call comes from the user-interface thread.

#include <QByteArray>
#include <QString>

namespace ventrix {

class Transport {
public:
    virtual ~Transport() = default;

    // Opens the link; false with errorString() saying what failed (the port, and why).
    virtual bool open() = 0;
    // Closes the link; harmless when it is closed.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends all of bytes; false with errorString() set when the link is closed or the bytes could not all
    // be sent.
    virtual bool write(const QByteArray& bytes) = 0;
    // Waits until bytes have arrived or timeoutMs has passed (on the process's time scale, letting window
    // messages through) and returns every byte received so far; empty when nothing came in time or the
    // link is closed.
    virtual QByteArray readAvailable(int timeoutMs) = 0;
    // Discards the bytes received and not read, and those written and not yet sent.
    virtual void purge() = 0;

    virtual QString errorString() const = 0;
};

} // namespace ventrix
