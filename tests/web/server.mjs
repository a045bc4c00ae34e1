// A loopback server for the web player's tests: the built player's files, pages the tests
// register, and movies delivered slowly (/slow/NAME?chunk=BYTES&delay=MS, with a Content-Length)
// so that a test sees a download in progress.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize } from 'node:path';

const kTypes = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.glm': 'application/glimmora',
};

export async function startServer(roots) {
  const pages = new Map();
  const find = async (name) => {
    for (const root of roots) {
      const path = normalize(join(root, name));
      if (!path.startsWith(root)) continue;
      try {
        return await readFile(path);
      } catch {}
    }
    return null;
  };
  const server = createServer(async (request, response) => {
    const url = new URL(request.url, 'http://localhost');
    if (pages.has(url.pathname)) {
      response.writeHead(200, { 'content-type': 'text/html' });
      return response.end(pages.get(url.pathname));
    }
    const slow = url.pathname.startsWith('/slow/');
    const name = slow ? url.pathname.slice(6) : url.pathname.slice(1);
    const body = await find(decodeURIComponent(name));
    if (!body) {
      response.writeHead(404);
      return response.end();
    }
    response.writeHead(200, { 'content-type': kTypes[extname(name)] ?? 'application/octet-stream',
                              'content-length': body.length, 'cache-control': 'no-store' });
    if (!slow) return response.end(body);
    const chunk = Number(url.searchParams.get('chunk') ?? 256);
    const delay = Number(url.searchParams.get('delay') ?? 100);
    for (let at = 0; at < body.length && !response.destroyed; at += chunk) {
      response.write(body.subarray(at, at + chunk));
      await new Promise((resolve) => setTimeout(resolve, delay));
    }
    response.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    page(path, html) { pages.set(path, html); return origin + path; },
    close() { server.closeAllConnections(); return new Promise((resolve) => server.close(resolve)); },
  };
}
