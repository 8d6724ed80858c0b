#!/usr/bin/env python3
"""Checks the Debian package as a user gets it, without installing it on this machine: the
package is unpacked into a temporary root, every program there answers --version, the
desktop entries and the AppStream metainfo pass their validators, the unpacked assistant,
run as an ordinary user with a home of its own on a private Xvfb + fluxbox, keeps an option
set in its options dialog in the user's XDG config file across a restart, and it downloads
the news ticker's file (served on loopback) through the download helper of its installed
private folder; every binary is hardened, and version and licence agree everywhere.

usage: test_package.py PACKAGE.deb --version VERSION [--keep]
"""

import argparse
import glob
import http.server
import os
import pwd
import shutil
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e", "play"))
from quillon_e2e import Desktop, E2EError, Workdir, wait_for, kill_tree  # noqa: E402

ASSISTANT_TITLE = "Quillon 2.1 - Lumo Version"
# At least these; every program the package holds is checked.
REQUIRED_PROGRAMS = ["quillon", "quillon-table", "quillon-hold", "quillon-watch",
                     "quillon-play", "quillon-calibrate", "quillon-history"]
# Nothing may reach an outside address: the ticker is pointed at a closed loopback port.
TICKER = "http://127.0.0.1:9/ticker.txt"

# What the assistant loads or runs when it first needs it, in the package's private folder.
PRIVATE_MODULES = ["libquillon-sound.so"]
PRIVATE_PROGRAMS = ["quillon-fetch"]

ARGS = None


def have(tool):
    return shutil.which(tool) is not None


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = Workdir("quillon-package-")
        os.chmod(cls.work.path, 0o755)  # the ordinary user below must reach the programs
        cls.root = os.path.join(cls.work.path, "root")
        subprocess.run(["dpkg-deb", "-x", ARGS.package, cls.root], check=True)
        cls.bin = os.path.join(cls.root, "usr", "bin")
        cls.programs = sorted(os.listdir(cls.bin))

    @classmethod
    def tearDownClass(cls):
        cls.work.cleanup(keep=ARGS.keep)

    def test_programs_answer_version(self):
        for name in REQUIRED_PROGRAMS:
            self.assertIn(name, self.programs)
        env = dict(os.environ)
        env.pop("DISPLAY", None)
        for name in self.programs:
            r = subprocess.run([os.path.join(self.bin, name), "--version"], env=env,
                               capture_output=True, text=True, timeout=30)
            self.assertEqual((r.returncode, r.stdout, r.stderr),
                             (0, "%s %s\nLicence: MIT\n" % (name, ARGS.version), ""), name)

    def test_version_and_licence_agree_everywhere(self):
        field = subprocess.run(["dpkg-deb", "-f", ARGS.package, "Version"],
                               capture_output=True, text=True, check=True).stdout.strip()
        self.assertEqual(field, ARGS.version)
        # A version with a hyphen carries a Debian revision, and then the changelog is
        # changelog.Debian.gz.
        name = "changelog.Debian.gz" if "-" in ARGS.version else "changelog.gz"
        changelog = subprocess.run(
            ["zcat", os.path.join(self.root, "usr/share/doc/quillon", name)],
            capture_output=True, text=True, check=True).stdout
        self.assertTrue(changelog.startswith("quillon (%s) " % ARGS.version), changelog)
        with open(os.path.join(self.root, "usr/share/doc/quillon/copyright")) as f:
            copyright_text = f.read()
        self.assertIn("\nLicense: MIT\n", copyright_text)
        self.assertIn("Permission is hereby granted, free of charge", copyright_text)
        metainfo = glob.glob(os.path.join(self.root, "usr/share/metainfo/*.metainfo.xml"))[0]
        with open(metainfo) as f:
            text = f.read()
        self.assertIn("<project_license>MIT</project_license>", text)
        self.assertIn('<release version="%s"' % ARGS.version, text)

    def test_description_names_every_program(self):
        description = subprocess.run(["dpkg-deb", "-f", ARGS.package, "Description"],
                                     capture_output=True, text=True, check=True).stdout
        self.assertIn("seven programs", description)
        for name in self.programs:
            self.assertRegex(description, r"\(%s\)|\b%s\b" % (name, name), name)
        self.assertEqual(len(self.programs), 7, self.programs)

    def test_binaries_are_hardened(self):
        # Every program, private helper and module: PIE, stack protector, fortified
        # functions, read-only relocations and immediate binding.
        binaries = [os.path.join(self.bin, name) for name in self.programs]
        binaries += glob.glob(os.path.join(self.root, "usr", "lib", "**", "quillon", "*"),
                              recursive=True)
        self.assertGreaterEqual(len(binaries), len(REQUIRED_PROGRAMS) + 2, binaries)
        for binary in binaries:
            # Control-flow marking is left out: Debian 12's own start files (crt1.o, crti.o)
            # carry no IBT/SHSTK note, so nothing linked on it has one (/usr/bin/ls fails
            # that check too), though our code is compiled with -fcf-protection.
            r = subprocess.run(["hardening-check", "--nocfprotection", binary],
                               capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        # lintian, info tags included, has nothing to say about hardening.
        r = subprocess.run(["lintian", "--display-info", "--tag-display-limit", "0",
                            ARGS.package], capture_output=True, text=True)
        tags = [line for line in r.stdout.splitlines() if "hardening" in line]
        self.assertEqual(tags, [], r.stdout)

    def test_every_program_has_a_manual_page(self):
        for name in self.programs:
            page = os.path.join(self.root, "usr", "share", "man", "man1", name + ".1.gz")
            self.assertTrue(os.path.isfile(page), page)
            text = subprocess.run(["zcat", page], capture_output=True, text=True,
                                  check=True).stdout
            self.assertIn(".SH NAME", text)
            self.assertIn('"%s %s"' % (name, ARGS.version), text)

    def test_desktop_entries_and_metainfo_validate(self):
        entries = sorted(glob.glob(os.path.join(self.root, "usr/share/applications/*.desktop")))
        self.assertEqual(len(entries), 2, entries)
        for entry in entries:
            with open(entry) as f:
                fields = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
            # Each entry starts a program of the package and shows an icon the package holds.
            self.assertIn(fields["Exec"].split()[0], self.programs)
            icons = glob.glob(os.path.join(self.root, "usr/share/icons/hicolor/*/apps",
                                           fields["Icon"] + ".png"))
            self.assertTrue(icons, "no icon %s for %s" % (fields["Icon"], entry))
            for icon in icons:
                size = os.path.basename(os.path.dirname(os.path.dirname(icon)))
                out = subprocess.run(["identify", "-format", "%wx%h", icon],
                                     capture_output=True, text=True, check=True).stdout
                self.assertEqual(out, size, icon)
            if have("desktop-file-validate"):
                r = subprocess.run(["desktop-file-validate", entry], capture_output=True,
                                   text=True)
                self.assertEqual((r.returncode, r.stdout + r.stderr), (0, ""), entry)
        metainfo = glob.glob(os.path.join(self.root, "usr/share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1)
        if have("appstreamcli"):
            r = subprocess.run(["appstreamcli", "validate", "--no-net", "--explain",
                                metainfo[0]], capture_output=True, text=True)
            self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def test_private_modules_are_in_the_private_folder(self):
        found = sorted(glob.glob(os.path.join(self.root, "usr", "lib", "**", "libquillon-*.so"),
                                 recursive=True))
        self.assertEqual([os.path.basename(f) for f in found], PRIVATE_MODULES)
        folder = os.path.dirname(found[0])
        self.assertEqual(os.path.basename(folder), "quillon")
        for module in found:
            self.assertEqual(os.path.dirname(module), folder)
        for program in PRIVATE_PROGRAMS:
            path = os.path.join(folder, program)
            self.assertTrue(os.path.isfile(path) and os.access(path, os.X_OK), path)
            self.assertFalse(os.path.exists(os.path.join(self.bin, program)))
        # The package's dependencies still come from what the modules and helpers link.
        depends = subprocess.run(["dpkg-deb", "-f", ARGS.package, "Depends"],
                                 capture_output=True, text=True, check=True).stdout
        for package in ("libcurl4", "libqt6multimedia6", "libqt6charts6", "libsqlite3-0"):
            self.assertIn(package + " ", depends)

    def test_installed_assistant_downloads_the_news_through_its_helper(self):
        requests = []
        fetchers = []  # (process, parent) of the installed helper, seen while it asks
        helper = os.path.realpath(glob.glob(os.path.join(
            self.root, "usr", "lib", "**", "quillon", "quillon-fetch"), recursive=True)[0])

        def running_helpers():
            seen = []
            for pid in filter(str.isdigit, os.listdir("/proc")):
                try:
                    if os.readlink("/proc/%s/exe" % pid) == helper:
                        with open("/proc/%s/stat" % pid) as f:
                            seen.append((int(pid), int(f.read().rsplit(")", 1)[1].split()[1])))
                except OSError:
                    pass
            return seen
        ticker = (b"1/1/2000 1:00 AM\r\n12/31/2099 11:00 PM\r\n600\r\nALL\r\n"
                  b"Jokers are wild tonight!\r\n")

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                fetchers.extend(running_helpers())
                requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Length", str(len(ticker)))
                self.end_headers()
                self.wfile.write(ticker)

            def log_message(self, *args):
                pass

        server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/tickertext/ticker.txt" % server.server_address[1]
        user = pwd.getpwnam("nobody")
        home = os.path.join(self.work.path, "news-home")
        os.makedirs(home)
        os.chown(home, user.pw_uid, user.pw_gid)
        desktop = Desktop(os.path.join(self.work.path, "news-desktop"))
        desktop.start()
        assistant = None
        try:
            assistant = self._start_assistant(desktop, user, home, ticker=url)
            self._assistant_window(desktop, assistant)
            wait_for("the ticker's request", lambda: requests, timeout=30)
            self.assertEqual(requests, ["/tickertext/ticker.txt"])
            # The installed helper made the request, started by the assistant itself; there is
            # no other copy beside the program.
            self.assertEqual([parent for _, parent in fetchers], [assistant.pid])
            self.assertEqual(glob.glob(os.path.join(self.bin, "libquillon-*")), [])
            self.assertFalse(os.path.exists(os.path.join(self.bin, "quillon-fetch")))
            with open(os.path.join(self.work.path, "quillon.log")) as f:
                self.assertNotIn("quillon: cannot", f.read())
        finally:
            if assistant is not None:
                kill_tree(assistant)
            desktop.stop()
            server.shutdown()
            server.server_close()

    def test_installed_assistant_keeps_options_in_the_users_config_folder(self):
        user = pwd.getpwnam("nobody")
        home = os.path.join(self.work.path, "user-home")
        os.makedirs(home)
        os.chown(home, user.pw_uid, user.pw_gid)
        config_file = os.path.join(home, ".config", "quillon", "Brisolt.ini")
        beside = os.path.join(self.bin, "Brisolt.ini")

        desktop = Desktop(os.path.join(self.work.path, "desktop"))
        desktop.start()
        try:
            self.assertTrue(os.access(self.bin, os.W_OK),
                            "root writes everywhere; the assistant runs as a user below")
            assistant = self._start_assistant(desktop, user, home)
            window = self._assistant_window(desktop, assistant)
            self.assertIn("_NET_WM_STATE_ABOVE", self._wm_state(desktop, window),
                          "a fresh start keeps the window on top")

            # Options menu > Program options, then clear "Always on top" and confirm.
            x, y, _w, _h = desktop.window_geometry(window)
            desktop.run(["xdotool", "windowactivate", "--sync", str(window)], check=False)
            desktop.click(x + 22, y + 10)
            desktop.run(["xdotool", "key", "Down", "Return"])
            dialog = wait_for("the options dialog",
                              lambda: desktop.windows(name="^Program options$"), timeout=30)[0]
            desktop.run(["xdotool", "windowactivate", "--sync", str(dialog)], check=False)
            desktop.run(["xdotool", "key", "space", "Return"])
            wait_for("the settings file", lambda: os.path.exists(config_file), timeout=30)
            with open(config_file) as f:
                saved = f.read()
            self.assertIn("AlwaysOnTop:=0", saved)
            self.assertFalse(os.path.exists(beside), "nothing may be written beside /usr/bin")
            st = os.stat(os.path.dirname(config_file))
            self.assertEqual((st.st_uid, st.st_mode & 0o777), (user.pw_uid, 0o700))

            kill_tree(assistant)
            assistant = self._start_assistant(desktop, user, home)
            window = self._assistant_window(desktop, assistant)
            self.assertNotIn("_NET_WM_STATE_ABOVE", self._wm_state(desktop, window),
                             "the option was kept: the window is no longer on top")
            with open(config_file) as f:
                self.assertEqual(f.read(), saved, "a start only reads the file")
            kill_tree(assistant)
        finally:
            if ARGS.keep:
                desktop.screenshot(os.path.join(self.work.path, "desktop.png"))
            desktop.stop()

    def _start_assistant(self, desktop, user, home, ticker=TICKER):
        env = dict(desktop.env)
        env.update({"HOME": home, "USER": user.pw_name, "LOGNAME": user.pw_name})
        for name in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"):
            env.pop(name, None)
        argv = ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid),
                "--clear-groups", "--", os.path.join(self.bin, "quillon"), "--ticker-url", ticker]
        with open(os.path.join(self.work.path, "quillon.log"), "ab") as log:
            return subprocess.Popen(argv, env=env, stdout=log, stderr=subprocess.STDOUT,
                                    start_new_session=True)

    def _assistant_window(self, desktop, assistant):
        def find():
            if assistant.poll() is not None:
                raise E2EError("quillon exited with status %s" % assistant.returncode)
            found = desktop.windows(name="^" + ASSISTANT_TITLE + "$")
            # Mapped and managed: the window manager has given it its state.
            return found[0] if found and "_NET_WM_STATE" in desktop.run(
                ["xprop", "-id", str(found[0]), "_NET_WM_STATE"], check=False) else None
        window = wait_for("the assistant's window", find, timeout=60)
        return window

    @staticmethod
    def _wm_state(desktop, window):
        return desktop.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False)


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("package")
    parser.add_argument("--version", required=True, help="the version the programs must show")
    parser.add_argument("--keep", action="store_true", help="keep the temporary root and logs")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
