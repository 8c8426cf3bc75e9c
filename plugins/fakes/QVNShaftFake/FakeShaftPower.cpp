/*
 * Fakes the shaft-power plug-in without a device. A function-local optional holds the engine being
 * measured; a successful startMeasure sets it, stopMeasure and the unload hook clear it, and
 * measuring reports whether it is set. Every call is traced and takes its result from the script.
 * runTest pairs a start and a stop around its own scripted answer.
 */
#include "plugins/fakes/QVNShaftFake/FakeShaftPower.h"

#include "base/contracts/ShaftPowerContract.h"
#include "plugins/fakes/FakeScript.h"

#include <optional>

namespace ventrix::fakes {

namespace {

// The data module of a measurement: the engine it measures.
std::optional<QString>& running() {
    static std::optional<QString> engine;
    return engine;
}

double parseNumber(const QString& text, const QString& answer) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("The fake plug-in script answers SP_StopMeasure with \"%1\"; write two numbers.")
                .arg(answer)
                .toStdString());
    return value;
}

} // namespace

int32_t startMeasure(const QString& engineName, QString& fault) {
    // Any answer other than "ok" starts nothing; "fault text" reports "text", and any other answer
    // is reported whole.
    const QString answer = traced(QStringLiteral("SP_StartMeasure"), {engineName}, [&] {
        const QString text = script().answer(QStringLiteral("SP_StartMeasure"), QStringLiteral("ok"));
        if (text == QLatin1String("ok"))
            running() = engineName;
        return text;
    });
    if (answer == QLatin1String("ok"))
        return spOk;
    fault = answer.startsWith(QLatin1String("fault ")) ? answer.mid(6) : answer;
    return spFault;
}

void stopMeasure(const QString& engineName, double& shaftPower, double& shaftSpeed) {
    // Zeroed first, so the outputs read 0 when the call faults or nothing is running.
    shaftPower = 0;
    shaftSpeed = 0;
    traced(QStringLiteral("SP_StopMeasure"), {engineName}, [&] {
        const bool wasRunning = running().has_value();
        // Cleared before the script is asked, so even a scripted "throw" ends the measurement.
        running().reset();
        const QString answer = script().answer(QStringLiteral("SP_StopMeasure"), QStringLiteral("0 0"));
        // Without a running measurement the answer is consumed but ignored, which keeps the later
        // answers in order.
        if (!wasRunning)
            return QStringLiteral("0 0");
        // Example: "850.5 92" gives power 850.5 and speed 92. With only one number, the second
        // parse raises and the outputs stay 0.
        const QStringList parts = answer.split(u' ', Qt::SkipEmptyParts);
        const double power = parseNumber(parts.value(0), answer);
        const double speed = parseNumber(parts.value(1), answer);
        shaftPower = power;
        shaftSpeed = speed;
        return QStringLiteral("%1 %2").arg(power).arg(speed);
    });
}

void runSetup(const QString& engineName) {
    traced(QStringLiteral("SP_RunSetup"), {engineName},
           [&] { return script().answer(QStringLiteral("SP_RunSetup"), QStringLiteral("done")); });
}

void runTest(const QString& engineName) {
    traced(QStringLiteral("SP_RunTest"), {engineName}, [&] {
        QString fault;
        if (startMeasure(engineName, fault) != spOk)
            throw std::runtime_error(fault.toStdString());
        double power = 0;
        double speed = 0;
        try {
            script().answer(QStringLiteral("SP_RunTest"), QStringLiteral("done"));
        } catch (...) {
            stopMeasure(engineName, power, speed);
            throw;
        }
        stopMeasure(engineName, power, speed);
        return QStringLiteral("done");
    });
}

void notifyEngineChange(const QString& oldName, const QString& newName, bool deleteIt) {
    traced(QStringLiteral("SP_NotifyEngineChange"), {oldName, newName, boolText(deleteIt)},
           [&] { return script().answer(QStringLiteral("SP_NotifyEngineChange"), QStringLiteral("done")); });
}

bool measuring() {
    return running().has_value();
}

void unloadShaftPlugin() {
    traced(QStringLiteral("VentrixPlugin_Unload"), {}, [] {
        const bool wasRunning = running().has_value();
        running().reset();
        resetScript();
        return wasRunning ? QStringLiteral("measurement stopped") : QStringLiteral("done");
    });
}

} // namespace ventrix::fakes
