#!/usr/bin/env python3
"""Writes the golden cases and their expected results.

Every case is built from the engine model (engine_model.py) with a fixed random seed, written to
tests/golden/cases/<name>.json, run through the reference calculation (calc_reference.py) and its
result written to tests/golden/cases/<name>.expected.json. Usage:

    make_cases.py                 write every case
    make_cases.py NAME ...        write the named cases only
    make_cases.py --check         compare the committed files with a fresh run; exit 1 on a difference
"""

import json
import os
import random
import sys

from calc_reference import dumps, expected_for
from engine_model import CylinderModel, FuelModel

# Sensor constants as a calibration sheet gives them (not round numbers, so converted samples
# seldom fall exactly on a rounding half).
VOLT_M2 = 0.02034      # bar per mV: p = s * M2 * 1000
VOLT4_M2 = 0.02517     # four-stroke sensors
MA_M2 = 0.0641         # mA per bar
FUEL_F1 = 0.01017      # V per bar
FUEL4_F1 = 0.00813
COUNT_M2 = 0.0503      # bar per count, first generation
COUNT_F1 = 0.503       # fuel bar per count
CLIPPED_M2 = 0.0301    # a converter range too small for the compression pressure

HERE = os.path.dirname(os.path.abspath(__file__))
CASES = os.path.normpath(os.path.join(HERE, "..", "cases"))


# ---------------------------------------------------------------------------------------------
# Engines

def two_stroke_type(**changes):
    t = {"EngineType": "6LS50", "Layout": "In-Line", "Stroke": 2, "Rotation": "CW",
         "NoOfCylinders": 6, "FiringOrder": "1-5-3-4-2-6", "CylDiameter": 500, "CylStroke": 2000,
         "ConnectingRod": 2400, "CurveSmoothing": False, "EarlyIgnPoint": False,
         "LateIgnPoint": False, "V_Angle": 0, "MCRPower": 9960.0, "MCRRpm": 108.0,
         "CheckIndPower": False}
    t.update(changes)
    return t


def four_stroke_type(**changes):
    t = {"EngineType": "6MS32", "Layout": "In-Line", "Stroke": 4, "Rotation": "CW",
         "NoOfCylinders": 6, "FiringOrder": "1-5-3-6-2-4", "CylDiameter": 320, "CylStroke": 400,
         "ConnectingRod": 800, "CurveSmoothing": False, "EarlyIgnPoint": False,
         "LateIgnPoint": False, "V_Angle": 0, "MCRPower": 2880.0, "MCRRpm": 750.0,
         "CheckIndPower": False}
    t.update(changes)
    return t


def engine(type_name, offsets, **changes):
    e = {"IDNumber": 1, "Name": "Main engine", "EngineType": type_name, "DoMeasureFuel": True,
         "FilterActivated": False, "ISOCorrectionActivated": False, "RpmPulsesPerRev": 60,
         "ShaftPowerInputDriver": "None", "TDCOffsets": [format(o, ".2f") for o in offsets]}
    e.update(changes)
    return e


def firing_offsets(first, firing_order, cycle):
    """Offsets of cylinders 1..n from cylinder 1's, by firing position, brought into 0 .. 360."""
    order = [int(c) for c in firing_order.split("-")]
    out = []
    for c in range(1, len(order) + 1):
        o = first - cycle / len(order) * order.index(c)
        while o < 0:
            o += 360
        while o > 360:
            o -= 360
        out.append(round(o, 2))
    return out


def vee_offsets(first, firing_order, cylinders, v_angle, cycle, span=360.0):
    """Offsets of a Vee engine as the offset derivation gives them: the odd cylinders (one bank) by
    their place among the even positions of the firing order, each even cylinder V_Angle behind
    its odd partner on the same throw; every offset brought into 0 .. span."""
    reduced = firing_order.split("-")[0::2]
    out = []
    for j in range(cylinders // 2):
        a = first - cycle / (cylinders // 2) * reduced.index(str(2 * j + 1))
        for o in (a, a - v_angle):
            while o < 0:
                o += span
            while o > span:
                o -= span
            out.append(round(o, 2))
    return out


# ---------------------------------------------------------------------------------------------
# Raw samples as the dataloggers store them

def sample_angles(n, cycle, true_offset):
    return [i * cycle / n + true_offset for i in range(n)]


def volts_curve(model, n, true_offset, rnd, m2, zero=0.12, m1=1.0, offset=0.0, floating=True,
                noise=0.0004):
    """Second generation, voltage sensor: p = ((s - z) / M1 - offset) * M2 * 1000 + Pscav."""
    out = []
    for a in sample_angles(n, model.cycle, true_offset):
        p = model.pressure(a)
        if floating:
            s = zero + m1 * ((p - model.pscav) / (m2 * 1000) + offset)
        else:
            s = m1 * (p / (m2 * 1000) + offset)
        s += noise * (2 * rnd.random() - 1)
        out.append(format(s, ".4f"))
    return out


def milliamp_curve(model, n, true_offset, rnd, m2, m1=1.0, noise=0.0015, floating=True):
    """Second generation, 4-20 mA sensor: with floating zero p = (s - z) / M1 / M2 + Pscav, else
    p = (s / M1 - 4) / M2 (the 4 mA live zero as the sensor offset)."""
    zero = 4.0 + model.pscav * m2
    out = []
    for a in sample_angles(n, model.cycle, true_offset):
        p = model.pressure(a)
        if floating:
            s = zero + m1 * (p - model.pscav) * m2
        else:
            s = m1 * (p * m2 + 4.0)
        s += noise * (2 * rnd.random() - 1)
        out.append(format(s, ".4f"))
    return out


def counts_curve(model, n, true_offset, rnd, revs, bar_per_count, zero_counts, spread=0.006,
                 full_scale=4095):
    """First generation: each sample is the sum of the ADC counts of `revs` revolutions; a count
    beyond the converter's range reads as its end."""
    angles = sample_angles(n, model.cycle, true_offset)
    cycles = [1.0 + spread * (2 * rnd.random() - 1) for _ in range(revs)]
    out = []
    for a in angles:
        p = model.pressure(a) - model.pscav
        total = 0
        for k in range(revs):
            count = int(round(zero_counts + p * cycles[k] / bar_per_count + 2 * rnd.random() - 1))
            total += min(max(count, 0), full_scale)
        out.append(str(total))
    return out


def fuel_volts(fuel, n, cycle, true_offset, rnd, f1, offset=0.0, noise=0.002, full_scale=None):
    """Second generation fuel sensor; with full_scale, an overloaded input clips there."""
    out = []
    for a in sample_angles(n, cycle, true_offset):
        v = f1 * (fuel.pressure(a) + offset) + noise * (2 * rnd.random() - 1)
        if full_scale is not None:
            v = min(v, full_scale)
        out.append(format(max(v, 0.0), ".4f"))
    return out


def fuel_counts(fuel, n, cycle, true_offset, rnd, revs, f1, offset=0.0):
    out = []
    for a in sample_angles(n, cycle, true_offset):
        c = (fuel.pressure(a) + offset) / f1
        out.append(str(sum(int(round(c + 3 * rnd.random() - 1.5)) for _ in range(revs))))
    return out


def rpm_angles(rnd, pulses, split):
    """Pulse-interval angles: the interval across the index pulse comes in two parts."""
    nominal = 360.0 / pulses
    lines = [format(split, ".2f"), format(nominal - split + 0.03 * (2 * rnd.random() - 1), ".2f")]
    for _ in range(pulses - 1):
        lines.append(format(nominal + 0.06 * (2 * rnd.random() - 1), ".2f"))
    return lines


def cylinder_row(key, cyl, offset, raw, **fields):
    row = {"MeasureKey": key, "CylinderNo": cyl, "TDCOffset": float(offset),
           "NumRevsMeasured": 10, "ScavPress": 2.8, "CylinderMult1": 1.0, "CylinderMult2": VOLT_M2,
           "CylinderOffset": 0.0, "CylinderMult": 0.0, "FuelMult1": FUEL_F1, "FuelMult2": 1.0,
           "FuelOffset": 0.0, "CylFloatingZero": True, "CylismASensor": False, "RPM": 104.0,
           "CylinderRAW": raw}
    row.update(fields)
    return row


def mean_row(key, cylinders, with_fuel, **fields):
    row = {"MeasureKey": key, "EngineNo": 1, "Cylinders": cylinders, "WithFuel": with_fuel,
           "Reference": False, "Approved": False, "ShaftPower": 0.0, "ShaftSpeed": 0.0}
    row.update(fields)
    return row


def first_gen_fields(revs, rpm, pscav, fuel_raw):
    """Conversion fields of a first-generation row: counts summed over `revs` revolutions, fuel
    counts with a 5 bar line-pressure offset."""
    return dict(NumRevsMeasured=revs, CylinderMult1=1.0, CylinderMult2=COUNT_M2,
                CylinderOffset=0.0, CylinderMult=0.0, FuelMult1=COUNT_F1, FuelMult2=1.0,
                FuelOffset=5.0, CylFloatingZero=True, RPM=rpm, ScavPress=pscav, FuelRAW=fuel_raw)


def call(offset_source=0, with_fuel=False, offsets=(), open_key=0, means=False):
    return {"OffsetSource": offset_source, "WithFuel": with_fuel,
            "TDCOffsetList": list(offsets), "OpenMeasureKey": open_key, "means": means}


def make_case(description, et, eng, mean, rows, how, first_gen=False, general=None, **tables):
    case = {"description": description, "firstGenDatalogger": first_gen, "general": general or {},
            "engineType": et, "engine": eng}
    case.update(tables)
    case.update({"mean": mean, "cylinders": rows, "call": how})
    return case


def two_stroke_model(rnd, heat=11.5, soc=1.0, pscav=2.8, ratio=17.0, bore=500, stroke=2000,
                     rod=2400):
    """A cylinder of the engine: small differences between cylinders, as on a real engine."""
    return CylinderModel(2, bore, stroke, rod, ratio + 0.3 * (2 * rnd.random() - 1), pscav, -110,
                         110, soc=None if heat == 0 else soc + 0.6 * (2 * rnd.random() - 1),
                         duration=40.0, heat=heat * (1 + 0.04 * (2 * rnd.random() - 1)),
                         wiebe_m=0.8)


def four_stroke_model(rnd, heat=8.0, soc=-2.0, pscav=3.0, duration=35.0):
    return CylinderModel(4, 320, 400, 800, 14.0 + 0.2 * (2 * rnd.random() - 1), pscav, -145, 130,
                         soc=soc + 0.5 * (2 * rnd.random() - 1), duration=duration,
                         heat=heat * (1 + 0.04 * (2 * rnd.random() - 1)), wiebe_m=0.9,
                         blowdown=15.0)


def two_stroke_fuel(rnd, peak=880.0):
    return FuelModel(360.0, -7.0 + rnd.random(), 3.0 + rnd.random(), 16.0, peak * (1 + 0.03 * rnd.random()))


# ---------------------------------------------------------------------------------------------
# Cases

def case_two_stroke_motoring():
    rnd = random.Random(101)
    et = two_stroke_type()
    offsets = firing_offsets(100.35, et["FiringOrder"], 360)
    rows = []
    for cyl in (1, 2):
        model = two_stroke_model(rnd, heat=0)
        raw = volts_curve(model, 360, offsets[cyl - 1], rnd, VOLT_M2)
        rows.append(cylinder_row(21, cyl, offsets[cyl - 1], raw, RPM=62.4 + 0.1 * cyl))
    return make_case(
        "Two-stroke, second generation, fuel pumps blocked: compression only. No "
        "slope difference reaches 40 degrees, so the ignition lies at the end of "
        "the compression curve and the maximum is searched again after it.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(21, "1..6", False),
        rows,
        call(),
        general={"IncludeRPMAngles": False})


def case_two_stroke_combustion():
    rnd = random.Random(202)
    et = two_stroke_type()
    offsets = firing_offsets(100.35, et["FiringOrder"], 360)
    rows = []
    for cyl in (1, 2, 3):
        model = two_stroke_model(rnd)
        fuel = two_stroke_fuel(rnd)
        off = offsets[cyl - 1]
        rows.append(cylinder_row(
            22, cyl, off, volts_curve(model, 720, off, rnd, VOLT_M2),
            FuelRAW=fuel_volts(fuel, 720, 360.0, off, rnd, FUEL_F1), RPM=103.8 + 0.2 * cyl,
            ScavPress=2.8 + 0.01 * cyl))
    return make_case(
        "Two-stroke, second generation, normal combustion with fuel-injection "
        "pressure, 720 samples per cycle, voltage sensors with floating zero.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(22, "1..6", True),
        rows,
        call(with_fuel=True),
        general={"IncludeRPMAngles": False})


def case_two_stroke_window_wraps():
    rnd = random.Random(303)
    et = two_stroke_type()
    # The sample nearest TDC is the first of the list: the compression window starts near the
    # end of the list and its walks continue at the start; the ignition walk ends at sample 1,
    # so its five-sample window reaches below index 0.
    offsets = firing_offsets(359.8, et["FiringOrder"], 360)
    model = two_stroke_model(rnd)
    raw = volts_curve(model, 360, offsets[0], rnd, VOLT_M2)
    return make_case(
        "Two-stroke combustion curve whose TDC lies at the first sample: the "
        "compression window, the fit and the ignition walk wrap at the list ends.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(23, "1", False),
        [cylinder_row(23, 1, offsets[0], raw, RPM=98.7)],
        call())


def four_stroke_fuel(rnd, start=-12.0, peak_angle=-2.0, end=12.0, peak=1250.0):
    return FuelModel(720.0, start + rnd.random(), peak_angle + rnd.random(), end,
                     peak * (1 + 0.03 * rnd.random()), base=4.0)


def four_stroke_rows(rnd, key, n, offsets, true_offsets, cylinders, make_model=four_stroke_model,
                     make_fuel=four_stroke_fuel, rpm=742.0, rpm_step=1.0, pscav=3.0):
    """Rows of a second-generation four-stroke data set; each cylinder's curves are made at its
    true offset and stored with the offset the engine has on record."""
    rows = []
    for cyl in cylinders:
        model = make_model(rnd)
        fuel = make_fuel(rnd)
        true = true_offsets[cyl - 1]
        rows.append(cylinder_row(
            key, cyl, offsets[cyl - 1], volts_curve(model, n, true, rnd, VOLT4_M2, zero=0.08),
            FuelRAW=fuel_volts(fuel, n, 720.0, true, rnd, FUEL4_F1), RPM=rpm + rpm_step * cyl,
            ScavPress=pscav, CylinderMult2=VOLT4_M2, FuelMult1=FUEL4_F1))
    return rows


def four_stroke_exchange(smoothing, n, seed, key):
    rnd = random.Random(seed)
    et = four_stroke_type(CurveSmoothing=smoothing)
    # The datalogger's index pulse turns once per revolution, so a stored offset (0 .. 360) can
    # put the curve's zero on the gas-exchange TDC: cylinder 1 and 3 need the half-cycle exchange.
    true = firing_offsets(420.6, et["FiringOrder"], 720)
    true = [t + 360 if c in (1, 3) else t for c, t in enumerate(true, start=1)]
    stored = [round(t - 360, 2) if t > 360 else t for t in true]
    rows = four_stroke_rows(rnd, key, n, stored, true, (1, 2, 3))
    return et, stored, rows


def case_four_stroke_exchange():
    et, offsets, rows = four_stroke_exchange(False, 720, 404, 31)
    return make_case(
        "Four-stroke, 720 samples, without curve smoothing: cylinders 1 and 3 "
        "are stored with their zero on the gas-exchange TDC and get the half-cycle "
        "exchange, cylinder 2 does not.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(31, "1..6", True),
        rows,
        call(with_fuel=True))


def case_four_stroke_smoothing():
    et, offsets, rows = four_stroke_exchange(True, 1440, 505, 32)
    return make_case(
        "Four-stroke, 1440 samples, with curve smoothing around ignition and "
        "maximum: cylinders 1 and 3 get the half-cycle exchange, cylinder 2 does "
        "not; the engine means follow.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(32, "1..6", True),
        rows,
        call(with_fuel=True, means=True))


def case_first_gen_fuel():
    rnd = random.Random(606)
    et = two_stroke_type(EarlyIgnPoint=True)
    offsets = firing_offsets(47.8, et["FiringOrder"], 360)
    rows = []
    # (cylinder, revolutions, zero counts per revolution, older single-multiplier row)
    for cyl, revs, zero, older in ((1, 8, 11.0, False), (2, 9, 31.0, False), (3, 9, 12.5, True),
                                  (4, 8, 10.0, False)):
        model = two_stroke_model(rnd, soc=-4.0, heat=10.0)
        fuel = FuelModel(360.0, -11.0 + rnd.random(), -1.0 + rnd.random(), 12.0, 820.0)
        off = offsets[cyl - 1]
        raw = counts_curve(model, 360, off, rnd, revs, COUNT_M2, zero)
        fields = first_gen_fields(revs, 101.5 + 0.3 * cyl, 2.6,
                                  fuel_counts(fuel, 360, 360.0, off, rnd, revs, COUNT_F1, 5.0))
        if older:
            # A row of the older format: one multiplier, whatever the stored flags say.
            fields.update(CylinderMult2=0.0, CylinderMult=COUNT_M2, CylFloatingZero=False)
        rows.append(cylinder_row(41, cyl, off, raw, **fields))
    return make_case(
        "First generation: raw samples are integer sums over 8 or 9 revolutions "
        "(mean 8.5, rounded to 8), "
        "with fuel-injection pressure and the early ignition window. Cylinder 2's "
        "zero level is above 25 counts per revolution and is replaced; cylinder 3 "
        "is a row of the older single-multiplier format. Engine means with integer "
        "mean curves.",
        et,
        engine(et["EngineType"], offsets, ShaftPowerInputDriver=""),
        mean_row(41, "1..6", True),
        rows,
        call(with_fuel=True, means=True),
        first_gen=True,
        general={"IncludeRPMAngles": False})


def case_ma_sensor_floating_zero():
    rnd = random.Random(707)
    et = two_stroke_type(LateIgnPoint=True)
    offsets = firing_offsets(212.15, et["FiringOrder"], 360)
    rows = []
    for cyl in (1, 2):
        model = two_stroke_model(rnd, soc=3.5, pscav=2.5)
        off = offsets[cyl - 1]
        rows.append(cylinder_row(
            51, cyl, off, milliamp_curve(model, 720, off, rnd, MA_M2), CylismASensor=True,
            CylinderMult2=MA_M2, ScavPress=2.5, RPM=96.1 + 0.2 * cyl))
    return make_case(
        "Second generation 4-20 mA pressure sensors with floating zero (zero level "
        "above 2.5 mA is kept), late ignition window.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(51, "1..6", False),
        rows,
        call())


def case_tdc_calibration():
    rnd = random.Random(808)
    et = two_stroke_type(CheckIndPower=True)
    true = firing_offsets(131.2, et["FiringOrder"], 360)
    old = firing_offsets(128.0, et["FiringOrder"], 360)
    rows = []
    for cyl in (1, 2, 3, 4, 5, 6):
        model = two_stroke_model(rnd)
        rows.append(cylinder_row(-1, cyl, old[cyl - 1], volts_curve(model, 720, true[cyl - 1],
                                                                    rnd, VOLT_M2),
                                 RPM=104.0 + 0.1 * cyl))
    return make_case(
        "TDC calibration run (normal combustion): offset source 1 turns every "
        "\"12.0\" line into the offset that puts the raw maximum at 12 degrees; the "
        "data set has a negative key, so no plausibility check runs.",
        et,
        engine(et["EngineType"], old),
        mean_row(-1, "1..6", False),
        rows,
        call(offset_source=1, offsets=["12.0"] * 6))


def case_tdc_adjustment():
    rnd = random.Random(909)
    et = two_stroke_type()
    true = firing_offsets(100.35, et["FiringOrder"], 360)
    stored = firing_offsets(99.0, et["FiringOrder"], 360)
    adjusted = ["100.50", "220.50", "340.50", "280.50", "40.50", "160.50"]
    model = two_stroke_model(rnd)
    fuel = two_stroke_fuel(rnd)
    row = cylinder_row(9, 1, stored[0], volts_curve(model, 360, true[0], rnd, VOLT_M2),
                       FuelRAW=fuel_volts(fuel, 360, 360.0, true[0], rnd, FUEL_F1), RPM=104.6,
                       RPMAngles=rpm_angles(rnd, 60, 2.4))
    return make_case(
        "TDC adjustment of an open one-cylinder data set: offset source 2 takes "
        "the offset from the adjusted list. Engine means of one cylinder: no "
        "mechanical efficiency and no mean RPM angles.",
        et,
        engine(et["EngineType"], stored, ShaftPowerInputDriver="QVNShaft_QXV.dll"),
        mean_row(9, "1", True, ShaftPower=1200.0, ShaftSpeed=104.5),
        [row],
        call(offset_source=2, with_fuel=True, offsets=adjusted, open_key=9, means=True),
        general={"IncludeRPMAngles": True})


def case_plausibility_fails():
    rnd = random.Random(1010)
    # The MCR power entered with one zero too many: every check finds Pind far below the band.
    et = two_stroke_type(CheckIndPower=True, MCRPower=99600.0)
    offsets = firing_offsets(100.35, et["FiringOrder"], 360)
    rows = []
    for cyl in (1, 2):
        model = two_stroke_model(rnd)
        rows.append(cylinder_row(61, cyl, offsets[cyl - 1],
                                 volts_curve(model, 360, offsets[cyl - 1], rnd, VOLT_M2),
                                 RPM=104.2))
    return make_case(
        "Two-stroke power plausibility check that fails five times: each failed "
        "check but the fifth moves the offset up by one speed pulse (6 degrees).",
        et,
        engine(et["EngineType"], offsets),
        mean_row(61, "1..6", False),
        rows,
        call())


def case_four_stroke_plausibility():
    rnd = random.Random(1111)
    et = four_stroke_type(CheckIndPower=True)
    true = firing_offsets(60.4, et["FiringOrder"], 720)
    # Cylinder 1 was stored one firing interval late, cylinder 2 two early; cylinder 3 is right.
    stored = list(true)
    stored[0] = round((true[0] + 120) % 360, 2)
    stored[1] = round((true[1] - 240) % 360, 2)
    rows = four_stroke_rows(rnd, 71, 1440, stored, true, (1, 2, 3))
    for row in rows:
        del row["FuelRAW"]  # measured without fuel
    return make_case(
        "Four-stroke power plausibility correction: the maximum pressure's angle "
        "lies outside 5 .. 25 degrees until the offset has moved by whole firing "
        "intervals. Engine means with a shaft-power driver but no shaft power: "
        "the mechanical efficiency is logged and set to 0.",
        et,
        engine(et["EngineType"], stored, ShaftPowerInputDriver="QVNShaft_QXV.dll"),
        mean_row(71, "1..6", False),
        rows,
        call(means=True))


def three_cylinder_type():
    return two_stroke_type(EngineType="3LS35", NoOfCylinders=3, FiringOrder="1-3-2",
                           CylDiameter=350, CylStroke=1400, ConnectingRod=1700, MCRPower=2100.0,
                           MCRRpm=167.0, CheckIndPower=True)


def case_means_three_cylinders():
    rnd = random.Random(1212)
    et = three_cylinder_type()
    offsets = firing_offsets(75.25, et["FiringOrder"], 360)
    variables = [
        {"VarName": "TAirIn", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 1,
         "InstMin": 0.0, "InstMax": 0.0},
        {"VarName": "TCoolIn", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 1,
         "InstMin": 0.0, "InstMax": 0.0},
        {"VarName": "PScav", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 2,
         "InstMin": 0.0, "InstMax": 0.0},
        {"VarName": "TExh", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 0,
         "InstMin": 0.0, "InstMax": 0.0},
        {"VarName": "TCoolOut", "VarType": "Manual input", "InstUnit": "", "InstDecimals": 1,
         "InstMin": 60.0, "InstMax": 90.0},
    ]
    channels = [
        {"Description": "Air inlet temp.", "Variable": "TAirIn", "Display": True, "Source": "EB1",
         "EngineName": "Main engine", "VarType": "On-Line", "Channel": "A1"},
        {"Description": "Cooling water inlet", "Variable": "TCoolIn", "Display": True,
         "Source": "EB1", "EngineName": "Main engine", "VarType": "On-Line", "Channel": "A2"},
        {"Description": "Scavenging air", "Variable": "PScav", "Display": True, "Source": "EB1",
         "EngineName": "Main engine", "VarType": "On-Line", "Channel": "A3"},
        {"Description": "Cooling water outlet", "Variable": "TCoolOut", "Display": True,
         "Source": "", "EngineName": "Main engine", "VarType": "Manual input", "Channel": ""},
        {"Description": "Other engine's air", "Variable": "TAirIn", "Display": True,
         "Source": "EB2", "EngineName": "Aux engine", "VarType": "On-Line", "Channel": "A1"},
    ]
    for cyl in (1, 2, 3):
        channels.append({"Description": "Exhaust gas temp.", "Variable": "TExh", "Display": True,
                         "Source": "EB1", "Cylinder": cyl, "EngineName": "Main engine",
                         "VarType": "On-Line", "Channel": "B%d" % cyl})
    rows = []
    for cyl in (1, 2, 3):
        model = two_stroke_model(rnd, heat=11.0, pscav=2.35, ratio=17.5, bore=350, stroke=1400,
                                 rod=1700)
        fuel = two_stroke_fuel(rnd, peak=760.0)
        off = offsets[cyl - 1]
        rows.append(cylinder_row(
            81, cyl, off, volts_curve(model, 720, off, rnd, VOLT_M2),
            FuelRAW=fuel_volts(fuel, 720, 360.0, off, rnd, FUEL_F1), RPM=158.6 + 0.15 * cyl,
            ScavPress=2.35, RPMAngles=rpm_angles(rnd, 60, 1.8 + 0.2 * cyl),
            TAirIn=38.26 + 0.1 * cyl, TCoolIn=34.04 + 0.05 * cyl, PScav=2.347 + 0.004 * cyl,
            TExh=352.4 + 7.3 * cyl, TCoolOut=92.45 + 0.1 * cyl))
    case = make_case(
        "Engine means over three cylinders with different offsets: ISO "
        "correction from variables, power plausibility check accepted at once, "
        "mean raw curves aligned at TDC, mean RPM angles, mechanical efficiency "
        "from the shaft power, channel means (one engine-wide channel per "
        "variable, one exhaust channel per cylinder, a channel of another engine, "
        "and a manual value outside its range that is not stored).",
        et,
        engine(et["EngineType"], offsets, ISOCorrectionActivated=True,
                         ISOAirInletTemp="TAirIn", ISOWaterInletTemp="TCoolIn",
                         ScavAirVariable="PScav", ShaftPowerInputDriver="QVNShaft_QXV.dll"),
        mean_row(81, "1..3", True, ShaftSpeed=158.9),
        rows,
        call(with_fuel=True, open_key=81, means=True),
        general={"IncludeRPMAngles": True},
        variables=variables,
        engineChannels=channels)
    # The shaft power a healthy engine delivers: 93.5 % of the indicated power.
    indicated = sum(c["fields"]["Pind"] for c in expected_for(case)["cylinders"])
    case["mean"]["ShaftPower"] = round(0.935 * indicated, 1)
    return case


def case_zero_level_logged():
    rnd = random.Random(1313)
    et = three_cylinder_type()
    et["CheckIndPower"] = False
    offsets = firing_offsets(75.25, et["FiringOrder"], 360)
    model = two_stroke_model(rnd, heat=11.0, pscav=2.35, ratio=17.5, bore=350, stroke=1400,
                             rod=1700)
    # A drifting charge amplifier: the zero level reads 0.61 V, which the conversion replaces.
    raw = volts_curve(model, 360, offsets[1], rnd, VOLT_M2, zero=0.61)
    variables = [
        {"VarName": "TAirIn", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 1},
        {"VarName": "TCoolIn", "VarType": "On-Line", "InstUnit": "", "InstDecimals": 1},
    ]
    row = cylinder_row(82, 2, offsets[1], raw, RPM=159.0, ScavPress=2.35, TAirIn=41.7,
                       TCoolIn=33.9)
    return make_case(
        "Second-generation voltage sensor whose zero level (0.61 V) is logged and "
        "replaced by 0.125; ISO correction without a scavenging-air variable uses "
        "0 bar and logs it. One cylinder, engine means without shaft power.",
        et,
        engine(et["EngineType"], offsets, ISOCorrectionActivated=True,
                         ISOAirInletTemp="TAirIn", ISOWaterInletTemp="TCoolIn",
                         ScavAirVariable=""),
        mean_row(82, "2", False),
        [row],
        call(means=True),
        general={"IncludeRPMAngles": True},
        variables=variables)


def case_two_stroke_plausibility_moves_down():
    rnd = random.Random(1414)
    # The MCR power of a derated engine: the cylinders deliver more than the propeller law
    # expects, so the offsets move down by one pulse (360 / 90 = 4 degrees) per failed check.
    et = two_stroke_type(CheckIndPower=True, MCRPower=6300.0)
    offsets = firing_offsets(3.0, et["FiringOrder"], 360)
    rows = []
    model = two_stroke_model(rnd)
    fuel = two_stroke_fuel(rnd, peak=1040.0)
    # Cylinder 1: an absolute voltage sensor behind an amplifier (gain 2, 0.05 V offset).
    rows.append(cylinder_row(
        91, 1, offsets[0], volts_curve(model, 360, offsets[0], rnd, VOLT_M2, m1=2.0, offset=0.05,
                                       floating=False),
        CylinderMult1=2.0, CylinderOffset=0.05, CylFloatingZero=False, RPM=104.4,
        FuelRAW=fuel_volts(fuel, 360, 360.0, offsets[0], rnd, FUEL_F1, full_scale=10.0)))
    # Cylinder 5: a 4-20 mA sensor read without floating zero.
    model = two_stroke_model(rnd)
    fuel = two_stroke_fuel(rnd, peak=1030.0)
    rows.append(cylinder_row(
        91, 5, offsets[4], milliamp_curve(model, 360, offsets[4], rnd, MA_M2, floating=False),
        CylinderMult2=MA_M2, CylinderOffset=4.0, CylFloatingZero=False, CylismASensor=True,
        RPM=104.2, FuelRAW=fuel_volts(fuel, 360, 360.0, offsets[4], rnd, FUEL_F1, full_scale=10.0)))
    return make_case(
        "Two-stroke power plausibility correction downwards: Pind above the band moves the "
        "offset down by 4 degrees per failed check (cylinder 1 from 3.0 through 0 to 359.0) "
        "until it is accepted. Sensors without floating zero (an amplified voltage sensor with "
        "offset, a 4-20 mA sensor); the fuel inputs clip at 10 V, so the fuel maximum is the "
        "middle of a run of equal values.",
        et,
        engine(et["EngineType"], offsets, RpmPulsesPerRev=90),
        mean_row(91, "1..6", True),
        rows,
        call(with_fuel=True))


def case_tdc_calibration_pump_blocked():
    rnd = random.Random(1515)
    # Smoothing is set, but a calibration set (negative key) is never smoothed.
    et = four_stroke_type(CheckIndPower=True, CurveSmoothing=True)
    # Cylinder 1's firing TDC lies 517.3 degrees after the index pulse, in the second revolution.
    true_offset = 517.3
    old = firing_offsets(150.0, et["FiringOrder"], 720)
    model = four_stroke_model(rnd, heat=0.0)
    # The converter's range ends below the compression pressure: the top of the curve is flat.
    raw = counts_curve(model, 720, true_offset, rnd, 10, CLIPPED_M2, 12.0)
    row = cylinder_row(-2, 1, old[0], raw, CylinderMult2=CLIPPED_M2, ScavPress=3.0, RPM=741.0)
    return make_case(
        "Four-stroke TDC calibration of cylinder 1 with the fuel pump blocked (\"0.0\" lines), "
        "first generation: the raw compression peak is clipped by the converter, so the "
        "calibration takes the middle of the flat top; the new offset puts that sample exactly "
        "at +360 degrees, where it stays, and the half-cycle exchange brings it to 0. Neither the "
        "power check nor the curve smoothing runs on a calibration set.",
        et,
        engine(et["EngineType"], old),
        mean_row(-2, "1", False),
        [row],
        call(offset_source=1, offsets=["0.0"] * 6),
        first_gen=True)


def case_four_stroke_early_fast_burn():
    rnd = random.Random(1616)
    et = four_stroke_type(EarlyIgnPoint=True)
    offsets = firing_offsets(244.8, et["FiringOrder"], 720)
    rows = []
    for cyl in (1, 2):
        # Early injection and a fast burn: the maximum comes at about 8 degrees, well inside the
        # ignition search window, so the search meets falling slopes before the window ends.
        model = CylinderModel(4, 320, 400, 800, 14.0 + 0.2 * (2 * rnd.random() - 1), 3.0, -145,
                              130, soc=-6.0 + 0.3 * (2 * rnd.random() - 1), duration=25.0,
                              heat=7.0 * (1 + 0.03 * (2 * rnd.random() - 1)), wiebe_m=0.9,
                              blowdown=15.0)
        fuel = FuelModel(720.0, -15.0 + rnd.random(), -6.0 + rnd.random(), 4.0,
                         1180.0 * (1 + 0.03 * rnd.random()), base=4.0)
        off = offsets[cyl - 1]
        rows.append(cylinder_row(
            33, cyl, off, volts_curve(model, 1440, off, rnd, VOLT4_M2, zero=0.08),
            FuelRAW=fuel_volts(fuel, 1440, 720.0, off, rnd, FUEL4_F1), CylinderMult2=VOLT4_M2,
            FuelMult1=FUEL4_F1, ScavPress=3.0, RPM=899.0 + cyl))
    return make_case(
        "Four-stroke, early ignition window, early injection and a fast burn (maximum near 8 "
        "degrees): the four-stroke ignition search passes over a candidate whose five-sample "
        "sum stays below 60, turns down a candidate followed by rising slopes and ends at the "
        "window's end with the first candidate.",
        et,
        engine(et["EngineType"], offsets),
        mean_row(33, "1..6", True),
        rows,
        call(with_fuel=True))


def case_four_stroke_late_smoothing():
    rnd = random.Random(1717)
    et = four_stroke_type(CurveSmoothing=True)
    stored = firing_offsets(333.3, et["FiringOrder"], 720)
    # Cylinder 1's curve is stored with its zero on the gas-exchange TDC.
    true = [o + 360 if c == 1 else o for c, o in enumerate(stored, start=1)]
    # Injection retarded for low emissions at part load: combustion starts about 7 degrees after
    # TDC and burns fast enough to rise well above the compression pressure.
    rows = four_stroke_rows(
        rnd, 34, 1440, stored, true, (1, 2),
        make_model=lambda r: four_stroke_model(r, heat=12.0, soc=7.0, pscav=2.2, duration=30.0),
        make_fuel=lambda r: four_stroke_fuel(r, 0.0, 8.0, 16.0, 1050.0), rpm=600.0, pscav=2.2)
    return make_case(
        "Four-stroke, 1440 samples, curve smoothing with a late ignition (above 6 degrees after "
        "TDC): the smoothing pieces end at the maximum's angle - 2.5 and + 4 degrees and at "
        "20 degrees after ignition. Cylinder 1 gets the half-cycle exchange.",
        et,
        engine(et["EngineType"], stored),
        mean_row(34, "1..6", True),
        rows,
        call(with_fuel=True))


def case_first_gen_four_stroke_coarse():
    rnd = random.Random(1818)
    et = four_stroke_type(EngineType="8MS26", NoOfCylinders=8, FiringOrder="1-6-2-5-8-3-7-4",
                          CylDiameter=260, CylStroke=320, ConnectingRod=650, MCRPower=2400.0,
                          MCRRpm=900.0, CurveSmoothing=True)
    stored = firing_offsets(95.1, et["FiringOrder"], 720)
    true = [o + 360 if c == 2 else o for c, o in enumerate(stored, start=1)]
    rows = []
    # (cylinder, revolutions, zero counts per revolution)
    for cyl, revs, zero in ((1, 10, 11.0), (2, 10, 12.0), (3, 9, 10.5)):
        # A fast burn: the maximum comes about 8 degrees after ignition, so at two degrees per
        # sample the first smoothing piece is shorter than four samples.
        model = CylinderModel(4, 260, 320, 650, 15.0 + 0.2 * (2 * rnd.random() - 1), 2.5, -145,
                              130, soc=-0.5 + 0.4 * (2 * rnd.random() - 1), duration=13.0,
                              heat=8.5 * (1 + 0.04 * (2 * rnd.random() - 1)), wiebe_m=0.9,
                              blowdown=15.0)
        fuel = FuelModel(720.0, -14.0 + rnd.random(), -7.0 + rnd.random(), 4.0,
                         1150.0 * (1 + 0.03 * rnd.random()), base=4.0)
        t = true[cyl - 1]
        raw = counts_curve(model, 360, t, rnd, revs, COUNT_M2, zero)
        rows.append(cylinder_row(42, cyl, stored[cyl - 1], raw, **first_gen_fields(
            revs, 880.0 + cyl, 2.5, fuel_counts(fuel, 360, 720.0, t, rnd, revs, COUNT_F1, 5.0))))
    return make_case(
        "First-generation four-stroke with fuel-injection pressure: 360 samples per cycle (two "
        "degrees per sample), integer sums over 9 and 10 revolutions, curve smoothing. The "
        "maximum lies so close after ignition that the first smoothing piece of cylinders 2 and "
        "3 spans fewer than four samples and is not smoothed; cylinder 1's spans four and is. "
        "Cylinder 2 gets the half-cycle exchange; engine means with integer mean curves.",
        et,
        engine(et["EngineType"], stored, ShaftPowerInputDriver="None"),
        mean_row(42, "1..8", True),
        rows,
        call(with_fuel=True, means=True),
        first_gen=True)


def case_vee_engine_means():
    rnd = random.Random(1919)
    et = four_stroke_type(EngineType="12VM32", Layout="Vee", NoOfCylinders=12,
                          FiringOrder="1-2-9-10-5-6-11-12-3-4-7-8", V_Angle=45, MCRPower=5760.0,
                          MCRRpm=750.0, LateIgnPoint=True, CheckIndPower=True)
    # The stored offsets lie in 0 .. 360; half the cylinders fire in the other revolution and
    # need the half-cycle exchange.
    stored = vee_offsets(130.7, et["FiringOrder"], 12, 45, 720)
    true = vee_offsets(130.7, et["FiringOrder"], 12, 45, 720, span=720.0)
    rows = four_stroke_rows(
        rnd, 35, 720, stored, true, range(1, 13),
        make_model=lambda r: four_stroke_model(r, soc=1.0),
        make_fuel=lambda r: four_stroke_fuel(r, -8.0, 2.0, 14.0, 1180.0), rpm=712.0, rpm_step=0.3)
    case = make_case(
        "Vee engine, twelve cylinders on two banks 45 degrees apart, late ignition window: every "
        "cylinder measured with fuel, the power check accepts the maximum's angle at once, and "
        "the engine means align the twelve curves at TDC; mechanical efficiency from the shaft "
        "power.",
        et,
        engine(et["EngineType"], stored, ShaftPowerInputDriver="QVNShaft_QXV.dll"),
        mean_row(35, "1..12", True, ShaftSpeed=713.9),
        rows,
        call(with_fuel=True, means=True))
    # A healthy engine delivers 93 % of its indicated power at the shaft.
    indicated = sum(c["fields"]["Pind"] for c in expected_for(case)["cylinders"])
    case["mean"]["ShaftPower"] = round(0.93 * indicated, 1)
    return case


def case_two_stroke_offsets_swapped():
    rnd = random.Random(2020)
    et = two_stroke_type()
    true = firing_offsets(100.35, et["FiringOrder"], 360)
    # The offsets were typed in against the wrong cylinders: cylinder 1 holds cylinder 5's offset
    # (one firing interval, 60 degrees, too small) and cylinder 2 holds cylinder 4's (60 degrees
    # too large). Without the power check nothing moves them.
    stored = list(true)
    stored[0], stored[1] = true[4], true[3]
    rows = []
    for cyl in (1, 2):
        model = two_stroke_model(rnd)
        rows.append(cylinder_row(24, cyl, stored[cyl - 1],
                                 volts_curve(model, 360, true[cyl - 1], rnd, VOLT_M2),
                                 RPM=103.9 + 0.2 * cyl))
    return make_case(
        "Two-stroke data set whose stored offsets belong to other cylinders (60 degrees off "
        "either way) and no power check: cylinder 1's compression window lies on the expansion "
        "(negative indicated work, the ignition at the compression curve's end and the maximum "
        "searched again after it), cylinder 2's lies early on the compression stroke.",
        et,
        engine(et["EngineType"], stored),
        mean_row(24, "1..6", False),
        rows,
        call())


CASE_BUILDERS = {
    "two_stroke_motoring": case_two_stroke_motoring,
    "two_stroke_combustion": case_two_stroke_combustion,
    "two_stroke_window_wraps": case_two_stroke_window_wraps,
    "four_stroke_exchange": case_four_stroke_exchange,
    "four_stroke_smoothing": case_four_stroke_smoothing,
    "first_gen_fuel": case_first_gen_fuel,
    "ma_sensor_floating_zero": case_ma_sensor_floating_zero,
    "tdc_calibration": case_tdc_calibration,
    "tdc_adjustment": case_tdc_adjustment,
    "plausibility_fails_five_times": case_plausibility_fails,
    "four_stroke_plausibility": case_four_stroke_plausibility,
    "means_three_cylinders": case_means_three_cylinders,
    "zero_level_logged": case_zero_level_logged,
    "two_stroke_plausibility_moves_down": case_two_stroke_plausibility_moves_down,
    "tdc_calibration_pump_blocked": case_tdc_calibration_pump_blocked,
    "four_stroke_early_fast_burn": case_four_stroke_early_fast_burn,
    "four_stroke_late_smoothing": case_four_stroke_late_smoothing,
    "first_gen_four_stroke_coarse": case_first_gen_four_stroke_coarse,
    "vee_engine_means": case_vee_engine_means,
    "two_stroke_offsets_swapped": case_two_stroke_offsets_swapped,
}


def case_json(case):
    return json.dumps(case, indent=1, allow_nan=False, ensure_ascii=False) + "\n"


def build(name):
    case = CASE_BUILDERS[name]()
    return case_json(case), dumps(expected_for(case))


def main(argv):
    check = "--check" in argv
    names = [a for a in argv[1:] if a != "--check"] or list(CASE_BUILDERS)
    unknown = [n for n in names if n not in CASE_BUILDERS]
    if unknown:
        sys.stderr.write("unknown case: %s\n" % ", ".join(unknown))
        return 2
    differs = []
    for name in names:
        texts = build(name)
        for suffix, content in zip((".json", ".expected.json"), texts):
            path = os.path.join(CASES, name + suffix)
            if check:
                try:
                    with open(path, encoding="utf-8") as f:
                        same = f.read() == content
                except FileNotFoundError:
                    same = False
                if not same:
                    differs.append(path)
            else:
                with open(path, "w", encoding="utf-8", newline="\n") as f:
                    f.write(content)
    for path in differs:
        sys.stderr.write("differs: %s\n" % path)
    return 1 if differs else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
