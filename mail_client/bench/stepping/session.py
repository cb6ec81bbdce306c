"""A private display with Mail on it: Xvfb with openbox (X11) or weston nested in Xvfb (Wayland),
a private HOME and XDG folders, Mail on a given mailbox, and the load beside it."""

import itertools
import os
import random
import shutil
import signal
import subprocess
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
ALLOWED_DISPLAYS = range(11, 20)  # other numbers belong to other people on this machine
ROOT_COLOUR = (58, 110, 165)  # neither black nor white nor a code colour: what shows is Mail's
SIZE = (1280, 800)

OPENBOX_RC = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>{focus_new}</focusNew><followMouse>no</followMouse></focus>
  <placement><policy>Smart</policy></placement>
</openbox_config>
"""

WESTON_INI = """[core]
idle-time=0
[shell]
background-color=0xff3a6ea5
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
"""

# Programs started and ended beside Mail (over the lower left of its list, never over the pane),
# which openbox is told not to focus.
X11_PROGRAMS = [
    ["xclock", "-geometry", "160x160+10+600", "-update", "1"],
    ["xeyes", "-geometry", "160x120+180+650"],
    ["xlogo", "-geometry", "120x120+40+560"],
    ["xterm", "-geometry", "40x8+0+640", "-e", "sh", "-c", "ls -la /usr/bin | head -50; sleep 5"],
]


class Session:
    def __init__(self, display, backend, build, cpus, focus_new=False):
        """FOCUS_NEW: openbox gives each new window the keyboard (as desktops do), else none
        (so that programs started beside Mail never take the keys meant for it)."""
        if display not in ALLOWED_DISPLAYS:
            raise SystemExit(f"display :{display} is not one of :11 to :19")
        self.display_number, self.backend, self.build, self.cpus = display, backend, build, cpus
        self.focus_new = focus_new
        self.display = f":{display}"
        self.home = tempfile.mkdtemp(prefix="tolvane-stepping-")
        self.processes = []
        self.mail = None
        self.stop_programs = threading.Event()
        self.programs_thread = None
        self.wayland_socket = f"wayland-stepping-{display}"
        for sub in ("home", "config", "data", "cache", "state", "runtime"):
            os.makedirs(os.path.join(self.home, sub), mode=0o700)

    # The private environment every program here runs in.
    def env(self, for_mail=False):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.home, "home"),
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "XDG_STATE_HOME": os.path.join(self.home, "state"),
            "XDG_RUNTIME_DIR": os.path.join(self.home, "runtime"),
            "LANG": "C.UTF-8",
            "DISPLAY": self.display,
        }
        if for_mail and self.backend == "wayland":
            env["QT_QPA_PLATFORM"] = "wayland"
            env["WAYLAND_DISPLAY"] = self.wayland_socket
            del env["DISPLAY"]
        elif for_mail:
            env["QT_QPA_PLATFORM"] = "xcb"
        return env

    def spawn(self, argv, log, **kwargs):
        out = open(os.path.join(self.home, log), "ab")
        process = subprocess.Popen(argv, stdout=out, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.processes.append(process)
        return process

    def start_display(self):
        socket = f"/tmp/.X11-unix/X{self.display_number}"
        if os.path.exists(socket) or os.path.exists(f"/tmp/.X{self.display_number}-lock"):
            raise SystemExit(f"display {self.display} is in use; choose another of :11 to :19")
        self.spawn(["Xvfb", self.display, "-screen", "0", f"{SIZE[0]}x{SIZE[1]}x24",
                    "-nolisten", "tcp", "-noreset"], "xvfb.log")
        wait_for(lambda: os.path.exists(socket), 10, "Xvfb did not start")
        import screen  # after the server is up

        root = screen.Screen(self.display)
        root.set_root_colour(ROOT_COLOUR)
        root.close()
        if self.backend == "x11-bare":
            pass  # no window manager: windows map at once where they ask to be
        elif self.backend == "x11":
            rc = os.path.join(self.home, "openbox-rc.xml")
            with open(rc, "w") as out:
                out.write(OPENBOX_RC.format(focus_new="yes" if self.focus_new else "no"))
            self.spawn(["openbox", "--config-file", rc], "openbox.log", env=self.env())
            time.sleep(0.5)
        else:
            ini = os.path.join(self.home, "weston.ini")
            with open(ini, "w") as out:
                out.write(WESTON_INI)
            self.spawn(["weston", "--backend=x11-backend.so", f"--width={SIZE[0]}",
                        f"--height={SIZE[1]}", f"--socket={self.wayland_socket}",
                        f"--config={ini}", "--idle-time=0"], "weston.log", env=self.env())
            path = os.path.join(self.home, "runtime", self.wayland_socket)
            wait_for(lambda: os.path.exists(path), 15, "weston did not start")
            time.sleep(1.0)

    def enable_extension(self):
        mail = os.path.join(self.build, "lib/tolvane/Mail.app/tolvane-mail")
        settings = os.path.join(self.build, "bin/tolvane-first-settings")
        env = self.env()
        subprocess.run([mail, "enable-extension", "Tolvane.app/TolvaneExtension.appex"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        subprocess.run([settings], env=env, check=True)

    def start_mail(self, mailbox, files=()):
        """Mail on MAILBOX; FILES on its command line are listed first and shown at once."""
        mail = os.path.join(self.build, "lib/tolvane/Mail.app/tolvane-mail")
        self.mail = self.spawn(["taskset", "-c", self.cpus, mail, "--mailbox", mailbox, *files],
                               "mail.log", env=self.env(for_mail=True))
        return self.mail

    def stop_mail(self):
        if self.mail and self.mail.poll() is None:
            self.mail.terminate()
            try:
                self.mail.wait(10)
            except subprocess.TimeoutExpired:
                self.mail.kill()
                self.mail.wait()
        self.mail = None

    def start_busy(self, count):
        for _ in range(count):
            self.spawn(["taskset", "-c", self.cpus, "sh", "-c", "while :; do :; done"],
                       "busy.log")

    def start_programs(self):
        """Keeps starting one program and ending it 1–2 s later, one after the other."""
        if self.backend == "wayland":
            raise SystemExit("programs starting beside Mail: X11 only (a Wayland client would "
                             "take the keyboard from Mail in weston)")

        def loop():
            for argv in itertools.cycle(X11_PROGRAMS):
                if self.stop_programs.is_set():
                    return
                process = subprocess.Popen(["taskset", "-c", self.cpus] + argv, env=self.env(),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                           start_new_session=True)
                self.stop_programs.wait(random.uniform(1.0, 2.0))
                process.terminate()
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
                self.stop_programs.wait(0.2)

        self.programs_thread = threading.Thread(target=loop, daemon=True)
        self.programs_thread.start()

    def close(self, logs_to=None):
        """Ends every program started here; keeps their logs in LOGS_TO."""
        self.stop_programs.set()
        if self.programs_thread:
            self.programs_thread.join()
        self.stop_mail()
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    process.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(process.pid, signal.SIGKILL)
                    process.wait()
        if logs_to:
            for name in os.listdir(self.home):
                if name.endswith(".log"):
                    shutil.copy(os.path.join(self.home, name), logs_to)
        shutil.rmtree(self.home, ignore_errors=True)


def wait_for(test, timeout, message):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if test():
            return
        time.sleep(0.05)
    raise SystemExit(message)


def load_average():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])
