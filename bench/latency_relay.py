#!/usr/bin/env python3
"""A loopback relay that holds every request a fixed time before passing it
on, as a distant server would: the round trip a download pays per request.

    latency_relay.py UPSTREAM_PORT DELAY_MS   (prints its own port, then serves)

Each read from the client (one request, for the small requests of HTTP/1.1
clients) waits DELAY_MS; answers flow back at once. Written in Python because
no packaged tool adds latency without root (tc/netem needs it)."""
import asyncio
import sys


async def pipe(reader, writer, delay):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if delay:
                await asyncio.sleep(delay)
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        writer.close()


async def main():
    upstream_port, delay = int(sys.argv[1]), int(sys.argv[2]) / 1000.0

    async def serve(client_reader, client_writer):
        try:
            up_reader, up_writer = await asyncio.open_connection("127.0.0.1", upstream_port)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, up_writer, delay),
                             pipe(up_reader, client_writer, 0))

    server = await asyncio.start_server(serve, "127.0.0.1", 0, backlog=256)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


asyncio.run(main())
