"""Demo data for a new data folder: the demo account with nested folders, files of several
sizes (one folder with more than one page of them), earnings, withdrawals and a notice; a
second account for tests; the account the QQ sign-in page offers; and announcements."""

import random

DEMO_ACCOUNT, DEMO_PASSWORD = "demo", "demo123"
SECOND_ACCOUNT, SECOND_PASSWORD = "tester", "tester123"
QQ_ACCOUNT, QQ_PASSWORD = "QQ用户", "qq123456"

# (name, size in bytes) of the demo account's default folder: twelve files, two pages.
DEMO_DEFAULT_FILES = [
    ("readme.txt", 1200), ("Corvale使用说明.txt", 5300), ("数据备份.zip", 153600),
    ("安装包.exe", 1572864), ("空文件.dat", 0), ("photo 01.jpg", 48213),
    ("报表&统计.xls", 20480), ("会议纪要.doc", 31744), ("archive.rar", 262144),
    ("演示文稿.ppt", 98304), ("small.bin", 1), ("最后一个文件.txt", 777),
]

# folder path -> files; a path lists the folder names from the top.
DEMO_FOLDERS = {
    ("文档",): [("年度总结.doc", 40960), ("notes.md", 2048)],
    ("文档", "2024年报告"): [("第一季度.pdf", 307200)],
    ("文档", "2024年报告", "季度 明细"): [],
    ("照片",): [("风景.jpg", 204800), ("holiday.png", 65536)],
    ("Music Live",): [("歌曲 01.mp3", 1048576)],
}


def file_bytes(name: str, size: int) -> bytes:
    """Content that is the same on every start, different for every name."""
    return random.Random(name).randbytes(size)


def seed(store):
    demo = store.add_member(
        DEMO_ACCOUNT, DEMO_PASSWORD.encode("gbk"), earning=1, enhanced=1, download_mode=1,
        total_ip=12846, total_downloads=30517, today_ip=128, today_downloads=342,
        invite_ip=1530, balance_cents=8650, paid_cents=30000,
        payout_account="demo@example.com", payout_name="张三", payout_email="demo@example.com",
        notice="欢迎访问我的网盘！\r\n资料每周更新。", access_password="")
    second = store.add_member(SECOND_ACCOUNT, SECOND_PASSWORD.encode("gbk"), invited_by=demo)
    qq = store.add_member(QQ_ACCOUNT, QQ_PASSWORD.encode("gbk"), qq=1, invited_by=demo)

    for name, size in DEMO_DEFAULT_FILES:
        store.save_file(demo, 0, name, file_bytes(name, size))
    folder_ids = {(): 0}
    for path, files in DEMO_FOLDERS.items():
        folder_ids[path] = store.add_folder(demo, path[-1], folder_ids[path[:-1]])
        for name, size in files:
            store.save_file(demo, folder_ids[path], name, file_bytes(name, size))
    for date, cents, state in (("2024-03-05", 10000, "已支付"), ("2024-04-05", 12000, "已支付"),
                               ("2024-05-06", 8000, "处理中")):
        store.add_withdrawal(demo, date, cents, state)

    store.save_file(second, 0, "hello.txt", b"hello from the second account\n")
    second_folder = store.add_folder(second, "资料", 0)
    store.save_file(second, second_folder, "test.bin", file_bytes("test.bin", 65536))
    store.save_file(qq, 0, "qq文件.txt", "QQ帐号的文件\n".encode("utf-8"))

    for title, body, date in (
            ("网盘正式上线", "Corvale网盘正式上线，欢迎注册使用。", "2024-01-02"),
            ("提现说明", "每月5日统一结算，满20元自动提现。", "2024-02-01"),
            ("系统维护通知", "本周六凌晨2点至4点进行系统维护，期间暂停服务。", "2024-05-20")):
        store.add_announcement(title, body, date)
