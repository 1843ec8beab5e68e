"""Small misbehaving POP3 and SMTP servers for the mail tests.

    python3 hostile.py PORT MODE [DELAY]

MODE is one of
    pop3-slow            greets, then answers every command "+OK" after DELAY seconds
    pop3-endless         greets with a line that never ends
    smtp-silent-after-data   a normal SMTP dialogue that never answers the end of the data
    smtp-close-after-data    the same, but closes the connection instead of answering
    smtp-endless         greets with a line that never ends
"""

import asyncio
import sys


async def endless(writer, start):
    writer.write(start)
    chunk = b"x" * 4096
    while True:
        writer.write(chunk)
        await writer.drain()


async def pop3_slow(reader, writer, delay):
    writer.write(b"+OK ready\r\n")
    await writer.drain()
    while True:
        line = await reader.readline()
        if not line:
            return
        await asyncio.sleep(delay)
        writer.write(b"+OK\r\n")
        await writer.drain()


async def smtp(reader, writer, after_data):
    writer.write(b"220 hostile ESMTP\r\n")
    await writer.drain()
    while True:
        line = await reader.readline()
        if not line:
            return
        verb = line[:4].upper()
        if verb in (b"EHLO", b"HELO"):
            writer.write(b"250 hostile\r\n")
        elif verb == b"DATA":
            writer.write(b"354 go ahead\r\n")
            await writer.drain()
            while True:
                data = await reader.readline()
                if not data or data == b".\r\n":
                    break
            if after_data == "close":
                writer.close()
                return
            await asyncio.sleep(3600)
            return
        elif verb == b"QUIT":
            writer.write(b"221 bye\r\n")
            await writer.drain()
            writer.close()
            return
        else:
            writer.write(b"250 ok\r\n")
        await writer.drain()


async def main():
    port = int(sys.argv[1])
    mode = sys.argv[2]
    delay = float(sys.argv[3]) if len(sys.argv) > 3 else 0.0

    async def handle(reader, writer):
        try:
            if mode == "pop3-slow":
                await pop3_slow(reader, writer, delay)
            elif mode == "pop3-endless":
                await endless(writer, b"+OK ")
            elif mode == "smtp-silent-after-data":
                await smtp(reader, writer, "silent")
            elif mode == "smtp-close-after-data":
                await smtp(reader, writer, "close")
            elif mode == "smtp-endless":
                await endless(writer, b"220 ")
        except (ConnectionError, asyncio.IncompleteReadError):
            pass

    server = await asyncio.start_server(handle, "127.0.0.1", port)
    async with server:
        await server.serve_forever()


asyncio.run(main())
