"""Shared by the test peer scripts: a peer ends with the test that started it."""

import os
import threading
import time


def exit_with_parent():
    """Ends this server when the test that started it is gone, even if the test crashed or was
    killed before it could stop the server."""
    parent = os.getppid()

    def watch():
        while os.getppid() == parent:
            time.sleep(0.5)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()
