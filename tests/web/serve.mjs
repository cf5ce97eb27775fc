// A plain file server for the built page, which sends a file's compressed copy (NAME.br or
// NAME.gz, as the build makes them) to a browser that takes its coding, as web.sh does.
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

const Codings = [['br', '.br'], ['gzip', '.gz']];

// Serves the files of folder on 127.0.0.1 at a free port; returns the page's address. A file
// that handle (given the request and the response) answers for is left to it.
export async function serve(folder, handle = () => false) {
  const types = { html: 'text/html', js: 'text/javascript', wasm: 'application/wasm' };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://host').pathname;
    if (handle(request, response)) return;
    const file = join(folder, path === '/' ? 'index.html' : path);
    const taken = (request.headers['accept-encoding'] ?? '').split(',')
      .map((coding) => coding.trim().split(';')[0]);
    for (const [coding, suffix] of [...Codings.filter(([name]) => taken.includes(name)),
      [null, '']]) {
      let body;
      try {
        body = readFileSync(file + suffix);
      } catch {
        continue;
      }
      response.writeHead(200, {
        'Content-Type': types[path.split('.').pop()] ?? 'text/html',
        'Vary': 'Accept-Encoding',
        ...(coding && { 'Content-Encoding': coding }),
      });
      response.end(body);
      return;
    }
    response.writeHead(404);
    response.end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  server.unref();
  return `http://127.0.0.1:${server.address().port}/`;
}
