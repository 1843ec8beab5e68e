"""An aiosmtpd server on TLS for the mail tests, storing what it receives as smtpstore.Store
does.

    python3 tlssmtp.py PORT MODE CERT KEY STORE USER PASSWORD

MODE is "starttls" (STARTTLS required before anything else, then AUTH required) or
"implicit" (TLS from the first byte, then AUTH required). AUTH takes PLAIN and LOGIN, and
only the one user with that password. Nothing is logged.
"""

import asyncio
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

from smtpstore import Store


def main(port, mode, cert, key, store, user, password):
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    handler = Store(store)
    expected = (user.encode(), password.encode())

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and (auth_data.login, auth_data.password) == expected)
        return AuthResult(success=ok, handled=False)

    def factory():
        options = dict(hostname="localhost", auth_required=True, authenticator=authenticator)
        if mode == "starttls":
            return SMTP(handler, tls_context=context, require_starttls=True, **options)
        # The whole connection is TLS, which aiosmtpd does not see: it only counts STARTTLS.
        return SMTP(handler, auth_require_tls=False, **options)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(loop.create_server(
        factory, host="127.0.0.1", port=port, ssl=context if mode == "implicit" else None))
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    if len(sys.argv) != 8 or sys.argv[2] not in ("starttls", "implicit"):
        sys.exit("usage: tlssmtp.py PORT starttls|implicit CERT KEY STORE USER PASSWORD")
    main(int(sys.argv[1]), *sys.argv[2:])
