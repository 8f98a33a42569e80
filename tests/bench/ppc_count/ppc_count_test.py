"""The instruction count of the ppc view: the plugin counts a loop of known
length exactly, and the view measures a workload of ours with a tiny N.

usage: ppc_count_test.py CONFIG (ppc_view.json of the ppc build)"""
import json
import os
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[3]
sys.path.insert(0, str(ROOT / "bench" / "ppc_count"))
import ppc_view  # noqa: E402

CONFIG = json.loads(pathlib.Path(sys.argv.pop(1)).read_text())


class PluginCount(unittest.TestCase):
    def test_each_turn_of_a_two_instruction_loop_counts_two(self):
        count = ppc_view.Counter(CONFIG).count
        for turns in (1000, 250000):
            with self.subTest(turns=turns):
                self.assertEqual(count(CONFIG["loop"], 2 * turns) - count(CONFIG["loop"], turns),
                                 2 * turns)

    def test_a_failing_program_is_reported_not_counted(self):
        with self.assertRaisesRegex(RuntimeError, "failed"):
            ppc_view.Counter(CONFIG).count(CONFIG["loop"], 0)


# Ours are counted on each back end, the AltiVec ones too: the model that
# the emulator runs (QEMU_CPU, cmake/ppc-emulator) must be the G4.
@unittest.skipUnless(os.environ.get("QEMU_CPU", "7450") == "7450",
                     "the view runs the AltiVec forms, which only the 7450 model here has")
class View(unittest.TestCase):
    def test_ours_and_each_peer_built_get_a_plausible_figure(self):
        rows = ppc_view.measure(CONFIG, "^ChaCha20$", {"byte": 256, "operation": 1})
        self.assertTrue([row for row in rows if row[0] == 0])
        for _, primitive, back_end, unit, figure in rows:
            with self.subTest(back_end=back_end):
                self.assertEqual(unit, "byte")
                # A ChaCha20 block is 20 rounds of 16 quarter-round steps
                # over 64 bytes: a few instructions per byte, never none.
                self.assertGreater(figure, 1)
                self.assertLess(figure, 100)
        self.assertIn("ChaCha20", ppc_view.table(rows))

    def test_a_counted_handshake_runs_both_sides_through_the_protocol(self):
        rows = ppc_view.measure(CONFIG, "^TLS 1.2 handshake ECDHE-ECDSA P-256, resumed$",
                                {"byte": 256, "operation": 1})
        self.assertEqual(len(rows), 1)
        # An abbreviated handshake has no public-key operation, yet its
        # messages, key derivation and record protection take about a
        # million instructions; far fewer means no handshake was counted.
        self.assertGreater(rows[0][4], 200000)
        self.assertLess(rows[0][4], 10000000)


class Table(unittest.TestCase):
    def test_ours_beside_the_peer_with_fewest_instructions_grouped_by_primitive(self):
        rows = [(0, "SHA-256", "portable", "byte", 40.0), (0, "MD5", "portable", "byte", 10.0),
                (0, "SHA-256", "ppc", "byte", 20.0), (1, "SHA-256", "nettle", "byte", 50.0),
                (2, "SHA-256", "libsodium", "byte", 25.0)]
        lines = ppc_view.table(rows).splitlines()
        self.assertRegex(lines[1], r"^SHA-256 +portable +40\.00 +libsodium +25\.00 +0\.62$")
        self.assertRegex(lines[2], r"^SHA-256 +ppc +20\.00 +libsodium +25\.00 +1\.25$")
        self.assertRegex(lines[3], r"^MD5 +portable +10\.00$")


if __name__ == "__main__":
    unittest.main()
