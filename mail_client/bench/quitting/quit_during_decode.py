#!/usr/bin/env python3
"""Mail quit (Ctrl+Q) during a slow decode right after the settings file is replaced by rename.

Per run: a fresh home; the extension ticked and Spanish translated; Mail on the display showing a
Spanish message whose closing has 500 postscript lines; once its decode is under way the settings
file is replaced by rename (Spanish set to Never) and Ctrl+Q follows at once. Reports how Mail
ended, the engine processes it started that outlived it, and temporary files left behind.
"""
import argparse, base64, json, os, shutil, signal, subprocess, sys, tempfile, threading, time

GROUP = "Q7R2ZK5T9W.app.tolvane.mac"

def message():
    body = ("Hola Marta:\r\n\r\nTe escribo para confirmar la reunión del jueves en la oficina de "
            "Madrid. Hemos revisado el presupuesto y creemos que podemos empezar el proyecto en "
            "enero si el equipo está de acuerdo con las fechas que propusimos la semana pasada.\r\n"
            "\r\nUn saludo muy cordial,\r\nJavier\r\n\r\n")
    ps = "".join("PD: te llamo el lunes %d ^\r\n" % (i % 28 + 1) for i in range(500))
    return ("From: Javier <javier@example.es>\r\nTo: Marta <marta@example.es>\r\n"
            "Subject: Reunión del jueves\r\nDate: Tue, 1 Dec 2026 10:00:00 +0100\r\n"
            "Message-ID: <quit-%d@example.es>\r\nMIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
            % os.getpid() + body + ps).encode()

def descendants(pid):
    out = subprocess.run(["ps", "-e", "-o", "pid=,ppid="], capture_output=True, text=True).stdout
    children = {}
    for line in out.split("\n"):
        if line.strip():
            p, pp = map(int, line.split())
            children.setdefault(pp, []).append(p)
    found, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            found.append(c); todo.append(c)
    return found

def sample_descendants(proc, every=0.05):
    """The processes `proc` starts, sampled while it runs (they go to init once it has ended):
    the set they are gathered in, and the sampling thread, to join once `proc` has ended."""
    seen = set()
    def sample():
        while proc.poll() is None:
            seen.update(descendants(proc.pid))
            time.sleep(every)
    sampler = threading.Thread(target=sample)
    sampler.start()
    return seen, sampler

def comm(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            s = f.read()
        name = s[s.index("(") + 1:s.rindex(")")]
        state = s[s.rindex(")") + 2]
        return name, state
    except OSError:
        return None, None

def set_spanish_never(config):
    path = os.path.join(config, "tolvane", GROUP, GROUP + ".json")
    with open(path) as f:
        suite = json.load(f)
    settings = json.loads(base64.b64decode(suite["TolvaneTranslation.Settings"]["$data"]))
    settings["translateLanguages"] = [c for c in settings["translateLanguages"] if c != "es"]
    settings["neverLanguages"] = sorted(set(settings.get("neverLanguages", [])) | {"es"})
    settings["version"] = settings.get("version", 0) + 1
    suite["TolvaneTranslation.Settings"] = {"$data": base64.b64encode(
        json.dumps(settings, separators=(",", ":")).encode()).decode()}
    scratch = os.path.join(os.path.dirname(path), "scratch.json")
    with open(scratch, "w") as f:
        json.dump(suite, f)
    os.rename(scratch, path)

def run_once(build, display, keep):
    home = tempfile.mkdtemp(prefix="tolvane-quit-")
    env = dict(os.environ)
    for name, sub in [("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                      ("XDG_RUNTIME_DIR", "run")]:
        env[name] = os.path.join(home, sub) if sub else home
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    env["DISPLAY"] = display
    env["TOLVANE_LOG_LEVEL"] = "info"
    env.pop("QT_QPA_PLATFORM", None)
    env.pop("WAYLAND_DISPLAY", None)
    mail = os.path.join(build, "lib/tolvane/Mail.app/tolvane-mail")
    subprocess.run([os.path.join(build, "bin/tolvane-first-settings")], env=env, check=True,
                   capture_output=True)
    subprocess.run([mail, "enable-extension", "Tolvane.app/TolvaneExtension.appex"], env=env,
                   check=True, capture_output=True)
    box = os.path.join(home, "box", "cur")
    os.makedirs(box)
    eml = os.path.join(home, "reunion.eml")
    with open(eml, "wb") as f:
        f.write(message())
    errlog = open(os.path.join(home, "mail.log"), "w+")
    proc = subprocess.Popen([mail, "--mailbox", os.path.join(home, "box"), eml], env=env,
                            stdout=subprocess.DEVNULL, stderr=errlog)
    seen, sampler = sample_descendants(proc)
    # The decode is under way once the plug-in has begun it (its trace's first line).
    deadline = time.time() + 60
    started = False
    while time.time() < deadline and proc.poll() is None:
        errlog.seek(0)
        text = errlog.read()
        if "Decode #1" in text or "decode #1" in text:
            started = True
            break
        time.sleep(0.02)
    engines = [p for p in descendants(proc.pid)]
    set_spanish_never(env["XDG_CONFIG_HOME"])
    window = ""
    while not window and time.time() < deadline:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                               env=env, capture_output=True, text=True).stdout.split()
        window = found[-1] if found else ""
    subprocess.run(["xdotool", "windowactivate", window], env=env, capture_output=True)
    key = subprocess.run(["xdotool", "key", "ctrl+q"], env=env, capture_output=True, text=True)
    if key.returncode != 0:
        print("xdotool:", key.returncode, key.stdout, key.stderr, file=sys.stderr)
    quit_at = time.time()
    try:
        rc = proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill(); rc = proc.wait()
    took = time.time() - quit_at
    sampler.join()
    alive = []
    for p in set(engines) | seen:
        name, state = comm(p)
        if name and state != "Z" and any(k in name for k in ("apertium", "lt-", "cg-", "hfst")):
            alive.append(name)
    temps = []
    for root, dirs, files in os.walk(home):
        temps += [os.path.join(root, f) for f in files if ".tmp-" in f]
    errlog.seek(0)
    log = errlog.read()
    errlog.close()
    result = {"signal": -rc if rc < 0 else 0, "status": rc if rc >= 0 else None,
              "decodeStarted": started, "quitSeconds": round(took, 2),
              "enginesAlive": len(alive), "temporaries": len(temps),
              "reloadFailedNoHost": log.count("no mail client to ask")}
    if keep or rc < 0:
        result["home"] = home
    else:
        shutil.rmtree(home, ignore_errors=True)
    return result

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--display", default=":11")
    parser.add_argument("--runs", type=int, default=12)
    parser.add_argument("--keep", action="store_true")
    args = parser.parse_args()
    results = []
    for i in range(args.runs):
        r = run_once(args.build, args.display, args.keep)
        results.append(r)
        print(i + 1, json.dumps(r), flush=True)
    signalled = sum(1 for r in results if r["signal"])
    print("runs=%d signal_deaths=%d engines_alive=%d temporaries=%d max_quit=%.2fs" % (
        len(results), signalled, sum(r["enginesAlive"] for r in results),
        sum(r["temporaries"] for r in results), max(r["quitSeconds"] for r in results)))

if __name__ == "__main__":
    main()
