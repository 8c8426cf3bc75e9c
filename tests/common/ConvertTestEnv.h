#pragma once
// A data folder for raw channel conversion: the data module with all tables, the units of UnitTestEnv, and
// helpers that set up one analog channel or pulse counter of datalogger "1234" with the variable wired to
// it, then read back what the conversion stored.

#include "base/schema/TableNames.h"
#include "tests/common/UnitTestEnv.h"

namespace corvel::test {

inline constexpr char kSource[] = "1234";
inline constexpr char kChannelVar[] = "ExhTemp";
// What the result fields hold before a conversion: a conversion that stores nothing leaves them so.
inline constexpr double kUnset = 99;

class ConvertEnv : public UnitEnv {
protected:
    void SetUp() override {
        DataFolderEnv::SetUp();
        ASSERT_TRUE(CorvelCreateDM(dmAllTables));
        for (const UnitRow& u : kTestUnits)
            addUnit(u);
    }

    void run(const char* table, const char* statement, const QVariantList& params) const {
        platform::db::Connection c = platform::db::Connection::open(tablePath(QString::fromLatin1(table)));
        c.execute(QString::fromLatin1(statement), params);
    }

    // Wires kChannelVar to the channel ("Ana3", "Pulse1") of kSource; varType nullptr wires nothing.
    void wire(const char* channel, const char* varType) const {
        if (!varType)
            return;
        run(ventrix::schema::kEngineChannelsTable,
            "INSERT INTO EngineChannels (Source, Channel, Variable) VALUES (?, ?, ?)",
            {QString::fromLatin1(kSource), QString::fromLatin1(channel), QString::fromLatin1(kChannelVar)});
        run(ventrix::schema::kVarConfigTable, "INSERT INTO VarConfig (VarName, VarType) VALUES (?, ?)",
            {QString::fromLatin1(kChannelVar), QString::fromLatin1(varType)});
    }

    // The stored numbers of the source's row for the key (Channel or Counter); NaN for a blank.
    QList<double> stored(const char* table, const char* keyField, int key, const QStringList& columns) const {
        QList<double> values;
        for (const QString& column : columns)
            values << sql(QString::fromLatin1(table),
                          QStringLiteral(
                              "SELECT COALESCE(\"%1\", 'nan') FROM %2 WHERE SerialNo = %3 AND %4 = %5")
                              .arg(column, platform::db::tableBaseName(QString::fromLatin1(table)),
                                   QString::fromLatin1(kSource), QString::fromLatin1(keyField))
                              .arg(key))
                          .value(0)
                          .toDouble();
        return values;
    }
};

} // namespace corvel::test
