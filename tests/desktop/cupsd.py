"""A print server of the walk's own, as tests/support/PrivateCupsd.h makes it for the unit
tests: cupsd with its configuration, spool, logs and socket in a folder below /tmp (the server's
backend user must reach it) and one raw queue "tavo-file" whose jobs land as files
job-<id>.prn in its jobs folder. The program finds it through CUPS_SERVER in its environment."""

import os
import shutil
import signal
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BACKEND = os.path.join(HERE, "..", "support", "cups-tofile-backend")
QUEUE = "tavo-file"


def _tool(name):
    return shutil.which(name) or shutil.which(name, path="/usr/sbin:/usr/bin")


class PrintServer:
    def __init__(self):
        self.dir = self.proc = None

    def available(self):
        return os.access("/usr/sbin/cupsd", os.X_OK) and _tool("lpadmin") and _tool("cupsreject")

    @property
    def socket(self):
        return os.path.join(self.dir, "cups.sock")

    @property
    def jobs(self):
        return os.path.join(self.dir, "jobs")

    def start(self):
        self.dir = tempfile.mkdtemp(prefix="tavo-cupsd-", dir="/tmp")
        os.chmod(self.dir, 0o755)
        for sub in ("spool", "tmp", "cache", "state", "log", "jobs", "bin/backend", "bin/filter"):
            os.makedirs(os.path.join(self.dir, sub), exist_ok=True)
        os.chmod(self.jobs, 0o1777)
        for link in ("daemon", "notifier"):
            os.symlink("/usr/lib/cups/" + link, os.path.join(self.dir, "bin", link))
        backend = os.path.join(self.dir, "bin", "backend", "tofile")
        shutil.copy(BACKEND, backend)
        os.chmod(backend, 0o755)
        with open(os.path.join(self.dir, "cupsd.conf"), "w") as f:
            f.write("Listen %s\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n" % self.socket)
        with open(os.path.join(self.dir, "cups-files.conf"), "w") as f:
            f.write("ServerRoot {0}\nServerBin {0}/bin\nRequestRoot {0}/spool\nTempDir {0}/tmp\nCacheDir {0}/cache\n"
                    "StateDir {0}/state\nErrorLog {0}/log/error_log\nAccessLog {0}/log/access_log\n"
                    "PageLog {0}/log/page_log\nFileDevice Yes\nSandboxing relaxed\n".format(self.dir))
        self.proc = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", os.path.join(self.dir, "cupsd.conf"),
                                      "-s", os.path.join(self.dir, "cups-files.conf")])
        deadline = time.time() + 20
        while not os.path.exists(self.socket):
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("cupsd does not listen")
            time.sleep(0.05)
        self.admin("lpadmin", "-p", QUEUE, "-E", "-v", "tofile:" + self.jobs)

    def admin(self, tool, *args):
        subprocess.run([_tool(tool), "-h", self.socket] + list(args), check=True, capture_output=True, timeout=60)

    def refuse_jobs(self, reason):
        self.admin("cupsreject", "-r", reason, QUEUE)

    def hang(self):
        self.proc.send_signal(signal.SIGSTOP)

    def answer(self):
        self.proc.send_signal(signal.SIGCONT)

    def job_files(self):
        return sorted(f for f in os.listdir(self.jobs) if f.startswith("job-") and f.endswith(".prn"))

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.answer()
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.dir:
            shutil.rmtree(self.dir, ignore_errors=True)
