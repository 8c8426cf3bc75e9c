/*
 * Reads engine and general settings from the main data module: a cylinder's TDC offset parsed from
 * the engine's multi-line TDCOffsets field, the file version of the configured datalogger library,
 * and the ship name.
 */
#include "plugins/dataloggerkit/DataloggerTables.h"

#include "base/versioninfo/VersionInfo.h"
#include "platform/os/Folders.h"
#include "platform/os/Library.h"
#include "platform/rtl/NumberText.h"
#include "shared/datamodule/QVNW_DataModule.h"

#include <QRegularExpression>

namespace ventrix::dataloggerkit {

TdcOffset engineTdcOffset(qvnw::TDM_QVNW& dm, int CylNo) {
    // CRLF, CR and LF each end a line. "1.5\r\n-2\r\n" gives "1.5", "-2" and "", so count is 2. An
    // empty field gives a count of 0, and every CylNo is then out of range.
    const QStringList lines = dm.TBL_Engines.FieldByName(QStringLiteral("TDCOffsets"))
                                  .AsString()
                                  .split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // The break after the last line starts no line.
    const qsizetype count = lines.size() - (lines.last().isEmpty() ? 1 : 0);
    // CylNo is 1-based; a value out of range returns a default-constructed TdcOffset.
    if (CylNo < 1 || CylNo > count)
        return {};
    const QString& line = lines[CylNo - 1];
    TdcOffset offset;
    if (platform::rtl::TryStrToFloat(line.trimmed(), offset.value))
        return offset;
    static const QRegularExpression numberPrefix(
        QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?"));
    const QRegularExpressionMatch match = numberPrefix.match(line);
    // The code is the 1-based position of the first character that cannot belong to the number,
    // leading blanks included. "  1.5a" matches "  1.5", giving code 6; "x" has no match, giving
    // code 1.
    const qsizetype code = (match.hasMatch() ? match.capturedLength() : 0) + 1;
    QString id;
    dm.CylNoCrankToCylDisplayID(CylNo, id);
    // A faulty line counts as zero and carries the problem text.
    offset.value = 0;
    offset.problem = QStringLiteral("Cannot convert TDC offset for cylinder #") + id +
                     QStringLiteral(" to a number. ") + QStringLiteral("Code = ") + QString::number(code) +
                     QStringLiteral(".");
    return offset;
}

QString dataloggerFileVersion(qvnw::TDM_QVNW& dm) {
    const QString stored = dm.TBL_General.FieldByName(QStringLiteral("DataloggerType")).AsString();
    qvnw::TVersionInfo info;
    // Only a bare name is looked up, as the platform's library file name in the program folder;
    // otherwise info stays as constructed and its FileVersion is returned.
    if (platform::os::Library::isBareFileName(stored))
        qvnw::GetVersionInfo(platform::os::joinPath(platform::os::ProgramFolder(),
                                                    platform::os::Library::platformFileName(stored)),
                             info);
    return info.FileVersion;
}

QString shipName(const qvnw::TDM_QVNW* dm) {
    // A null module or a closed General table gives an empty name instead of reading the field.
    if (!dm || !dm->TBL_General.Active())
        return {};
    return dm->TBL_General.FieldByName(QStringLiteral("ShipName")).AsString();
}

} // namespace ventrix::dataloggerkit
