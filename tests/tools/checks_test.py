"""The build checks must fail on the faults they exist for: each case builds
a tiny library file from a few objects and runs a check on its build tree."""
import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
TOOLS = ROOT / "tools"
CXX = "c++"

MECHANISM = '#include "frame/opener_data.h"\n'


class FakeBuild:
    """A build tree whose ninja file links libs/quorza_v111e.library from the
    given sources, each compiled as the library's objects are."""

    def __init__(self, folder, sources):
        self.dir = pathlib.Path(folder)
        objects = []
        for name, text in sources.items():
            source = self.dir / "src" / f"{name}.cpp"
            source.parent.mkdir(parents=True, exist_ok=True)
            source.write_text(textwrap.dedent(text))
            obj = self.dir / "objs" / f"{name}.o"
            obj.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run([CXX, "-std=c++20", "-fPIC", "-O2", "-g", "-fvisibility=hidden", "-I", str(ROOT),
                            "-c", str(source), "-o", str(obj)], check=True)
            objects.append(f"objs/{name}.o")
        (self.dir / "libs").mkdir(exist_ok=True)
        subprocess.run([CXX, "-shared", "-o", str(self.dir / "libs/quorza_v111e.library")]
                       + [str(self.dir / o) for o in objects], check=True)
        (self.dir / "build.ninja").write_text(textwrap.dedent(f"""\
            rule link
              command = {CXX} -shared -o $out $in
            build libs/quorza_v111e.library: link {' '.join(objects)}
            build quorza_library: phony libs/quorza_v111e.library
            """))

    def run(self, tool, *extra):
        return subprocess.run([sys.executable, str(TOOLS / tool), str(self.dir), *extra],
                              capture_output=True, text=True)


class StaticStorage(unittest.TestCase):
    CASES = [
        ("a global of the mechanism", MECHANISM + "OPENER_GLOBAL(int, counter, 3);\n"
         "int next() { return ++*counter; }\n", None),
        ("a plain writable global", "int counter = 3;\nint next() { return ++counter; }\n", "counter"),
        ("a function's static", "int next() { static int n; return ++n; }\n", ".bss"),
        ("a plain variable put in the per-opener section",
         '__attribute__((section("amiga_data"))) int counter = 3;\nint next() { return ++counter; }\n',
         "not declared with OPENER_GLOBAL"),
    ]

    def test_cases(self):
        for title, code, complaint in self.CASES:
            with self.subTest(title), tempfile.TemporaryDirectory() as folder:
                # The start file's object is linked too and must be scanned.
                build = FakeBuild(folder, {"start": "int start_value() { return 20; }\n", "global": code})
                result = build.run("check-static-storage")
                if complaint is None:
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(complaint, result.stdout)

    def test_an_object_of_the_link_outside_the_object_folder_is_scanned(self):
        with tempfile.TemporaryDirectory() as folder:
            build = FakeBuild(folder, {"start": "int started = 0;\nint start() { return ++started; }\n"})
            result = build.run("check-static-storage")
            self.assertEqual(result.returncode, 1)
            self.assertIn("start.o: started", result.stdout)


class LibraryImports(unittest.TestCase):
    def run_imports(self, code, imports, pending):
        with tempfile.TemporaryDirectory() as folder:
            build = FakeBuild(folder, {"code": code})
            (pathlib.Path(folder) / "imports.txt").write_text(imports)
            (pathlib.Path(folder) / "pending.txt").write_text(pending)
            return build.run("check-library-imports", "--imports", f"{folder}/imports.txt",
                             "--pending", f"{folder}/pending.txt")

    START_FILES = "__cxa_finalize\n__gmon_start__\n_ITM_deregisterTMCloneTable\n_ITM_registerTMCloneTable\n"
    USES_STRLEN = '#include <cstring>\nextern "C" int length(const char* s) { return std::strlen(s); }\n'
    WEAK_REFERENCE = ('extern "C" int pending_family_call() __attribute__((weak, visibility("hidden")));\n'
                      'extern "C" int call() { return pending_family_call ? pending_family_call() : 0; }\n')

    def test_cases(self):
        cases = [
            ("an allowed import", self.USES_STRLEN, "strlen\n", "", 0, None),
            ("an import not allowed", self.USES_STRLEN, "", "", 1, "imports strlen"),
            ("a listed pending weak reference", self.WEAK_REFERENCE, "", "pending_family_call\n", 0, None),
            ("a new weak reference", self.WEAK_REFERENCE, "", "", 1, "weak reference to pending_family_call"),
            ("a pending entry no longer needed", self.USES_STRLEN, "strlen\n", "landed_call\n", 0,
             "landed_call is defined now"),
        ]
        for title, code, imports, pending, status, text in cases:
            with self.subTest(title):
                result = self.run_imports(code, self.START_FILES + imports, pending)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if text:
                    self.assertIn(text, result.stdout)


class TestSummary(unittest.TestCase):
    PASSED = '<testsuites><testsuite name="S"><testcase classname="S" name="Ok" status="run" result="completed"/>' \
             '<testcase classname="S" name="Later" status="run" result="skipped"><skipped message="no peer"/>' \
             '</testcase></testsuite></testsuites>'

    def summary(self, written):
        with tempfile.TemporaryDirectory() as folder:
            build = pathlib.Path(folder)
            results = build / "test-results"
            results.mkdir()
            lines = []
            for name in ("test_one", "test_two"):
                lines.append(f'add_test([=[{name}]=] "/bin/true" "--gtest_output=xml:{results}/{name}.xml")')
            (build / "CTestTestfile.cmake").write_text("\n".join(lines) + "\n")
            for name in written:
                (results / f"{name}.xml").write_text(self.PASSED)
            return subprocess.run([sys.executable, str(TOOLS / "test-summary"), "host", str(results)],
                                  capture_output=True, text=True)

    def test_every_program_left_a_result(self):
        result = self.summary(["test_one", "test_two"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("host: 2 passed, 0 failed, 2 skipped", result.stdout)
        self.assertIn("skipped test_one: S.Later (no peer)", result.stdout)

    def test_a_program_without_a_result_fails_the_summary(self):
        result = self.summary(["test_one"])
        self.assertEqual(result.returncode, 1)
        self.assertIn("test_two left no result", result.stdout)


class LoadedLibraries(unittest.TestCase):
    """A test program whose library (libtpm.so, found through the test's
    environment) needs a library named as the preinstalled toolkit's: a
    tiny one of the test's own, never the toolkit's."""

    def run_check(self, folder, variant):
        root = pathlib.Path(folder)
        for sub in ("good", "bad"):
            (root / sub).mkdir()
        (root / "empty.c").write_text("int nothing;\n")
        (root / "tpm.c").write_text("int tpm_call(void) { return 1; }\n")
        (root / "main.c").write_text("int tpm_call(void);\nint main(void) { return tpm_call() - 1; }\n")
        cc = ["cc", "-shared", "-fPIC"]
        subprocess.run(cc + ["-o", root / "bad/libcrypto.so.3", "-Wl,-soname,libcrypto.so.3", root / "empty.c"],
                       check=True)
        subprocess.run(cc + ["-o", root / "bad/libtpm.so", root / "tpm.c", "-Wl,--no-as-needed",
                             root / "bad/libcrypto.so.3"], check=True)
        subprocess.run(cc + ["-o", root / "good/libtpm.so", root / "tpm.c"], check=True)
        subprocess.run(["cc", "-o", root / "test_program", root / "main.c", f"-L{root}/good", "-ltpm"], check=True)
        (root / "CTestTestfile.cmake").write_text(
            f'add_test([=[test_program]=] "{root}/test_program")\n'
            f'set_tests_properties([=[test_program]=] PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH={root}/{variant}" '
            f'WORKING_DIRECTORY "{root}")\n')
        return subprocess.run([sys.executable, str(TOOLS / "check-loaded-libraries"), folder],
                              capture_output=True, text=True)

    def test_cases(self):
        for variant, status in (("good", 0), ("bad", 1)):
            with self.subTest(variant), tempfile.TemporaryDirectory() as folder:
                result = self.run_check(folder, variant)
                self.assertEqual(result.returncode, status, result.stdout + result.stderr)
                if status:
                    self.assertIn("test_program maps the preinstalled toolkit's libcrypto.so.3", result.stdout)


if __name__ == "__main__":
    unittest.main()
