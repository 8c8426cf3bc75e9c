#pragma once
// An in-memory line to a scripted datalogger for the protocol tests: the transport records every command
// the PC writes and delivers the packets a responder gives for it, each after its delay on the scaled time
// line. Waits take no real time (the pauses are skipped and move the time line on). The rows of the code
// under test are recorded.

#include "platform/time/Clock.h"
#include "platform/time/Wait.h"
#include "plugins/QVNDLog_RT40/QVNDLog_RT40_Protocol.h"

#include <QList>
#include <functional>
#include <memory>
#include <vector>

namespace rt40::test {

// A data string as the datalogger sends it: identifier, words, checksum worked out here, CR.
inline QByteArray dataString(const QByteArray& id, const QList<int>& words) {
    QByteArray body;
    for (const int w : words)
        body += QByteArray::number(w).rightJustified(4, '0');
    int sum = 0;
    for (const char c : body)
        sum += static_cast<unsigned char>(c);
    return id + body + QByteArray::number((256 - sum % 256) % 256).rightJustified(4, '0') + "\r";
}

struct Delivery {
    QByteArray bytes;
    qint64 delayMs = 0; // after the command was written
};

struct LineScript {
    // The packets answering one command (as written, without its CR).
    std::function<QList<Delivery>(const QByteArray& command)> respond = [](const QByteArray&) {
        return QList<Delivery>{};
    };
    QList<QByteArray> written;
    bool open = false;
    bool failOpen = false;
    // Called on every read; tests abort or hang up from here.
    std::function<void()> onRead;
    struct Travelling {
        QByteArray bytes;
        qint64 due;
    };
    QList<Travelling> travelling;

    QByteArray arrived() {
        QByteArray out;
        const qint64 now = platform::time::tickMs();
        for (auto it = travelling.begin(); it != travelling.end();)
            if (it->due <= now) {
                out += it->bytes;
                it = travelling.erase(it);
            } else {
                ++it;
            }
        return out;
    }
    void push(const QByteArray& bytes, qint64 delayMs = 0) {
        travelling.append({bytes, platform::time::tickMs() + delayMs});
    }
};

class MemoryTransport : public ventrix::Transport {
public:
    explicit MemoryTransport(std::shared_ptr<LineScript> s) : s_(std::move(s)) {}
    bool open() override { return s_->open = !s_->failOpen; }
    void close() override { s_->open = false; }
    bool isOpen() const override { return s_->open; }
    bool write(const QByteArray& bytes) override {
        if (!s_->open)
            return false;
        s_->written.append(bytes);
        for (const Delivery& d : s_->respond(bytes.chopped(1)))
            s_->push(d.bytes, d.delayMs);
        return true;
    }
    QByteArray readAvailable(int timeoutMs) override {
        if (s_->onRead)
            s_->onRead();
        if (!s_->open)
            return {};
        QByteArray now = s_->arrived();
        if (now.isEmpty()) {
            platform::time::pause(timeoutMs);
            now = s_->arrived();
        }
        return now;
    }
    void purge() override {
        const qint64 now = platform::time::tickMs();
        s_->travelling.removeIf([&](const LineScript::Travelling& t) { return t.due <= now; });
    }
    QString errorString() const override { return s_->open ? QString() : QStringLiteral("line closed"); }

private:
    std::shared_ptr<LineScript> s_;
};

struct RecordedRow {
    QString unit, routine, message;
    uint8_t criticality;
    QString name, value;
};

struct RecordingSink : ventrix::errorlog::ErrorSink {
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& name = {}, const QString& value = {}) override {
        rows.push_back({unit, routine, message, criticality, name, value});
    }
    std::vector<RecordedRow> rows;
};

// The in-memory line installed for the fixture's lifetime, the link opened on it, its status lines kept.
class LinkFixture {
public:
    LinkFixture() {
        setTransportFactory([s = script](const platform::serial::PortSettings&) {
            return std::unique_ptr<ventrix::Transport>(std::make_unique<MemoryTransport>(s));
        });
        link.setStatusOutput([this](const QString& caption, const QString& line) {
            if (!caption.isEmpty())
                captions << caption;
            if (!line.isEmpty())
                lines << line;
        });
    }
    ~LinkFixture() { setTransportFactory({}); }
    LinkFixture(const LinkFixture&) = delete;
    LinkFixture& operator=(const LinkFixture&) = delete;

    bool openLink() { return link.open({}, QStringLiteral("Open"), QStringLiteral("Test")); }
    QStringList writtenTexts() const {
        QStringList out;
        for (const QByteArray& w : script->written)
            out << QString::fromLatin1(w);
        return out;
    }
    QStringList rowMessages() const {
        QStringList out;
        for (const RecordedRow& r : sink.rows)
            out << r.message;
        return out;
    }

    platform::time::PauseObserver pauses{platform::time::PauseObserver::Mode::Skip};
    std::shared_ptr<LineScript> script = std::make_shared<LineScript>();
    RecordingSink sink;
    Rt40Link link{sink};
    QStringList captions;
    QStringList lines;
};

} // namespace rt40::test
