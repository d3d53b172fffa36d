"""The support log end to end: requests that fail where the member sees no box saying why go to
corvale.log in the state folder with their address and cause, and nothing that signs the member
in (password, key, cookie) is ever written there."""

import unittest

import common

TAB = "选择夹1"
PROFILE_PAGE = 2


class SupportLogTest(common.ClientTestCase):

    def test_failed_requests_are_logged_with_their_cause_and_without_secrets(self):
        home = self.new_home()
        state_home = home.root / "state"
        client = self.start_client(home, env={"XDG_STATE_HOME": str(state_home)})

        # A sign-in whose request breaks off: the password went out in the form body.
        self.service.add_fault("/csx.php", close=True, times=1)
        common.wait_login_window(client)
        client.set("login", "编辑框1", common.DEMO_ACCOUNT)
        client.set("login", "编辑框2", common.DEMO_PASSWORD)
        client.click("login", "按钮1")
        common.answer_msgbox(client)
        # Signed in, every address carries the member's key; the profile page's request breaks.
        common.sign_in(client)
        self.service.add_fault("/get/cs1.php", close=True)
        client.select("main", TAB, PROFILE_PAGE)
        common.wait_idle(client)
        client.quit()
        common.exit_code(client)

        log = (state_home / "corvale" / "corvale.log").read_text("utf-8")
        service = f"http://{self.service.host}:{self.service.port('service')}"
        for failed in (f"POST {service}/csx.php: Empty reply from server",
                       f"GET {service}/get/cs1.php?pid=***: Empty reply from server"):
            self.assertIn(f"error net: request failed: {failed}", log)

        sign_in = [row for row in self.service.state(common.DEMO_ACCOUNT)["member"]["sign_ins"]
                   if not row["displaced"]][-1]
        secrets = {
            "the password": common.DEMO_PASSWORD,
            "the member's key": sign_in["key"],
            "the session cookie": sign_in["session_id"],
            "the FTP upload password": self.service.ftp_password,
        }
        for what, secret in secrets.items():
            with self.subTest(secret=what):
                self.assertTrue(secret)
                self.assertNotIn(secret, log)


if __name__ == "__main__":
    unittest.main()
