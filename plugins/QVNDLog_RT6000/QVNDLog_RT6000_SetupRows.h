/*
 * Small inline helpers for the set-up's sources. setText and setNumber write a named field of the
 * current row, and editing tells whether the table is in Edit or Insert state. askYes puts a
 * Yes/No warning, and deleteFailed reports a failed delete through setupRow as a simple error box
 * carrying the exception's message.
 */
#pragma once
// What the set-up's source files share for reading and writing the rows they edit and for asking.

#include "common/CorvelConstants.h"
#include "platform/db/RowReader.h"
#include "platform/db/Table.h"
#include "platform/ui/Dialogs.h"
#include "plugins/QVNDLog_RT6000/QVNDLog_RT6000_Setup.h"

#include <QString>
#include <exception>

namespace rt6000::setuprows {

using platform::db::DataSetState;
using platform::db::Table;
using platform::db::row::hasRow;
using platform::db::row::text;

inline const QString kQuote = QStringLiteral("\"");

inline void setText(Table& t, const char* field, const QString& value) {
    t.FieldByName(QLatin1String(field)).setAsString(value);
}
inline void setNumber(Table& t, const char* field, double value) {
    t.FieldByName(QLatin1String(field)).setAsFloat(value);
}
inline bool editing(const Table& t) {
    return t.State() == DataSetState::Edit || t.State() == DataSetState::Insert;
}
// Only Yes counts; No or any other result gives false.
inline bool askYes(const QString& question) {
    return platform::ui::MessageDlg(question, platform::ui::DialogType::Warning,
                                    platform::ui::Buttons::YesNo) == platform::ui::mrYes;
}
// The message is the fixed prefix followed by what() read as UTF-8.
inline void deleteFailed(const char* routine, const std::exception& e) {
    setupRow(routine,
             QStringLiteral("Error when deleting datalogger. Error MSG: ") + QString::fromUtf8(e.what()),
             corvel::errSimpleBox);
}

} // namespace rt6000::setuprows
