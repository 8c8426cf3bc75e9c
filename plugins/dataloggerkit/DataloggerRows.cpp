/*
 * Sends each error-log row of a plug-in through writeRow. A sink installed by setRowSink takes the
 * row whole; otherwise the row's variables are packed into the fixed arrays that
 * writeToErrSystemDB takes. rowWriter adapts the ErrorSink interface to the same path.
 */
#include "plugins/dataloggerkit/DataloggerRows.h"

#include "common/CorvelInterface.h"
#include "platform/ui/Responder.h"

#include <optional>

namespace ventrix::dataloggerkit {

namespace {

RowSink& installedSink() {
    static RowSink sink;
    return sink;
}

class PluginRowWriter : public ventrix::errorlog::ErrorSink {
public:
    // Each ErrorSink call becomes a row with at most one variable pair, kept only when name is
    // non-empty; the box is always shown.
    void logError(const QString& unit, const QString& routine, const QString& message, uint8_t criticality,
                  const QString& name, const QString& value) override {
        Row row{unit, routine, message, {}, {}, criticality};
        if (!name.isEmpty()) {
            row.names << name;
            row.values << value;
        }
        writeRow(row);
    }
};

} // namespace

void writeRow(const Row& row) {
    // With a sink installed, nothing reaches the error database.
    if (installedSink()) {
        installedSink()(row);
        return;
    }
    TErrVarArray names{};
    TErrVarArray values{};
    // The arrays hold entries 1 to 9, so a tenth name or value and any beyond are dropped.
    for (int i = 0; i < row.names.size() && i < 9; ++i)
        corvel::setErrVar(names, i + 1, row.names[i]);
    for (int i = 0; i < row.values.size() && i < 9; ++i)
        corvel::setErrVar(values, i + 1, row.values[i]);
    // The guard lives until the function returns, so boxes are left out only around this write.
    std::optional<platform::ui::PromptsLeftOut> noBox;
    if (row.withoutBox)
        noBox.emplace();
    corvel::writeToErrSystemDB(row.unit, row.routine, row.message, names, values, row.criticality);
}

void setRowSink(RowSink sink) {
    installedSink() = std::move(sink);
}

ventrix::errorlog::ErrorSink& rowWriter() {
    static PluginRowWriter writer;
    return writer;
}

QString weakCurveMessage(const QString& cylinder, const QString& finding) {
    // The error log keeps 255 characters of a message: what matters comes first.
    return QStringLiteral("Cylinder #%1 is stored, though %2: it may misfire, or its load changed while "
                          "measured. Check the cylinder.")
        .arg(cylinder, finding);
}

} // namespace ventrix::dataloggerkit
