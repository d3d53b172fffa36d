"""Stand-in for the Corvale网盘 service: web scripts, folder host, download host and FTP upload
server on loopback, backed by SQLite. Start it with `python3 -m service` (see README.md)."""
