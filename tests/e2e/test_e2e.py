"""The program as its users meet it: the real executable on an X display of its own with Debian's
openbox managing its windows, a dictionary and a configuration made here, every address on a web
server on 127.0.0.1, and nothing but key presses and mouse clicks to drive it.

    test_e2e.py PROGRAM TOOL [TEST ...]

Screenshots of the steps go to $ZORVIK_E2E_ARTIFACTS when it is set, with the picture of a
definition as screenshot.png; $ZORVIK_E2E_SCREENSHOT names another file for that picture:

    ZORVIK_E2E_SCREENSHOT=$PWD/docs/screenshot.png ctest --test-dir build -R e2e

Exit status 77 when Xvfb, xdotool or openbox is missing (CTest shows the test as skipped)."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from harness import CONVERT, IMPORT, Desktop, Display, RecordingServer, WindowManager, hex_colour, wait_until

PROGRAM = TOOL = None
ARTIFACTS = os.environ.get("ZORVIK_E2E_ARTIFACTS")
SCREENSHOT = os.environ.get("ZORVIK_E2E_SCREENSHOT")  # where the README's picture is written
SOURCE_INI = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                          "ZorvikFreeAstrologyDictionary.ini")

MAIN_TITLE = r"^Zorvik Astrology Dictionary v1\.80$"
BOX_TITLE = r"^Zorvik Astrology Dictionary$"

# The colour of the pages under each path, so that a screenshot tells which page the pane shows.
PAGES = {"/home/": "#2e8b57", "/def/": "#f3e2b3", "/search": "#7b68ee"}
HOME, DEFINITION, SEARCH = (hex_colour(PAGES[path]) for path in ("/home/", "/def/", "/search"))
START_PAGE = hex_colour("#fbf8f1")  # the background of the start page shipped beside the program
ABOUT = (255, 128, 0)

# Row order on purpose: the first entry of the whole list is not the first of the Exact result.
KEYS = ["Taurus", "Aries", "Libra", "Ascendant", "Sagittarius", "Aquarius", "Gemini"]
EXACT_TERM, EXACT_MATCHES = "a", ["Aries", "Ascendant", "Aquarius"]
WILDCARD_TERM, WILDCARD_MATCHES = "*I*", ["Aries", "Libra", "Sagittarius", "Aquarius", "Gemini"]
# The update: two new addresses, and one the dictionary has already, which is not added again.
UPDATE = [("Midheaven", "midheaven"), ("Aries", "aries"), ("Virgo", "virgo")]
ADDED = ["Midheaven", "Virgo"]

DEFINITIONS = {
    "aries": "<h1>Aries</h1><p>The first sign of the zodiac, a cardinal fire sign ruled by Mars. "
             "The Sun passes through it from about 21 March to 20 April.</p>"
             "<p>Its symbol is the ram; it stands for beginnings, courage and drive.</p>",
}


def twips(value, scale=1):
    return round(value / 15 * scale)


class Layout:
    """Where the main window's parts lie on the screen, from its own area (inside the window
    manager's frame), its outer size (the frame included) and its menu bar's height, with the layout
    in twips."""

    def __init__(self, client, outer, menu, scale=1):
        self.x, self.y, self.width, self.height = client
        self.outer_width, self.outer_height = outer
        self.scale = s = scale
        self.menu = menu
        panel_top = self.y + menu + twips(540, s) + twips(645, s)
        self.panel = (self.x, panel_top, twips(2925, s), self.height - (panel_top - self.y) - twips(525, s))
        inner_x, inner_y = self.x + s, panel_top + s  # inside the panel's one-pixel border
        # The resize rule makes the list (outer height - 4850) high and 2875 wide.
        list_height = twips(self.outer_height / s * 15 - 4850, s)
        self.list = (inner_x, inner_y + twips(1920, s), twips(2875, s), list_height)
        self.option_wildcard = (inner_x + twips(90 + 600, s), inner_y + twips(90, s))
        pane_left = self.x + twips(2925, s)
        self.pane = (pane_left, panel_top, self.x + self.width - pane_left, self.panel[3])
        # The browser by the pane's rule: outer width - 2925 - 250 wide, outer height - 645 - 525 -
        # 540 - 750 high, from the child area's top left corner.
        self.browser = (pane_left, panel_top, twips(self.outer_width / s * 15 - 2925 - 250, s),
                        twips(self.outer_height / s * 15 - 2460, s))

    def pane_sample(self):
        """A part of the pane that a page's text, kept in its top left corner, does not reach."""
        x, y, w, h = self.pane
        s = self.scale
        return (x + w // 3, y + twips(2400, s), w // 3, twips(900, s))

    def list_inner(self):
        x, y, w, h = self.list
        s = self.scale
        return (x + 2 * s, y + 2 * s, w - twips(300, s), h - 4 * s)


def page_edges(shot, colour, x, y, tolerance=3):
    """Where a page of one colour ends to the right of (x, y) and below it: the last column and row
    of the run of that colour through the point."""
    def matches(px, py):
        return shot.fraction((px, py, 1, 1), colour, tolerance) == 1.0

    right = x
    while right + 1 < shot.width and matches(right + 1, y):
        right += 1
    bottom = y
    while bottom + 1 < shot.height and matches(x, bottom + 1):
        bottom += 1
    return right, bottom


def first_row(shot, colour, x, top, bottom, tolerance=3):
    """The first row from top down to bottom whose 40 pixels from x on are all of the colour."""
    for row in range(top, bottom):
        if shot.fraction((x, row, 40, 1), colour, tolerance) == 1.0:
            return row
    return None


def entries(shot, layout):
    """The lines of text in the keyword list below its heading: one per visible entry."""
    return shot.text_lines(layout.list_inner())[1:]


def ini_text(server, password, dictionary):
    url = server.url
    return "\n".join(
        [
            f"DatabasePassword={password}",
            f"DictionaryPath={dictionary}",
            f"HomeSiteAddress={url('/home/')}",
            f"HelpPageAddress={url('/link/help.html')}",
            f"DonatePageAddress={url('/link/donate.html')}",
            f"CoBrandPageAddress={url('/link/co-brand.html')}",
            f"FullBrandPageAddress={url('/link/full-brand.html')}",
            f"DownloadPageAddress={url('/link/download.html')}",
            f"SoftwareSiteAddress={url('/link/software/')}",
            f"ReferAFriendAddress={url('/zorvel-refer-a-friend.php')}",
            f"ProductPageAddress={url('/link/software/astrology-dictionary.html')}",
            # Names shown as text and never visited keep their shipped values.
            "CommunitySiteName=www.zorvik.example",
            f"SearchEngineAddress={url('/engine/')}",
            f"CustomSearchAddress={url('/engine/custom')}",
            "SearchPublisherAccount=partner-test",
            f"WebSearchAddress={url('/search?q=')}",
            f"BrowserHomePage={url('/browser-home')}",
            f"BrowserSearchPage={url('/browser-search')}",
            "MakerHostName=www.zorvik.example",
            "AdvertisingEmail=ads@zorvik.example",
            "SiblingProgramName=Zorvik Love Compatibility Test",
            "",
        ]
    )


def shipped_password():
    with open(SOURCE_INI, encoding="utf-8") as f:
        for line in f:
            if line.startswith("DatabasePassword="):
                return line.rstrip("\r\n").split("=", 1)[1]
    raise AssertionError(f"{SOURCE_INI} sets no DatabasePassword")


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        bodies = {f"/def/{slug}": text for slug, text in DEFINITIONS.items()}
        bodies["/home/"] = "<h1>Zorvik</h1><p>The maker's home page.</p>"
        cls.server = RecordingServer(PAGES, bodies)
        cls.display = Display(1600, 1000)
        cls.wm_home = tempfile.mkdtemp(prefix="zorvik-e2e-openbox-")
        cls.wm = WindowManager(cls.display, cls.wm_home)
        cls.password = shipped_password()

    @classmethod
    def tearDownClass(cls):
        cls.wm.close()
        shutil.rmtree(cls.wm_home, ignore_errors=True)
        cls.display.close()
        cls.server.close()

    def setUp(self):
        self.desktop = Desktop(self.display, ARTIFACTS and os.path.join(ARTIFACTS, self._testMethodName))
        self.processes = []
        root = self.desktop.root
        self.dictionary = os.path.join(root, "astrology.dll")
        self.make_dictionary(self.dictionary, [(key, key.lower()) for key in KEYS])
        self.update = os.path.join(root, "update from the maker.mdb")
        self.make_dictionary(self.update, UPDATE)
        self.ini = os.path.join(root, "ZorvikFreeAstrologyDictionary.ini")
        with open(self.ini, "w", encoding="utf-8") as f:
            f.write(ini_text(self.server, self.password, self.dictionary))
        self.opened = os.path.join(root, "opened.txt")
        self.install_browser_recorder()

    def tearDown(self):
        for proc in self.processes:
            Desktop.end(proc)
        # The programs' own output goes with the screenshots, for a failure to be read later.
        if self.desktop.artifacts:
            os.makedirs(self.desktop.artifacts, exist_ok=True)
            for name in os.listdir(self.desktop.root):
                if name.endswith(".log"):
                    shutil.copy(os.path.join(self.desktop.root, name), self.desktop.artifacts)
        self.desktop.close()

    # ---- fixtures ----

    def make_dictionary(self, path, rows):
        csv = path + ".csv"
        with open(csv, "w", encoding="utf-8", newline="") as f:
            f.write("Key,Link,Names\r\n")
            for key, slug in rows:
                f.write(f"{key},{self.server.url('/def/' + slug)},astro\r\n")
        env = self.desktop.env(ZORVIK_DB_PASSWORD=self.password, ZORVIK_CONFIG=os.path.join(self.desktop.root, "none.ini"))
        result = subprocess.run([TOOL, "create", path, "--from", csv], env=env, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)

    def export(self, path):
        env = self.desktop.env(ZORVIK_DB_PASSWORD=self.password, ZORVIK_CONFIG=os.path.join(self.desktop.root, "none.ini"))
        result = subprocess.run([TOOL, "export", path], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        return [line.split(",") for line in result.stdout.splitlines()[1:]]

    def install_browser_recorder(self):
        """The default browser is a script that writes down each address it is given: through
        $BROWSER, which xdg-open uses outside a desktop, and as the user's handler of web
        addresses, which xdg-open asks first."""
        home = self.desktop.home
        recorder = os.path.join(self.desktop.root, "browser-recorder")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(recorder, 0o755)
        self.browser = recorder
        apps = os.path.join(home, ".local", "share", "applications")
        os.makedirs(apps)
        with open(os.path.join(apps, "zorvik-e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n" % recorder)
        config = os.path.join(home, ".config")
        os.makedirs(config)
        with open(os.path.join(config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\nx-scheme-handler/http=zorvik-e2e-browser.desktop\n"
                    "x-scheme-handler/https=zorvik-e2e-browser.desktop\n")

    def opened_addresses(self):
        try:
            with open(self.opened) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def start_program(self, name, **env):
        proc = self.desktop.start([PROGRAM], f"{name}.log", ZORVIK_CONFIG=self.ini, BROWSER=self.browser, **env)
        self.processes.append(proc)
        return proc

    # ---- steps ----

    def keep(self, shot, name):
        self.desktop.keep(shot, name)
        return shot

    def wait_pane(self, layout, colour, what):
        return self.desktop.wait_shot(lambda s: s.fraction(layout.pane_sample(), colour) > 0.9, 20, what)

    def wait_entries(self, layout, count, what):
        return self.desktop.wait_shot(lambda s: len(entries(s, layout)) == count, 10, what)

    def double_click_entry(self, shot, layout, index):
        top, bottom = entries(shot, layout)[index]
        self.desktop.click(layout.list[0] + twips(600, layout.scale), (top + bottom) // 2, repeat=2)

    def start_maximized(self, name, page_colour, scale=1, **env):
        """Starts the program and waits for its main window, maximized by the window manager, with
        its first page (a page of page_colour) or the offline notice in the pane. Returns the
        process, the window, whether it is online, and the window's layout on the screen: the menu
        bar's height is read off the screen, where the pane's top edge lies."""
        d = self.desktop
        proc = self.start_program(name, **env)

        def maximized():
            windows = d.windows(proc.pid, MAIN_TITLE)
            if len(windows) != 1:
                return None
            state = d.property(windows[0], "_NET_WM_STATE")
            return windows[0] if "MAXIMIZED_VERT" in state and "MAXIMIZED_HORZ" in state else None

        window = wait_until(maximized, 40, step=0.1, what="the main window, maximized")
        client = d.client_geometry(window)
        left, right, top, bottom = d.frame_extents(window)
        outer = (client[2] + left + right, client[3] + top + bottom)
        self.assertEqual(outer, (self.display.width, self.display.height), "the maximized window's outer size")

        online = True
        try:
            self.server.wait_for_request("/home/", timeout=20) if page_colour == HOME else None
        except AssertionError:
            online = False
        x = client[0] + twips(2925, scale) + 10 * scale
        colour = page_colour if online else (255, 255, 255)  # the offline notice lies on the pane's own white

        def pane_top(shot):
            return first_row(shot, colour, x, client[1], client[1] + twips(2400, scale))

        shot = d.wait_shot(lambda s: pane_top(s) is not None, 30, "the pane's first page")
        menu = pane_top(shot) - client[1] - twips(540, scale) - twips(645, scale)
        self.assertTrue(0 < menu < 40 * scale, f"a menu bar {menu} pixels high")
        layout = Layout(client, outer, menu, scale)
        layout.frame = (client[0] - left, client[1] - top, outer[0], outer[1])
        layout.online, layout.page_colour = online, colour
        return proc, window, layout

    def check_start(self, proc, layout, scrollbar=False):
        """The keys are listed and the pane shows the first page, or the notice when offline, laid
        out for the maximized window: its right and bottom edges where the pane's rule puts them,
        within a few pixels, however late and in however many steps the window manager maximized
        the window. Returns its main window."""
        d = self.desktop
        shot = d.wait_shot(lambda s: len(entries(s, layout)) == len(KEYS), 20, "every key in the list")
        self.keep(shot, "start")
        s = layout.scale
        bx, by, bw, bh = layout.browser
        if layout.online:
            shot = d.wait_shot(lambda sh: sh.fraction(layout.pane_sample(), layout.page_colour) > 0.9, 20,
                               "the first page over the pane")
            right, bottom = page_edges(shot, layout.page_colour, bx + 10 * s, by + 10 * s)
            # A long page's scroll bar stands at the browser's right edge.
            slack = 20 * s if scrollbar else 0
            self.assertLessEqual(abs(bottom - (by + bh - 1)), 3 * s, f"the page ends at row {bottom}")
            self.assertTrue(bx + bw - 1 - slack - 3 * s <= right <= bx + bw - 1 + 3 * s,
                            f"the page ends at column {right}, the rule at {bx + bw - 1}")
            print(f"e2e: online; the page covers {right - bx + 1}x{bottom - by + 1} of the rule's {bw}x{bh}",
                  file=sys.stderr)
        else:
            x, y, w, h = layout.pane
            self.assertGreater(shot.dark_share((x, y, w, twips(400, s))), 0.005, "no offline notice")
            print("e2e: the connection check said offline; the notice is shown", file=sys.stderr)
        self.keep(shot, "first-page")
        return self.only_main_window(proc)

    def only_main_window(self, proc):
        windows = self.desktop.windows(proc.pid)
        self.assertEqual(len(windows), 1, "more windows than the main window")
        return windows[0]

    def check_second_copy_refused(self, first, first_top, state):
        """A second copy shows its box above every window of the first, the topmost closing screen
        included, with the keyboard: Return answers it."""
        d = self.desktop
        second = self.start_program(f"second-copy-{state}")
        box = d.wait_window(second.pid, BOX_TITLE, timeout=20, what=f"the second copy's message ({state})")
        self.assertEqual(d.windows(second.pid), [box], "the second copy showed more than its message")
        wait_until(lambda: d.active_window() == int(box), 10, what="the box to have the keyboard")
        stack = d.stacking()
        self.assertGreater(stack.index(int(box)), stack.index(int(first_top)), "the box lies beneath the first copy")
        self.keep(d.screenshot(), f"already-running-{state}")
        d.keys("Return")
        self.assertEqual(second.wait(20), 0, d.log(f"second-copy-{state}.log"))
        self.assertIsNone(first.poll(), "the first copy ended")
        self.assertTrue(d.is_visible(first_top), "the first copy's window went away")

    # ---- the tests ----

    def test_lookup_update_about_and_closing(self):
        d = self.desktop
        first, main, layout = self.start_maximized("first", HOME)
        main = self.check_start(first, layout)
        with self.subTest("a second copy is refused while the first runs"):
            self.check_second_copy_refused(first, main, "running")

        d.focus(main)
        self.enter_presses_donate(main)
        self.exact_search_and_definition(layout, layout.online)
        self.wildcard_search(layout, layout.online)
        self.update_through_the_chooser(first, main, layout)
        self.about_window(first, main)
        closing = self.close_to_the_closing_screen(first, main)
        with self.subTest("a second copy is refused while the closing screen shows"):
            self.check_second_copy_refused(first, closing, "closing")

        # Exit has the focus on the closing screen: Return presses it and ends the process.
        d.focus(closing)
        d.keys("Return")
        self.assertEqual(first.wait(15), 0, d.log("first.log"))

    def test_window_at_double_scale(self):
        """At 200 % the window, its list and its pane are twice the size, and the pane fills the
        maximized window with the start page shipped beside the program, the built-in first page."""
        with open(self.ini, encoding="utf-8") as f:
            lines = [l for l in f.read().splitlines() if not l.startswith(("HomeSiteAddress=", "HelpPageAddress="))]
        with open(self.ini, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        proc, _, layout = self.start_maximized("scaled", START_PAGE, scale=2, QT_SCALE_FACTOR="2")
        self.check_start(proc, layout, scrollbar=True)

    # ---- the steps of the first test, in order ----

    def enter_presses_donate(self, main):
        """Tab from the keyword box reaches Donate; Return presses it, as Space would."""
        d = self.desktop
        d.keys("alt+w", "Tab", "Return")
        wait_until(lambda: self.server.url("/link/donate.html") in self.opened_addresses(), 15,
                   what="Return on Donate to open its page")
        d.focus(main)

    def exact_search_and_definition(self, layout, online):
        """Alt+W, a term and Enter narrow the list and send the pane nowhere; a double-click on
        the first entry, the first Exact match, shows its definition page."""
        d = self.desktop
        d.keys("alt+w")
        d.type(EXACT_TERM)
        before = self.server.count()
        d.keys("Return")
        shot = self.keep(self.wait_entries(layout, len(EXACT_MATCHES), "the Exact result in the list"), "exact")
        self.assertEqual(self.server.paths(before), [], "Enter sent the pane to a page")

        before = self.server.count()
        self.double_click_entry(shot, layout, 0)
        self.server.wait_for_request("/def/", since=before)
        self.assertEqual(self.server.paths(before), ["/def/aries"])
        if not online:
            print("e2e: offline, so no picture of a definition for the README", file=sys.stderr)
            return
        self.keep(self.wait_pane(layout, DEFINITION, "the definition page in the pane"), "definition")
        time.sleep(0.5)  # the page settles before the picture for the README is taken
        picture = SCREENSHOT or (ARTIFACTS and os.path.join(ARTIFACTS, "screenshot.png"))
        if picture:
            d.screenshot().save(picture, layout.frame, small=True)

    def wildcard_search(self, layout, online):
        """A click on the WildCard option, a pattern and Alt+S (Search) narrow the list and send
        the pane to a web search for the typed text."""
        d = self.desktop
        d.click(*layout.option_wildcard)  # the option hands the focus to the box
        d.keys("ctrl+a")
        d.type(WILDCARD_TERM)
        before = self.server.count()
        d.keys("alt+s")
        self.keep(self.wait_entries(layout, len(WILDCARD_MATCHES), "the WildCard result in the list"), "wildcard")
        _, query, _ = self.server.wait_for_request("/search", since=before)
        self.assertEqual(query.get("q"), [WILDCARD_TERM])
        if online:
            self.wait_pane(layout, SEARCH, "the web search in the pane")

    def update_through_the_chooser(self, first, main, layout):
        """File > Update, the update's path typed into the chooser, the progress window filling
        and closing by itself, the closing message; then the list lists the added keys once the
        box is emptied."""
        d = self.desktop
        d.keys("alt+f", "u")
        # The menu's own popup is a window without a name; the chooser has one of its own.
        chooser = d.wait_window(first.pid, timeout=20, what="the file chooser",
                                title=lambda name: name and not name.startswith("Zorvik Astrology Dictionary"))
        self.keep(d.screenshot(), "file-chooser")
        d.focus(chooser)
        d.type(self.update)
        d.keys("Return")

        progress = d.wait_window(first.pid, MAIN_TITLE, exclude={main}, timeout=30, what="the progress window")
        shown = time.monotonic()
        px, py, pw, ph = d.client_geometry(progress)
        self.assertEqual((pw, ph), (twips(5925), twips(1305)), "the progress window's size")
        bar = (px + twips(195 + 60), py + twips(720 + 90), twips(5520 - 120), twips(300 - 180))
        filled = []
        while d.is_visible(progress) and time.monotonic() - shown < 20:
            shot = d.screenshot()
            if not d.is_visible(progress):
                break  # the picture may show what lay beneath the window
            filled.append(shot.share(bar, lambda p: p[2] - p[0] > 60))
            if 0.2 < filled[-1] < 0.8 and not any(0.2 < share < 0.8 for share in filled[:-1]):
                self.keep(shot, "progress")
            time.sleep(0.3)
        seconds = time.monotonic() - shown
        d.wait_gone(progress, timeout=1, what="the progress window to close by itself")
        print(f"e2e: the progress window was up for {seconds:.1f} s", file=sys.stderr)
        self.assertTrue(any(0.05 < share < 0.95 for share in filled), f"the bar never filled part-way: {filled}")
        self.assertEqual(filled, sorted(filled), "the bar went back")

        box = d.wait_window(first.pid, BOX_TITLE, timeout=10, what="the update's success message")
        self.keep(d.screenshot(), "updated")
        d.focus(box)
        d.keys("Return")
        d.wait_gone(box, what="the message to close")
        rows = self.export(self.dictionary)
        self.assertEqual([r[0] for r in rows], KEYS + ADDED, "the rows of the dictionary after the update")

        # The list keeps the search result until the box is emptied.
        self.wait_entries(layout, len(WILDCARD_MATCHES), "the list unchanged by the update")
        d.focus(main)
        d.keys("alt+w", "ctrl+a", "BackSpace")
        shot = self.keep(self.wait_entries(layout, len(KEYS) + len(ADDED), "every key, the added ones too"),
                         "all-keys-after-update")
        before = self.server.count()
        self.double_click_entry(shot, layout, len(KEYS) + len(ADDED) - 1)
        self.server.wait_for_request("/def/", since=before)
        self.assertEqual(self.server.paths(before), ["/def/" + ADDED[-1].lower()])

    def about_window(self, first, main):
        """Help > About Software: the orange window; its link opens the home page in the default
        browser and leaves it open; Escape closes it."""
        d = self.desktop
        windows_before = set(d.windows(first.pid))
        d.focus(main)
        d.keys("alt+h", "a")
        about = d.wait_window(first.pid, MAIN_TITLE, exclude=windows_before, what="the About window")
        ax, ay, aw, ah = d.client_geometry(about)
        self.assertEqual((aw, ah), (twips(6825), twips(3420)), "the About window's size")
        shot = self.keep(d.screenshot(), "about")
        # Below the icon and left of the texts, the window is its orange alone.
        self.assertGreater(shot.fraction((ax + twips(120), ay + twips(900), twips(700), twips(1500)), ABOUT), 0.9)
        d.click(ax + twips(2640 + 300), ay + twips(1680 + 97))
        wait_until(lambda: self.server.url("/home/") in self.opened_addresses(), 15,
                   what="the home page opened in the default browser")
        self.assertTrue(d.is_visible(about), "the About window closed on its link")
        d.focus(about)
        d.keys("Escape")
        d.wait_gone(about, what="Escape to close the About window")
        self.assertTrue(d.is_visible(main))

    def close_to_the_closing_screen(self, first, main):
        """File > Exit: the main window goes and the closing screen, kept above other windows,
        stays; the process lives on."""
        d = self.desktop
        windows_before = set(d.windows(first.pid))
        d.focus(main)
        d.keys("alt+f", "x")
        closing = d.wait_window(first.pid, MAIN_TITLE, exclude=windows_before, what="the closing screen")
        d.wait_gone(main, what="the main window to close")
        self.assertIn("_NET_WM_STATE_ABOVE", d.property(closing, "_NET_WM_STATE"), "the closing screen is not topmost")
        self.assertEqual(d.client_geometry(closing)[2:], (twips(11115), twips(4725)), "the closing screen's size")
        self.keep(d.screenshot(), "closing-screen")
        self.assertIsNone(first.poll(), "the process ended with its main window")
        return closing


def main():
    global PROGRAM, TOOL
    missing = [tool for tool in ("Xvfb", "xdotool", "openbox") if not shutil.which(tool)]
    if missing:
        print(f"e2e: skipped: {' and '.join(missing)} not installed (scripts/setup installs them)")
        return 77
    # Without these the test could not see or judge the screen: a failure, not a reason to skip.
    for needed in (IMPORT, CONVERT, shutil.which("xprop"), shutil.which("xwininfo"), shutil.which("xdg-open")):
        if not needed or not os.access(needed, os.X_OK):
            print("e2e: ImageMagick, xprop (x11-utils) and xdg-open (xdg-utils) are needed; "
                  "scripts/setup installs them", file=sys.stderr)
            return 1
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    PROGRAM, TOOL = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    if ARTIFACTS:
        shutil.rmtree(ARTIFACTS, ignore_errors=True)
    program = unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
