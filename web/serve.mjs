// Serves a folder over HTTP on this machine only (127.0.0.1), with the MIME
// types the page needs (.wasm must be application/wasm to compile while it
// downloads).
//   node web/serve.mjs FOLDER [PORT]   serves until Ctrl-C (PORT 0: any free one)
import { readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream',
};

// Resolves to { url, port, close } once listening.
export function serve(root, port = 0) {
  const server = createServer((req, res) => {
    let path;
    try {
      path = normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname));
    } catch {
      res.writeHead(400);
      res.end();
      return;
    }
    const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
    try {
      if (!file.startsWith(resolve(root)) || !statSync(file).isFile()) throw new Error('no such file');
      const body = readFileSync(file);
      res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream',
                           'Content-Length': body.length, 'Cache-Control': 'no-cache' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  return new Promise((ok, fail) => {
    server.on('error', fail);
    server.listen(port, '127.0.0.1', () => {
      const p = server.address().port;
      ok({ url: `http://127.0.0.1:${p}/`, port: p, close: () => new Promise((r) => server.close(r)) });
    });
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, port] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node serve.mjs FOLDER [PORT]');
    process.exit(2);
  }
  serve(resolve(root), Number(port || 8000)).then(
    (s) => console.log(`Serving ${root} on http://localhost:${s.port}/ (Ctrl-C stops)`),
    (e) => { console.error(`cannot serve on port ${port || 8000}: ${e.message}`); process.exit(1); });
}
