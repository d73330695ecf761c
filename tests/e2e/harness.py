"""What the end-to-end test stands on: a web server on loopback that records what it is asked,
an X display of its own, the program started in a clean home, keyboard and mouse through
xdotool, and screenshots read pixel by pixel."""

import html
import http.server
import os
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import urllib.parse

CONVERT = "/usr/bin/convert"
IMPORT = "/usr/bin/import"


def wait_until(predicate, timeout=20.0, step=0.1, what="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(step)


def page(colour, title, body=""):
    """A page filled with one colour, so a screenshot tells which page the browser shows. The
    text stays in the top left corner; the rest of the page is the colour alone."""
    return (
        "<!DOCTYPE html><html><head><meta charset='utf-8'><title>%s</title><style>"
        "html,body{margin:0;height:100%%;overflow:hidden}"
        "body{background:%s;font:13px/1.45 'DejaVu Sans',sans-serif;color:#222}"
        "main{margin:14px 18px;max-width:26em}h1{font-size:20px;margin:0 0 8px}p{margin:0 0 6px}"
        "</style></head><body><main>%s</main></body></html>" % (html.escape(title), colour, body)
    ).encode()


class RecordingServer:
    """Serves a coloured page for every address and records each request's path and query.
    colours maps a path prefix to a CSS colour; bodies maps a path to the page's text in HTML."""

    def __init__(self, colours, bodies=None):
        self.colours = colours
        self.bodies = bodies or {}
        self.requests = []
        self._lock = threading.Lock()
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                parsed = urllib.parse.urlsplit(self.path)
                with server._lock:
                    server.requests.append((parsed.path, urllib.parse.parse_qs(parsed.query), self.path))
                colour = "#ffffff"
                for prefix, c in server.colours.items():
                    if parsed.path.startswith(prefix):
                        colour = c
                body = page(colour, parsed.path, server.bodies.get(parsed.path, ""))
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        self._thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self._thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def count(self):
        with self._lock:
            return len(self.requests)

    def paths(self, since=0):
        """The paths asked for, the browser's own favicon requests left out."""
        with self._lock:
            return [r[0] for r in self.requests[since:] if r[0] != "/favicon.ico"]

    def wait_for_request(self, path_prefix, timeout=30.0, since=0):
        def found():
            with self._lock:
                for r in self.requests[since:]:
                    if r[0].startswith(path_prefix):
                        return r
            return None

        return wait_until(found, timeout, what=f"a request for {path_prefix}")

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class Display:
    """An Xvfb display of its own, with a free number chosen by the server."""

    def __init__(self, width=1600, height=1000):
        self.width, self.height = width, height
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        os.close(write_fd)
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            self.proc.wait(10)
            raise RuntimeError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(10)


class _Quit(Exception):
    """The window manager ended before it managed the display."""


class WindowManager:
    """Debian's openbox on a display, with its built-in settings: it maximizes, stacks and focuses
    windows as a desktop does, late and in steps of its own."""

    def __init__(self, display, home):
        env = {k: v for k, v in os.environ.items() if k not in ("DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER")}
        env.update(DISPLAY=display.name, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        self.env = env
        self.log_path = os.path.join(home, "openbox.log")
        # On a busy machine openbox has been seen to quit at once now and then; it is started
        # again, and what it said is kept for the failure message.
        for attempt in range(3):
            with open(self.log_path, "ab") as log:
                self.proc = subprocess.Popen(
                    ["openbox", "--sm-disable", "--config-file", os.path.join(home, "no-rc.xml")],
                    env=env, stdout=log, stderr=log, start_new_session=True,
                )
            try:
                wait_until(self._running, 20, what="openbox to manage the display")
                return
            except _Quit:
                if attempt == 2:
                    with open(self.log_path, errors="replace") as log:
                        raise RuntimeError(f"openbox did not start (exit {self.proc.returncode}): {log.read()}")

    def _running(self):
        if self.proc.poll() is not None:
            raise _Quit()
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.env, capture_output=True,
                             text=True, timeout=30).stdout
        return "window id" in out

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait(10)


class Shot:
    """One screenshot of the whole screen, held as RGB bytes so that regions can be read without
    running a tool per question."""

    def __init__(self, ppm):
        self.ppm = ppm
        # P6 header: magic, width, height, maximum, each followed by one blank.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos : pos + 1].isspace():
                pos += 1
            if ppm[pos : pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end : end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected screenshot format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1 :]

    def _pixels(self, rect):
        x, y, w, h = rect
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for row in range(y0, y1):
            start = (row * self.width + x0) * 3
            line = self.data[start : start + (x1 - x0) * 3]
            for i in range(0, len(line), 3):
                yield line[i], line[i + 1], line[i + 2]

    def share(self, rect, test):
        """The share of the rectangle's pixels (r, g, b) for which test holds."""
        total = hits = 0
        for p in self._pixels(rect):
            total += 1
            if test(p):
                hits += 1
        return hits / total if total else 0.0

    def fraction(self, rect, colour, tolerance=16):
        """The share of the rectangle's pixels within tolerance of colour."""
        return self.share(rect, lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, colour)))

    def dark_share(self, rect, level=128):
        """The share of the rectangle's pixels darker than level: how much text or line it holds."""
        return self.share(rect, lambda p: (p[0] * 299 + p[1] * 587 + p[2] * 114) // 1000 < level)

    def text_lines(self, rect, level=128):
        """The runs of pixel rows that hold dark pixels, as (top, bottom) screen rows: one run per
        line of text in a list of single-line entries."""
        x, y, w, h = rect
        runs, start = [], None
        for row in range(y, y + h):
            dark = self.dark_share((x, row, w, 1), level) > 0
            if dark and start is None:
                start = row
            elif not dark and start is not None:
                runs.append((start, row - 1))
                start = None
        if start is not None:
            runs.append((start, y + h - 1))
        return runs

    def save(self, path, rect=None, small=False):
        """Writes the screen, or one rectangle of it, as a PNG; small leaves out what a picture
        for the documentation does not need."""
        args = [CONVERT, "ppm:-"]
        if rect:
            x, y, w, h = rect
            args += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
        if small:
            args += ["-strip", "-define", "png:compression-level=9", "-define", "png:exclude-chunks=date,time"]
        subprocess.run(args + [path], input=self.ppm, check=True, timeout=30)
        return path


class Desktop:
    """The display, a clean home and runtime folder, and the tools that act on the screen."""

    def __init__(self, display, artifacts=None):
        self.display = display
        self.artifacts = artifacts  # where screenshots of failures are kept, if anywhere
        self.root = tempfile.mkdtemp(prefix="zorvik-e2e-")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "run")
        os.makedirs(self.home)
        os.makedirs(self.runtime, mode=0o700)
        self._shots = 0

    def env(self, **extra):
        # Nothing of a desktop session: no desktop name for xdg-open or Qt to act on, no session
        # bus or session manager to join, and no configuration of the user who runs the test.
        dropped = (
            "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_QPA_PLATFORMTHEME", "QT_SCALE_FACTOR",
            "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING",
            "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CURRENT_DESKTOP",
            "XDG_SESSION_DESKTOP", "XDG_SESSION_TYPE", "DESKTOP_SESSION", "KDE_FULL_SESSION",
            "GNOME_DESKTOP_SESSION_ID", "DBUS_SESSION_BUS_ADDRESS", "SESSION_MANAGER", "BROWSER",
            "ZORVIK_CONFIG", "ZORVIK_DB_PASSWORD",
        )
        env = {k: v for k, v in os.environ.items() if k not in dropped}
        env.update(
            DISPLAY=self.display.name,
            HOME=self.home,
            XDG_RUNTIME_DIR=self.runtime,
            QT_QPA_PLATFORM="xcb",
            QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --disable-background-networking",
        )
        env.update(extra)
        return env

    def start(self, argv, log_name, **env):
        """Starts a program on this desktop, from the home folder as a desktop's launcher would, in
        a process group of its own, so that whatever it starts in turn can be ended with it."""
        log = open(os.path.join(self.root, log_name), "wb")
        try:
            return subprocess.Popen(
                argv, env=self.env(**env), cwd=self.home, stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT, start_new_session=True,
            )
        finally:
            log.close()

    def log(self, log_name):
        try:
            with open(os.path.join(self.root, log_name), "rb") as f:
                return f.read().decode(errors="replace")
        except OSError:
            return ""

    @staticmethod
    def end(proc):
        """Ends a process started by start(), and its group, if it is still running."""
        if proc is None or proc.poll() is not None:
            return
        try:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            proc.wait(10)

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool", *args], env=self.env(), capture_output=True, text=True, timeout=30)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {result.stderr.strip()}")
        return result.stdout.strip()

    def windows(self, pid=None, name=None):
        """The visible windows, of one process and with a title matching the regular expression
        name when given, in the order the X server holds them."""
        args = ["search", "--all", "--onlyvisible"]
        if pid is not None:
            args += ["--pid", str(pid)]
        args += ["--name", name if name is not None else "."]
        out = self.xdotool(*args, check=False)
        return [line for line in out.splitlines() if line.strip()]

    def wait_window(self, pid=None, name=None, exclude=(), timeout=30.0, what=None, title=None):
        """Waits for a visible window that is not one of exclude, and whose title passes the test
        title when given, and returns it."""

        def search():
            fresh = [w for w in self.windows(pid, name) if w not in exclude]
            if title:
                fresh = [w for w in fresh if title(self.window_name(w))]
            return fresh[-1] if fresh else None

        return wait_until(search, timeout, step=0.1, what=what or f"a window named {name!r}")

    def wait_gone(self, window, timeout=20.0, what="a window to close"):
        wait_until(lambda: not self.is_visible(window), timeout, step=0.1, what=what)

    def is_visible(self, window):
        out = self.xdotool("getwindowname", window, check=False)
        if not out:
            return False
        return window in self.windows()

    def window_name(self, window):
        return self.xdotool("getwindowname", window, check=False)

    def property(self, window, name):
        result = subprocess.run(["xprop", "-id", window, name], env=self.env(), capture_output=True, text=True,
                                timeout=30)
        return result.stdout.strip()

    def geometry(self, window, check=True):
        """(x, y, width, height) of a window; None, when check is off, for a window now gone."""
        out = self.xdotool("getwindowgeometry", "--shell", window, check=check)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        if not check and not {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
            return None
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def client_geometry(self, window):
        """(x, y, width, height) of a window's own area on the screen, inside the frame a window
        manager puts around it."""
        result = subprocess.run(["xwininfo", "-id", window], env=self.env(), capture_output=True, text=True,
                                timeout=30)
        values = {}
        for line in result.stdout.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                values[key.strip()] = value.strip()
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))

    def frame_extents(self, window):
        """(left, right, top, bottom) of the frame the window manager draws around a window."""
        out = self.property(window, "_NET_FRAME_EXTENTS")
        if "=" not in out:
            return (0, 0, 0, 0)
        return tuple(int(v) for v in out.split("=", 1)[1].split(","))

    def stacking(self):
        """The managed windows from the bottom of the stack to its top."""
        out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], env=self.env(), capture_output=True,
                             text=True, timeout=30).stdout
        return [int(w, 16) for w in out.split("#", 1)[1].replace(" ", "").split(",")] if "#" in out else []

    def active_window(self):
        out = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=self.env(), capture_output=True,
                             text=True, timeout=30).stdout
        return int(out.split("#", 1)[1].strip().split(",")[0], 16) if "#" in out else 0

    def focus(self, window):
        """Gives a window the keyboard, as a click on its title bar would: the window manager is
        asked to activate it, and the pointer is put over it too."""
        x, y, w, h = self.client_geometry(window)
        self.xdotool("mousemove", "--sync", str(x + w // 2), str(y + 2))
        self.xdotool("windowactivate", "--sync", window, check=False)
        self.xdotool("windowfocus", "--sync", window, check=False)

    def keys(self, *keys):
        self.xdotool("key", "--clearmodifiers", "--delay", "80", *keys)

    def type(self, text):
        self.xdotool("type", "--clearmodifiers", "--delay", "40", text)

    def click(self, x, y, repeat=1):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        self.xdotool("click", "--repeat", str(repeat), "--delay", "80", "1")

    def screenshot(self):
        ppm = subprocess.run(
            [IMPORT, "-display", self.display.name, "-window", "root", "-depth", "8", "ppm:-"],
            check=True, capture_output=True, timeout=30,
        ).stdout
        return Shot(ppm)

    def keep(self, shot, name):
        """Keeps a screenshot among the artifacts, named after what it shows; returns its path."""
        if not self.artifacts or shot is None:
            return None
        os.makedirs(self.artifacts, exist_ok=True)
        self._shots += 1
        return shot.save(os.path.join(self.artifacts, f"{self._shots:02d}-{name}.png"))

    def wait_shot(self, predicate, timeout=20.0, what="the screen to change"):
        """Takes screenshots until predicate(shot) holds, and returns that screenshot."""
        last = []

        def check():
            shot = self.screenshot()
            last[:] = [shot]
            return shot if predicate(shot) else None

        try:
            return wait_until(check, timeout, step=0.2, what=what)
        except AssertionError as failure:
            kept = self.keep(last[0] if last else None, "timed-out")
            if kept:
                raise AssertionError(f"{failure}; the last screenshot is {kept}") from None
            raise

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def hex_colour(css):
    css = css.lstrip("#")
    return tuple(int(css[i : i + 2], 16) for i in (0, 2, 4))
