// The C boundary of the filter plug-in: each entry point runs inside the entry guard and forwards.

#include "base/contracts/FilterContract.h"
#include "common/CorvelInterface.h"
#include "common/EntryGuard.h"
#include "plugins/QVNFilter/QVNFilter_Main.h"

namespace {

// The unit name the guard reports with every fault of these entry points.
constexpr char kUnit[] = "QVNFilter_Main";

// Fault may be null; the message is written only when the caller passed a buffer.
void setFault(ShortString* fault, const QString& message) {
    if (fault)
        *fault = corvel::toShortString(message);
}

} // namespace

extern "C" {

// Returns flOk or flFault. A filter fault writes its reason into Fault. An exception that escapes
// is caught by the guard, which returns its fallback flFault, only logs it (errLogOnly) and passes
// its text to the last lambda, so Fault is filled on that path too.
int32_t Filter_FilterCylinder(int32_t MeasureKey, int32_t CylinderNo, ShortString* Fault) {
    return ventrix::guarded(
        kUnit, "Filter_FilterCylinder", int32_t(flFault),
        [&]() -> int32_t {
            const qvnfilter::FilterResult result = qvnfilter::Filter_FilterCylinder(MeasureKey, CylinderNo);
            if (result.ok)
                return flOk;
            setFault(Fault, result.message);
            return flFault;
        },
        corvel::errLogOnly, [&](const QString& message) { setFault(Fault, message); });
}

void Filter_RunSetup(const ShortString* EngineTypeName) {
    ventrix::guardedVoid(kUnit, "Filter_RunSetup",
                         [&] { qvnfilter::Filter_RunSetup(corvel::fromShortString(EngineTypeName)); });
}

// The argument is ignored; only the forward to the plug-in runs.
void Filter_FilterMeasurement(int32_t) {
    ventrix::guardedVoid(kUnit, "Filter_FilterMeasurement", [] { qvnfilter::Filter_FilterMeasurement(); });
}

// All three arguments are ignored.
void RunFilter(int32_t, int32_t, int32_t) {
    ventrix::guardedVoid(kUnit, "RunFilter", [] { qvnfilter::RunFilter(); });
}

} // extern "C"
