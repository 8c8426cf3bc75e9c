// The raw-channel entry points and the small helpers beside them. A conversion that raises writes an
// error-log row of criticality 0 (a beep) and gives false; its error text is then not set.

#include "common/CorvelConvert.h"
#include "common/CorvelInterface.h"
#include "common/CorvelTextHelpers.h"
#include "common/EntryGuard.h"

namespace {

// The message cut to the caller's buffer.
void setErrorText(ShortString* errorText, uint8_t capacity, const QString& message) {
    // A null errorText is skipped; the message is cut to capacity characters before the
    // conversion.
    if (errorText)
        *errorText = corvel::toShortString(message.left(capacity));
}

bool reported(const corvel::ConvertOutcome& outcome, ShortString* errorText, uint8_t capacity) {
    // Text is set only when there is a message, so a failure on a channel that is not live returns
    // false and leaves errorText as it was.
    if (!outcome.message.isEmpty())
        setErrorText(errorText, capacity, outcome.message);
    return outcome.ok;
}

void fill(QStringList* list, const QStringList& items) {
    // A null list is skipped.
    if (list)
        *list = items;
}

} // namespace

extern "C" {

bool ConvertAnalogData(const ShortString* source, uint8_t channel, int32_t count, double voltage,
                       int32_t lowCount, int32_t highCount, int32_t lowVoltage, int32_t highVoltage,
                       double shunt, double k0, double k1, double k2, double k3, ShortString* errorText,
                       uint8_t errorTextCapacity) {
    return ventrix::guarded(
        "CorvelMisc", "ConvertAnalogData", false,
        [&] {
            // The fields follow AnalogReading's declaration order: count, voltage, the four
            // calibration ends, shunt and the Pt100 constants.
            const corvel::AnalogReading reading{count, voltage, lowCount, highCount, lowVoltage, highVoltage,
                                                shunt, k0,      k1,       k2,        k3};
            return reported(corvel::convertAnalogData(corvel::fromShortString(source), channel, reading),
                            errorText, errorTextCapacity);
        },
        corvel::errBeep);
}

bool ConvertCounterData(const ShortString* source, uint8_t counter, int32_t increments,
                        ShortString* errorText, uint8_t errorTextCapacity) {
    // Cleared before the guarded call, so a failure without a message, or a raise, leaves
    // errorText empty.
    setErrorText(errorText, errorTextCapacity, QString());
    return ventrix::guarded(
        "CorvelMisc", "ConvertCounterData", false,
        [&] {
            return reported(corvel::convertCounterData(corvel::fromShortString(source), counter, increments),
                            errorText, errorTextCapacity);
        },
        corvel::errBeep);
}

void FillAnalogSignalType(QStringList* list) {
    fill(list, corvel::analogSignalTypes());
}

void FillEngineChDisplayType(QStringList* list) {
    fill(list, corvel::engineChannelDisplayTypes());
}

// Fills nothing: the list stays as passed in.
void FillEngineChChannelType(QStringList* /*list*/) {}

ShortString ExtractNMEAString(ShortString* sentence) {
    ShortString field{};
    // field starts empty, so a raise before it is set returns an empty string; sentence is written
    // back only as the last step.
    ventrix::guardedVoid("CorvelMisc", "ExtractNMEAString", [&] {
        QString text = corvel::fromShortString(sentence);
        field = corvel::toShortString(corvel::extractNMEAString(text));
        if (sentence)
            *sentence = corvel::toShortString(text);
    });
    return field;
}

long double HexToDec(const ShortString* text, int32_t* errorPosition) {
    // Zeroed first so a raise leaves 0 there; the result of a raise is 0.0L.
    if (errorPosition)
        *errorPosition = 0;
    return ventrix::guarded("CorvelMisc", "HexToDec", 0.0L, [&] {
        int32_t position = 0;
        const long double value = corvel::hexToDec(corvel::fromShortString(text), position);
        if (errorPosition)
            *errorPosition = position;
        return value;
    });
}

ShortString DecToHex(int32_t value, uint8_t minDigits) {
    // digits starts empty and stays so when the conversion raises.
    ShortString digits{};
    ventrix::guardedVoid("CorvelMisc", "DecToHex",
                         [&] { digits = corvel::toShortString(corvel::decToHex(value, minDigits)); });
    return digits;
}

} // extern "C"
