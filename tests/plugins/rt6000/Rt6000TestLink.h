#pragma once
// An in-memory link to scripted boxes for the protocol tests: the transport records every sentence the PC
// sends and delivers the replies a responder gives for it, each after its delay on the scaled time line
// (platform::time::tickMs), whole or a few bytes per read. The error rows of the code under test are
// recorded instead of written.

#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Protocol.h"

#include <QList>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace rt6000::test {

// A reply sentence as a box sends it: "$", body, "*", the checksum worked out here, CR LF.
inline QByteArray boxSentence(const QByteArray& body) {
    unsigned sum = 0;
    for (const char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper() + "\r\n";
}

struct Delivery {
    QByteArray bytes;
    qint64 delayMs = 0; // after the sentence was written
    int chunk = 0;      // bytes per read; 0 for all at once
};

// What the boxes do: the sentences received and the replies still travelling.
struct BoxScript {
    // The replies to one sentence (as written, with CR LF); none for silence.
    std::function<QList<Delivery>(const QByteArray& sentence)> respond = [](const QByteArray&) {
        return QList<Delivery>{};
    };
    QList<QByteArray> sent;
    bool failOpen = false;
    int opens = 0;
    // Called on every read; tests set UserAbort from here.
    std::function<void()> onRead;

    struct Travelling {
        QByteArray bytes;
        qint64 due;
        int chunk;
    };
    QList<Travelling> travelling;
    bool open = false;

    // Bytes that have arrived by now, taking chunks into account.
    QByteArray arrived() {
        QByteArray out;
        const qint64 now = platform::time::tickMs();
        for (auto it = travelling.begin(); it != travelling.end();) {
            if (it->due > now) {
                ++it;
                continue;
            }
            const qsizetype n = it->chunk > 0 ? it->chunk : it->bytes.size();
            out += it->bytes.left(n);
            it->bytes.remove(0, n);
            if (it->bytes.isEmpty())
                it = travelling.erase(it);
            else if (it->chunk > 0)
                return out; // one piece a read
            else
                ++it;
        }
        return out;
    }
    // Drops what has arrived and is unread; replies still on their way come later.
    void purge() {
        const qint64 now = platform::time::tickMs();
        travelling.erase(std::remove_if(travelling.begin(), travelling.end(),
                                        [&](const Travelling& t) { return t.due <= now; }),
                         travelling.end());
    }
    // Puts bytes on the line now, as an unprompted sentence of a box.
    void push(const QByteArray& bytes, qint64 delayMs = 0) {
        travelling.append({bytes, platform::time::tickMs() + delayMs, 0});
    }
};

class MemoryTransport : public ventrix::Transport {
public:
    explicit MemoryTransport(std::shared_ptr<BoxScript> script) : script_(std::move(script)) {}
    bool open() override {
        ++script_->opens;
        if (script_->failOpen)
            return false;
        script_->open = true;
        return true;
    }
    void close() override { script_->open = false; }
    bool isOpen() const override { return script_->open; }
    bool write(const QByteArray& bytes) override {
        if (!script_->open)
            return false;
        script_->sent.append(bytes);
        for (const Delivery& d : script_->respond(bytes))
            script_->travelling.append({d.bytes, platform::time::tickMs() + d.delayMs, d.chunk});
        return true;
    }
    QByteArray readAvailable(int) override {
        if (script_->onRead)
            script_->onRead();
        return script_->open ? script_->arrived() : QByteArray();
    }
    void purge() override { script_->purge(); }
    QString errorString() const override {
        return script_->failOpen ? QStringLiteral("No such device /dev/ttyS0") : QString();
    }

private:
    std::shared_ptr<BoxScript> script_;
};

struct RecordedRow {
    QString unit, routine, message;
    uint8_t criticality;
};

// Records the rows of the link it is handed to.
struct RecordingSink : ventrix::errorlog::ErrorSink {
    explicit RecordingSink(std::vector<RecordedRow>& rows) : rows(rows) {}
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& = {}, const QString& = {}) override {
        rows.push_back({unit, routine, message, criticality});
    }
    std::vector<RecordedRow>& rows;
};

inline QStringList messagesOf(const std::vector<RecordedRow>& rows) {
    QStringList out;
    for (const RecordedRow& r : rows)
        out << r.message;
    return out;
}

// Installs the in-memory factory for its lifetime and makes pauses take no real time (they still move the
// scaled time line and are recorded).
class LinkFixture {
public:
    LinkFixture() {
        setTransportFactory(
            [s = script](const SerialSettings& settings) -> std::unique_ptr<ventrix::Transport> {
                lastSettings() = settings;
                return std::make_unique<MemoryTransport>(s);
            });
    }
    ~LinkFixture() { setTransportFactory({}); }
    LinkFixture(const LinkFixture&) = delete;
    LinkFixture& operator=(const LinkFixture&) = delete;

    static SerialSettings& lastSettings() {
        static SerialSettings s;
        return s;
    }
    static ABoxSettings rs232() {
        ABoxSettings a;
        a.PCConnectionType = QStringLiteral("RS-232");
        a.SerialCOMPort = 1;
        a.SerialBaudRate = 115200;
        a.SerialParity = QStringLiteral("None");
        return a;
    }
    // Replies with the reply for each command (characters 5 to 7 of the sentence); silence for others.
    void answer(std::function<QList<Delivery>(const QString& command, const QString& sentence)> f) {
        script->respond = [f = std::move(f)](const QByteArray& sentence) {
            const QString s = QString::fromLatin1(sentence);
            return f(s.mid(4, 3), s);
        };
    }
    // The sentences sent, without their line ends.
    QStringList sentTexts() const {
        QStringList out;
        for (const QByteArray& s : script->sent)
            out << QString::fromLatin1(s).chopped(s.endsWith("\r\n") ? 2 : 0);
        return out;
    }
    QStringList rowMessages() const { return messagesOf(rows); }

    std::shared_ptr<BoxScript> script = std::make_shared<BoxScript>();
    std::vector<RecordedRow> rows;
    RecordingSink sink{rows};
    platform::time::PauseObserver pauses{platform::time::PauseObserver::Mode::Skip};
};

} // namespace rt6000::test
