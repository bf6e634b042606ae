#!/usr/bin/python3
# Floor of the offline flood benchmark: slixmpp signs in and counts the messages with a body that
# the server hands over, until there are COUNT. Prints the seconds from the start of the connection
# to the last of them, or a line starting with "error" (and exits 1) when they do not all come.
#
#   slixmpp_flood_floor.py JID PASSWORD HOST PORT CA_FILE COUNT TIMEOUT_SECONDS

import asyncio
import sys
import time

import slixmpp


class Floor(slixmpp.ClientXMPP):
    def __init__(self, jid, password, count):
        super().__init__(jid, password)
        self.wanted = count
        self.count = 0
        self.seconds = None
        self.started = time.monotonic()
        self.add_event_handler("session_start", self.on_start)
        self.add_event_handler("message", self.on_message)

    async def on_start(self, event):
        # The server hands over the stored messages after the first available presence.
        self.send_presence()

    def on_message(self, message):
        if not message["body"]:
            return
        self.count += 1
        if self.count == self.wanted:
            self.seconds = time.monotonic() - self.started
            self.disconnect()


def main():
    jid, password, host, port, ca_file, count, timeout = sys.argv[1:8]
    floor = Floor(jid, password, int(count))
    floor.ca_certs = ca_file
    floor.started = time.monotonic()
    floor.connect(address=(host, int(port)))
    try:
        floor.loop.run_until_complete(asyncio.wait_for(floor.disconnected, float(timeout)))
    except asyncio.TimeoutError:
        pass
    if floor.seconds is None:
        print("error: %d of %s messages arrived" % (floor.count, count))
        return 1
    print("%.6f" % floor.seconds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
