"""The whole stand-in: three web hosts, the FTP upload server and the data folder, started
and stopped together."""

import ipaddress
import shutil
import tempfile
import threading
from dataclasses import dataclass
from pathlib import Path

from .ftp import FtpUploadServer
from .seed import seed
from .site import Site
from .store import Store
from .wire import HttpHost

HOST_NAMES = ("service", "folder", "download")


@dataclass
class Settings:
    host: str = "127.0.0.1"
    service_port: int = 18080  # 0 for each port: a free one
    folder_port: int = 18081
    download_port: int = 18082
    ftp_port: int = 18021
    ftp_user: str = "uplink"
    ftp_password: str = "Tq8wLmZr3VxKp2Nd"
    data_dir: str | None = None  # None: a fresh temporary folder, removed at stop
    empty: bool = False  # no demo data in a new data folder


def base_url(host: str, port: int) -> str:
    return f"http://[{host}]:{port}/" if ":" in host else f"http://{host}:{port}/"


class Standin:
    """Binds every port when created (so the ports are known), serves after start(), and
    releases everything in stop(). Only loopback addresses are accepted."""

    def __init__(self, settings: Settings):
        if not ipaddress.ip_address(settings.host).is_loopback:
            raise ValueError(f"{settings.host} is not a loopback address")
        self.settings = settings
        self.temporary = settings.data_dir is None
        self.data_dir = Path(tempfile.mkdtemp(prefix="corvale-standin-") if self.temporary
                             else settings.data_dir).resolve()
        self.data_dir.mkdir(parents=True, exist_ok=True)
        self.store = Store(self.data_dir)
        if self.store.is_new and not settings.empty:
            with self.store.lock:
                seed(self.store)
        ports = {"service": settings.service_port, "folder": settings.folder_port,
                 "download": settings.download_port}
        self.hosts = {name: HttpHost(name, settings.host, ports[name], self._dispatch)
                      for name in HOST_NAMES}
        self.site = Site(self.store, {name: base_url(settings.host, host.port)
                                      for name, host in self.hosts.items()})
        self.ftp = FtpUploadServer(settings.host, settings.ftp_port, settings.ftp_user,
                                   settings.ftp_password, self.data_dir / "ftp")
        self._threads = []

    def _dispatch(self, request):
        return self.site.dispatch(request)

    def start(self):
        for name, host in self.hosts.items():
            thread = threading.Thread(target=host.serve_forever, kwargs={"poll_interval": 0.2},
                                      name=f"http-{name}", daemon=True)
            thread.start()
            self._threads.append(thread)
        self.ftp.start()

    def describe(self) -> dict:
        """What the start-up line prints: the ports, the data folder, the FTP account."""
        return {**{name: host.port for name, host in self.hosts.items()},
                "ftp": self.ftp.port, "host": self.settings.host, "data": str(self.data_dir),
                "ftp_user": self.settings.ftp_user, "ftp_password": self.settings.ftp_password}

    def stop(self):
        for host in self.hosts.values():
            host.shutdown()
            host.server_close()
        for thread in self._threads:
            thread.join(timeout=10)
        self.ftp.stop()
        self.store.close()
        if self.temporary:
            shutil.rmtree(self.data_dir, ignore_errors=True)
