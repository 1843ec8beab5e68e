"""An aiosmtpd handler for the mail tests.

Stores every message exactly as it arrived (after SMTP's dot-unstuffing) beside its
envelope, so that tests can compare bytes; records each greeting, so that tests can tell
whether a client connected at all; refuses an empty recipient, as real servers do, and
every recipient in the domain refused.invalid.

    python3 -m aiosmtpd -n -l 127.0.0.1:PORT -c smtpstore.Store DIR
"""

import itertools
import json
import os


class Store:
    def __init__(self, directory):
        self.directory = directory
        self.numbers = itertools.count(1)
        os.makedirs(directory, exist_ok=True)

    def _note_greeting(self, hostname):
        with open(os.path.join(self.directory, "greetings.log"), "a") as log:
            log.write(hostname + "\n")

    async def handle_EHLO(self, server, session, envelope, hostname, responses):
        self._note_greeting(hostname)
        session.host_name = hostname
        return responses

    async def handle_HELO(self, server, session, envelope, hostname):
        self._note_greeting(hostname)
        session.host_name = hostname
        return "250 {}".format(server.hostname)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in ("", "<>"):
            return "553 5.1.3 Error: malformed address"
        if address.lower().endswith("@refused.invalid"):
            return "550 5.1.1 <{}>: Recipient address rejected".format(address)
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        base = os.path.join(self.directory, "%04d" % next(self.numbers))
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos}, f)
        content = envelope.original_content
        if content is None:
            content = envelope.content
        with open(base + ".tmp", "wb") as f:
            f.write(content)
        # The .eml name appears only when the file is whole.
        os.rename(base + ".tmp", base + ".eml")
        return "250 OK"

    @classmethod
    def from_cli(cls, parser, *args):
        if len(args) != 1:
            parser.error("smtpstore.Store takes the folder to store messages in")
        return cls(args[0])
