#!/usr/bin/env python3
"""Checks of the reference against the worked examples of the calculation's description and the
platform's number-text contract. Run: python3 -m unittest test_reference (in this folder)."""

import copy
import math
import sys
import unittest

sys.dont_write_bytecode = True

import calc_reference as cr  # noqa: E402
import numtext as nt  # noqa: E402


class NumberText(unittest.TestCase):
    def test_format_fixed_rounds_halves_away_after_15_digits(self):
        self.assertEqual(nt.FF2(2.675), "2.68")  # 2.67499999... as a double
        self.assertEqual(nt.FF2(-2.675), "-2.68")
        self.assertEqual(nt.FF1(0.05), "0.1")
        self.assertEqual(nt.FF2(1.005), "1.01")

    def test_format_fixed_never_prints_minus_zero(self):
        self.assertEqual(nt.FF2(-0.001), "0.00")
        self.assertEqual(nt.FF1(-0.0), "0.0")
        self.assertEqual(nt.format_fixed(0, -0.4), "0")

    def test_float_to_str_general_format(self):
        self.assertEqual(nt.float_to_str(1.0 / 3), "0.333333333333333")
        self.assertEqual(nt.float_to_str(2.5), "2.5")
        self.assertEqual(nt.float_to_str(100.0), "100")
        self.assertEqual(nt.float_to_str(0.00001), "0.00001")
        self.assertEqual(nt.float_to_str(1e-6), "1E-6")
        self.assertEqual(nt.float_to_str(1e15), "1E15")
        self.assertEqual(nt.float_to_str(123456789012345.0), "123456789012345")
        self.assertEqual(nt.float_to_str(-0.0), "0")
        self.assertEqual(nt.float_to_str(0.1 + 0.2), "0.3")

    def test_the_exact_value_is_rounded_once_halves_away_from_zero(self):
        cases = [
            (5e-324, "4.94065645841247E-324"),  # shortest text "5e-324"
            (26.60215 / 3, "8.86738333333333"),  # 8.8673833333333345..., shortest ...3335
            (0.2896 / 3, "0.0965333333333333"),
            (12345678901234.25, "12345678901234.3"),  # exact ties at the 16th digit: away from zero
            (-12345678901234.25, "-12345678901234.3"),
            (1234567890123445.0, "1.23456789012345E15"),
            (math.nextafter(1234567890123445.0, 0), "1.23456789012344E15"),
            (7.957208734440745e-15, "7.95720873444074E-15"),  # 17 digits end in 50, the value below
        ]
        for value, text in cases:
            self.assertEqual(nt.float_to_str(value), text, repr(value))
        self.assertEqual(nt.FF2(1.924999999999995), "1.92")  # 1.92499999999999494 at 15 digits
        self.assertEqual(nt.FF2(-1.924999999999995), "-1.92")

    def test_no_text_for_nan_or_infinity(self):
        for value in (math.nan, math.inf, -math.inf):
            for write in (nt.float_to_str, nt.FF1, nt.FF2):
                with self.assertRaises(nt.MathError) as raised:
                    write(value)
                self.assertEqual(str(raised.exception), "Invalid floating point operation")

    def test_str_to_float_accepts_only_plain_numbers(self):
        self.assertEqual(nt.str_to_float(" -1.5e2 "), -150.0)
        self.assertEqual(nt.str_to_float("5."), 5.0)
        self.assertEqual(nt.str_to_float(".5"), 0.5)
        for bad in ("1,5", "", ".", "abc", "1e", "nan", "inf", "1_0", "1e999"):
            with self.assertRaises(nt.ConvertError):
                nt.str_to_float(bad)

    def test_round_halves_to_even(self):
        self.assertEqual([nt.round_even(v) for v in (2.5, 3.5, -2.5, 8.5)], [2, 4, -2, 8])


class Lists(unittest.TestCase):
    def test_plateau_of_equal_maxima_gives_its_middle(self):
        values = ["1"] * 20
        for i in range(10, 14):
            values[i] = "9"
        self.assertEqual(cr.find_max_value(values), (9.0, 11))

    def test_maximum_at_sample_0_repeated_only_by_the_last(self):
        values = ["9", "1", "2", "3", "9"]
        self.assertEqual(cr.find_max_value(values), (9.0, 0))

    def test_flat_list_is_one_run_with_its_middle_at_n_minus_1_div_2(self):
        self.assertEqual(cr.find_max_value(["4.0"] * 7), (4.0, 3))
        self.assertEqual(cr.find_max_value(["0"] * 4), (0.0, 1))
        self.assertEqual(cr.find_max_value(["4.0"]), (4.0, 0))

    def test_run_of_zeros_after_one_negative_sample_ends_back_at_sample_0(self):
        self.assertEqual(cr.find_max_value(["-0.01"] + ["0.00"] * 719), (0.0, 359))

    def test_smoothing_points_test_the_start_after_its_increment(self):
        angles = [(i * 0.5 - 718) + (720 if i < 716 else 0) for i in range(1440)]
        self.assertEqual((angles[1436], angles[1439], angles[0]), (0.0, 1.5, 2.0))
        self.assertEqual(cr.smoothing_fit_samples(angles, 1436, 20, 1)[:4], [1437, 1439, 3, 5])

    def test_zero_angle_index_keeps_the_first_of_ties(self):
        self.assertEqual(cr.find_zero_angle_index(["-0.5", "0.25", "0.25"]), 1)

    def test_max_abs_index(self):
        self.assertEqual(cr.find_max_abs_index(["1", "-3", "3", "2"]), 1)
        self.assertEqual(cr.find_max_abs_index([]), 0)


class LeastSquares(unittest.TestCase):
    def test_as_many_points_as_terms_interpolates(self):
        xs = [-2.0, 0.5, 3.0]
        ys = [1.0 + 2 * x - 0.5 * x * x for x in xs]
        coef = cr.least_squares_poly(xs, ys, 3)
        for got, want in zip(coef[:3], (1.0, 2.0, -0.5)):
            self.assertAlmostEqual(got, want, places=12)

    def test_quartic_through_mirrored_points(self):
        xs = [float(x) for x in range(-10, 11)]
        ys = [120 - 0.3 * x * x + 0.001 * x ** 4 for x in xs]
        coef = cr.least_squares_poly(xs, ys, 5)
        self.assertAlmostEqual(coef[0], 120.0, places=9)
        self.assertAlmostEqual(coef[2], -0.3, places=9)
        self.assertAlmostEqual(coef[4], 0.001, places=12)

    def test_failed_fit_leaves_zero_coefficients(self):
        self.assertEqual(cr.least_squares_poly([1.0], [2.0], 3), [0.0] * 6)
        self.assertEqual(cr.least_squares_poly([1.0, 2.0], [2.0, 3.0], 3), [0.0] * 6)


def small_case(stroke=2, n=360, offset=100.0, first_gen=False):
    raw = ["1.0000"] * n
    return {
        "description": "test",
        "firstGenDatalogger": first_gen,
        "general": {},
        "engineType": {"EngineType": "T", "Stroke": stroke, "NoOfCylinders": 6, "CylDiameter": 500,
                       "CylStroke": 2000, "ConnectingRod": 2400, "MCRPower": 6000.0,
                       "MCRRpm": 100.0, "CheckIndPower": False},
        "engine": {"IDNumber": 1, "Name": "E", "EngineType": "T", "RpmPulsesPerRev": 60,
                   "ShaftPowerInputDriver": "None"},
        "mean": {"MeasureKey": 1, "EngineNo": 1, "ShaftPower": 0.0},
        "cylinders": [{"MeasureKey": 1, "CylinderNo": 1, "TDCOffset": offset,
                       "NumRevsMeasured": 10, "ScavPress": 0.0, "CylinderMult1": 1.0,
                       "CylinderMult2": 0.02, "CylinderOffset": 0.0, "CylinderMult": 0.0,
                       "CylFloatingZero": True, "CylismASensor": False, "RPM": 100.0,
                       "CylinderRAW": raw}],
        "call": {"OffsetSource": 0, "WithFuel": False, "TDCOffsetList": [],
                 "OpenMeasureKey": 0, "means": False},
    }


class Geometry(unittest.TestCase):
    def test_sample_exactly_at_half_cycle_stays_there(self):
        case = small_case(offset=0.0)
        ref = cr.Reference(case)
        angles, piston = ref.generate_crank(1, ref.rows[0], 0, list(ref.rows[0]["CylinderRAW"]))
        self.assertEqual(angles[180], "180.00")
        self.assertEqual(angles[181], "-179.00")
        self.assertEqual(piston[0], "0.00")
        self.assertEqual(piston[180], "2000.00")

    def test_four_stroke_equal_pressures_are_not_exchanged(self):
        case = small_case(stroke=4, n=720, offset=0.0)
        ref = cr.Reference(case)
        angles, _ = ref.generate_crank(1, ref.rows[0], 0, ["5"] * 720)
        self.assertEqual(angles[0], "0.00")

    def test_four_stroke_exchanges_when_the_other_half_is_higher(self):
        case = small_case(stroke=4, n=720, offset=0.0)
        ref = cr.Reference(case)
        pressure = ["5"] * 720
        pressure[360] = "90"
        angles, _ = ref.generate_crank(1, ref.rows[0], 0, pressure)
        self.assertEqual((angles[0], angles[360]), ("360.00", "0.00"))

    def test_offset_source_1_puts_the_raw_maximum_at_the_line_angle(self):
        case = small_case()
        ref = cr.Reference(case)
        ref.tdc_list = ["12.0"]
        raw = ["1"] * 360
        raw[250] = "7"
        angles, _ = ref.generate_crank(1, ref.rows[0], 1, raw)
        self.assertEqual(angles[250], "12.00")
        self.assertEqual(ref.tdc_list, ["122.0"])  # 12 - 250, plus 360

    def test_offset_line_that_is_not_a_number_counts_as_0(self):
        case = small_case()
        ref = cr.Reference(case)
        ref.tdc_list = ["x"]
        angles, _ = ref.generate_crank(1, ref.rows[0], 2, ["1"] * 360)
        self.assertEqual(angles[0], "0.00")
        self.assertEqual(ref.errlog, [])


class Conversion(unittest.TestCase):
    def convert(self, zero_level, **fields):
        case = small_case()
        case["cylinders"][0].update(fields)
        ref = cr.Reference(case)
        row = ref.rows[0]
        raw = ["%.4f" % (zero_level + (1.0 if i == 0 else 0.0)) for i in range(360)]
        angles, _ = ref.generate_crank(1, row, 0, raw)
        ref.convert_data(angles, raw, [], False, row)
        return ref, raw

    def test_zero_level_0_6_is_logged_and_replaced(self):
        ref, raw = self.convert(0.6)
        self.assertEqual([e["message"] for e in ref.errlog], ["MinCyl value to high."])
        self.assertEqual(raw[100], nt.FF2((0.6 - 0.125) * 0.02 * 1000))

    def test_zero_level_3_0_is_kept(self):
        ref, raw = self.convert(3.0)
        self.assertEqual(ref.errlog, [])
        self.assertEqual(raw[100], "0.00")

    def test_older_single_multiplier_row(self):
        # CylinderMult2 0: CylinderMult and the floating zero, whatever the flags say; samples above
        # 2.5 are divided by the revolutions.
        ref, raw = self.convert(3.0, CylinderMult2=0.0, CylinderMult=0.5, CylFloatingZero=False,
                                CylismASensor=True)
        self.assertEqual(raw[0], nt.FF2(1.0 * 0.5 / 10))


class Results(unittest.TestCase):
    def test_pmi_of_a_flat_zero_curve_is_0_1(self):
        ref = cr.Reference(small_case())
        self.assertAlmostEqual(ref.calculate_pmi(["0", "10", "20", "10"], ["0"] * 4), 0.1, places=15)

    def test_iso_example(self):
        case = small_case()
        case["engine"].update(ISOCorrectionActivated=True, ISOAirInletTemp="Ta",
                              ISOWaterInletTemp="Tw", ScavAirVariable="S")
        case["variables"] = [{"VarName": v} for v in ("Ta", "Tw", "S")]
        ref = cr.Reference(case)
        row = dict(ref.rows[0], Ta=35.0, Tw=25.0, S=2.0, PCylMax=150.0)
        ref.iso_correction(row, 120.0)
        self.assertAlmostEqual(row["ScavPressCorr"], 2.08568, places=12)


class Checks(unittest.TestCase):
    def test_two_stroke_offset_moves_by_one_pulse(self):
        ref = cr.Reference(small_case())
        row = dict(ref.rows[0], TDCOffset=0.0, RPM=100.0, Pind=1.0)
        self.assertEqual(ref.check_ind_power_2stroke(row, 6), (False, 6.0))
        row["Pind"] = 1e6
        self.assertEqual(ref.check_ind_power_2stroke(row, 6), (False, 354.0))

    def test_four_stroke_limits_are_accepted(self):
        ref = cr.Reference(small_case(stroke=4))
        for pos in (5.0, 25.0):
            self.assertEqual(ref.check_ind_power_4stroke(dict(ref.rows[0], PCylPos=pos), 6),
                             (True, None))
        self.assertEqual(ref.check_ind_power_4stroke(dict(ref.rows[0], PCylPos=25.5, TDCOffset=100.0), 6),
                         (False, 340.0))


class Strokes(unittest.TestCase):
    def test_a_stroke_other_than_2_or_4_runs_no_check(self):
        for stroke in (1, 3, 6):
            case = small_case(stroke=stroke)
            case["engineType"].update(CheckIndPower=True, MCRPower=1e9)
            ref = cr.Reference(case)
            row = ref.rows[0]
            passes = ref.correction_loop(row, 1, False, 0)
            self.assertEqual((passes, row["TDCOffset"]), (0, 100.0), stroke)


class Means(unittest.TestCase):
    def means(self, pinds, shaft_power, driver):
        case = small_case()
        base = case["cylinders"][0]
        case["cylinders"] = []
        for c, pind in enumerate(pinds, start=1):
            row = copy.deepcopy(base)
            row.update(CylinderNo=c, Pind=pind)
            case["cylinders"].append(row)
        case["engine"]["ShaftPowerInputDriver"] = driver
        case["mean"]["ShaftPower"] = shaft_power
        ref = cr.Reference(case)
        ref.calculate_mean_data()
        return ref

    def test_shaft_power_0_with_a_driver_is_logged(self):
        ref = self.means([100.0, 100.0], 0.0, "QVNShaft_QXV.dll")
        self.assertEqual(ref.mean["MechEff"], 0.0)
        self.assertEqual(ref.errlog[0]["message"],
                         "Mech. Eff. is 0\rThis is not correct. Value is set to 0")

    def test_efficiency_limits_are_stored(self):
        for e in (75.0, 98.0):
            ref = self.means([100.0, 100.0], 2 * e, "QVNShaft_QXV.dll")
            self.assertEqual((ref.mean["MechEff"], ref.errlog), (e, []))

    def test_one_cylinder_and_no_driver_give_0_without_a_row(self):
        self.assertEqual(self.means([100.0], 90.0, "QVNShaft_QXV.dll").mean["MechEff"], 0.0)
        ref = self.means([100.0, 100.0], 180.0, "None")
        self.assertEqual((ref.mean["MechEff"], ref.errlog), (0.0, []))


if __name__ == "__main__":
    unittest.main()
