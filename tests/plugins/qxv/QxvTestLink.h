#pragma once
// An in-memory link for the QXV protocol tests: what the sampler writes is kept, the line can be dropped,
// and rows are recorded instead of written.

#include "base/errorlog/ErrorSink.h"
#include "platform/serial/Transport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace qxv::test {

class MemoryLink : public ventrix::Transport {
public:
    bool open() override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool write(const QByteArray& bytes) override {
        if (!open_)
            return false;
        written << bytes;
        return true;
    }
    QByteArray readAvailable(int) override { return {}; }
    void purge() override { ++purges; }
    QString errorString() const override { return open_ ? QString() : QStringLiteral("the line went away."); }

    void hangUp() { open_ = false; }

    QList<QByteArray> written;
    int purges = 0;

private:
    bool open_ = true;
};

struct Row {
    QString unit, routine, message;
    int criticality;
};

class RowLog : public ventrix::errorlog::ErrorSink {
public:
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString&, const QString&) override {
        rows << Row{unit, routine, message, criticality};
    }
    QStringList messages() const {
        QStringList out;
        for (const Row& r : rows)
            out << r.message;
        return out;
    }
    QList<Row> rows;
};

} // namespace qxv::test
