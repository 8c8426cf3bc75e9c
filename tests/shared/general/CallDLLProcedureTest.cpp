// CallDLLProcedure: the call, its two failure messages, and the library freed on every path.

#include "platform/os/Folders.h"
#include "shared/general/QVNW_General.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace qvnw::test {
namespace {

// SetUp copies the stub library into a temporary folder as navbase.so and makes that folder the
// program folder. The tests then ask for names ending in .dll and still reach this .so.
class CallDLLProcedureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        ASSERT_TRUE(QFile::copy(QStringLiteral(NAVBASE_STUB_PATH), folder_.filePath("navbase.so")));
        platform::os::setProgramFolder(folder_.path());
    }
    // Clears the program folder so that later tests do not look in the deleted temporary folder.
    void TearDown() override { platform::os::setProgramFolder({}); }

    // True while the process has the stub library mapped.
    bool stubMapped() const {
        // /proc/self/maps lists every file mapped into the process. The check looks for the path
        // of this fixture's copy.
        QFile maps(QStringLiteral("/proc/self/maps"));
        // If the file cannot be opened, a failure is recorded and readAll yields nothing, so the
        // result is false.
        if (!maps.open(QIODevice::ReadOnly))
            ADD_FAILURE() << "cannot read the process's mappings";
        return maps.readAll().contains(folder_.filePath("navbase.so").toUtf8());
    }

    // Returns the message of the EDLLException the call throws. If nothing is thrown, it records a
    // failure and returns an empty string.
    static QString callError(const QString& library, const QString& proc) {
        double in = 1, out = -1;
        try {
            CallDLLProcedure(library, proc, in, out, 0);
        } catch (const EDLLException& e) {
            return e.message();
        }
        ADD_FAILURE() << "no EDLLException";
        return {};
    }

    QTemporaryDir folder_;
};

TEST_F(CallDLLProcedureTest, CallsTheEntryPointWithItsArgumentsAndFreesTheLibrary) {
    double power = 12000, result = -1;
    EXPECT_TRUE(CallDLLProcedure("navbase.dll", "Ref_Pcomp_power", power, result, 3));
    // The stub returns power / 100 plus the last argument: 12000 / 100 + 3 = 123. Below, 100 / 100
    // + 0 = 1.
    EXPECT_DOUBLE_EQ(result, 123.0);
    // The input argument is left unchanged, and the library is unmapped once the call returns.
    EXPECT_DOUBLE_EQ(power, 12000);
    EXPECT_FALSE(stubMapped());
}

TEST_F(CallDLLProcedureTest, LetterCaseOfTheStoredNameDoesNotMatter) {
    double power = 100, result = -1;
    EXPECT_TRUE(CallDLLProcedure("NAVBASE.DLL", "Ref_Pcomp_power", power, result, 0));
    EXPECT_DOUBLE_EQ(result, 1.0);
}

// A trend asks once per data set: the procedure object keeps the library for all its calls and frees it
// when it goes, also when its entry point is missing.
TEST_F(CallDLLProcedureTest, AProcedureObjectKeepsItsLibraryUntilItGoes) {
    {
        // The constructor maps the library, and it stays mapped across both calls.
        DLLProcedure procedure("navbase.dll", "Ref_Pcomp_power");
        EXPECT_TRUE(stubMapped());
        for (const double power : {12000.0, 100.0}) {
            double in = power, out = -1;
            procedure.call(in, out, 3);
            EXPECT_DOUBLE_EQ(out, power / 100 + 3) << power;
        }
        EXPECT_TRUE(stubMapped());
    }
    EXPECT_FALSE(stubMapped());
    // A missing entry point throws from the constructor, and the library is unmapped afterwards
    // all the same.
    EXPECT_THROW(DLLProcedure("navbase.dll", "Ref_Pmax_power"), EDLLException);
    EXPECT_FALSE(stubMapped());
}

struct LoadCase {
    const char* library;
    const char* message;
};

class CallDLLLoadFailure : public CallDLLProcedureTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(CallDLLLoadFailure, GivesTheLoadMessageWithTheErrorCode) {
    EXPECT_EQ(callError(GetParam().library, "Ref_Pcomp_power"), QString::fromLatin1(GetParam().message));
}

// Each expected message is the library name as given plus a reason code. Both path forms are
// refused with the same code.
INSTANTIATE_TEST_SUITE_P(
    Cases, CallDLLLoadFailure,
    ::testing::Values(LoadCase{"missing.dll", "Unable to load DLL missing.dll!\r\nReason: 2."},
                      // A path is refused: libraries come from the program folder only.
                      LoadCase{"/data/vessel/navbase.dll",
                               "Unable to load DLL /data/vessel/navbase.dll!\r\nReason: 22."},
                      LoadCase{"../navbase.dll", "Unable to load DLL ../navbase.dll!\r\nReason: 22."}));

// The link failure names the function and library, carries no reason code, and still leaves the
// library unmapped.
TEST_F(CallDLLProcedureTest, AMissingEntryPointGivesTheLinkMessageAndFreesTheLibrary) {
    EXPECT_EQ(callError("navbase.dll", "Ref_Pmax_power"),
              "Unable to link to function Ref_Pmax_power in DLL navbase.dll!");
    EXPECT_FALSE(stubMapped());
}

TEST_F(CallDLLProcedureTest, AFileThatIsNoLibraryGivesTheLoadMessage) {
    QFile bad(folder_.filePath("broken.so"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a library");
    bad.close();
    // Only the start of the message is compared, so the reason code is not fixed.
    EXPECT_TRUE(
        callError("broken.dll", "Ref_Pcomp_power").startsWith("Unable to load DLL broken.dll!\r\nReason: "));
}

} // namespace
} // namespace qvnw::test
