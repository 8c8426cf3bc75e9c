// The C boundary of the fake shaft-power plug-in: each entry point runs inside the entry guard and
// forwards to FakeShaftPower.cpp.

#include "base/contracts/ShaftPowerContract.h"
#include "common/EntryGuard.h"
#include "plugins/fakes/QVNShaftFake/FakeShaftPower.h"

namespace {
using ventrix::fakes::kShaftPowerUnit;
} // namespace

// tell writes the text into Fault only when the caller passed one, so a null Fault just loses the
// message.
extern "C" int32_t SP_StartMeasure(const ShortString* EngineName, ShortString* Fault) {
    const auto tell = [Fault](const QString& text) {
        if (Fault)
            *Fault = corvel::toShortString(text);
    };
    // tell goes to the guard as well as into the body, so a fault text from either path meets the
    // same null check; spFault is the fallback status handed to the guard alongside the body.
    return ventrix::guarded(
        kShaftPowerUnit, "SP_StartMeasure", int32_t{spFault},
        [&] {
            QString fault;
            const int32_t status = ventrix::fakes::startMeasure(corvel::fromShortString(EngineName), fault);
            // On spOk, Fault is left as the caller had it; only a failing status writes its text.
            if (status != spOk)
                tell(fault);
            return status;
        },
        corvel::errLogOnly, tell);
}

extern "C" void SP_StopMeasure(const ShortString* EngineName, double* ShaftPower, double* ShaftSpeed) {
    // The results go to locals first: they start at 0, so anything stopMeasure does not set reads
    // 0, and nothing is written through a null pointer.
    double power = 0;
    double speed = 0;
    ventrix::guardedVoid(kShaftPowerUnit, "SP_StopMeasure", [&] {
        ventrix::fakes::stopMeasure(corvel::fromShortString(EngineName), power, speed);
    });
    // Means of 0 after a fault, as after too few samples.
    if (ShaftPower)
        *ShaftPower = power;
    if (ShaftSpeed)
        *ShaftSpeed = speed;
}

// A null EngineName reaches runSetup as an empty name, since fromShortString reads null as empty.
extern "C" void SP_RunSetup(const ShortString* EngineName) {
    ventrix::guardedVoid(kShaftPowerUnit, "SP_RunSetup",
                         [&] { ventrix::fakes::runSetup(corvel::fromShortString(EngineName)); });
}

extern "C" void SP_RunTest(const ShortString* EngineName) {
    ventrix::guardedVoid(kShaftPowerUnit, "SP_RunTest",
                         [&] { ventrix::fakes::runTest(corvel::fromShortString(EngineName)); });
}

extern "C" void SP_NotifyEngineChange(const ShortString* OldName, const ShortString* NewName, bool Delete) {
    ventrix::guardedVoid(kShaftPowerUnit, "SP_NotifyEngineChange", [&] {
        ventrix::fakes::notifyEngineChange(corvel::fromShortString(OldName), corvel::fromShortString(NewName),
                                           Delete);
    });
}

extern "C" void VentrixPlugin_Unload() {
    ventrix::guardedVoid(kShaftPowerUnit, "VentrixPlugin_Unload",
                         [] { ventrix::fakes::unloadShaftPlugin(); });
}
