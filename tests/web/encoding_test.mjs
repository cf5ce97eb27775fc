// The page's files as a web server such as web.sh's sends them: each in the compressed copy
// that the browser takes, with its coding, type and cache headers, decoding to the file's own
// bytes; an unchanged file asked for again by its ETag is not sent again; a compressed copy
// older than its file is not sent at all.
//
//   node encoding_test.mjs ADDRESS FOLDER
//
// ADDRESS is where the page is served, FOLDER the files served there.
import { existsSync, readFileSync, statSync, utimesSync } from 'node:fs';
import { request } from 'node:http';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync } from 'node:zlib';

const [address, folder] = process.argv.slice(2);

function fail(message) {
  throw new Error(message);
}

// The answer to a GET of path with the given request headers: status, headers, body.
function get(path, headers) {
  return new Promise((resolve, reject) => {
    request(new URL(path, address), { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode,
        headers: response.headers, body: Buffer.concat(chunks) }));
    }).on('error', reject).end();
  });
}

const Decode = { br: brotliDecompressSync, gzip: gunzipSync, identity: (body) => body };

// The files by their paths, and the type each is sent as.
const Files = [
  { path: '/', file: 'index.html', type: /^text\/html\b/ },
  { path: '/cube.js', file: 'cube.js', type: /^text\/javascript\b/ },
  { path: '/cube.wasm', file: 'cube.wasm', type: /^application\/wasm$/ },
];
// What a browser says it takes, and what it gets: brotli where the build made it, else gzip.
const brotli = existsSync(join(folder, 'cube.wasm.br'));
const Takes = [
  { accept: 'gzip, deflate, br', coding: brotli ? 'br' : 'gzip' },
  { accept: 'gzip, deflate', coding: 'gzip' },
  { accept: 'br;q=0, gzip;q=0.5', coding: 'gzip' },
  { accept: 'GZIP', coding: 'gzip' },
  { accept: '*', coding: brotli ? 'br' : 'gzip' },
  { accept: 'gzip;q=0, br;q=0', coding: 'identity' },
  { accept: 'identity', coding: 'identity' },
  { accept: undefined, coding: 'identity' },
];

const tags = new Map();
for (const { path, file, type } of Files) {
  const bytes = readFileSync(join(folder, file));
  for (const { accept, coding } of Takes) {
    const what = `${path} to a browser taking ${JSON.stringify(accept)}`;
    const { status, headers, body } =
      await get(path, accept === undefined ? {} : { 'Accept-Encoding': accept });
    if (status !== 200) fail(`${what}: status ${status}`);
    if ((headers['content-encoding'] ?? 'identity') !== coding)
      fail(`${what}: coding ${headers['content-encoding']}, not ${coding}`);
    if (!type.test(headers['content-type'])) fail(`${what}: type ${headers['content-type']}`);
    if (!/\baccept-encoding\b/i.test(headers.vary ?? '')) fail(`${what}: Vary ${headers.vary}`);
    if (headers['cache-control'] !== 'no-cache')
      fail(`${what}: Cache-Control ${headers['cache-control']}`);
    if (!headers.etag) fail(`${what}: no ETag`);
    if (!Decode[coding](body).equals(bytes)) fail(`${what}: does not decode to ${file}`);
    if (coding !== 'identity' && body.length >= bytes.length)
      fail(`${what}: ${body.length} bytes, no fewer than ${file}'s ${bytes.length}`);
    // A cache holds one copy for each coding, each with its own tag.
    if ((tags.get(headers.etag) ?? coding) !== coding)
      fail(`${what}: the tag ${headers.etag} of another coding`);
    tags.set(headers.etag, coding);

    const again = await get(path, { 'Accept-Encoding': accept ?? '', 'If-None-Match':
      headers.etag });
    if (again.status !== 304 || again.body.length)
      fail(`${what}, asked again by its tag: status ${again.status}, ${again.body.length} bytes`);
  }
}

// A compressed copy older than its file, as when the file was made again without it.
const file = join(folder, 'cube.js');
const { atime, mtime } = statSync(file);
try {
  utimesSync(file, atime, new Date(mtime.getTime() + 60000));
  const { headers, body } = await get('/cube.js', { 'Accept-Encoding': 'gzip, br' });
  if (headers['content-encoding'] || !body.equals(readFileSync(file)))
    fail(`cube.js newer than its copies comes as ${headers['content-encoding']}`);
} finally {
  utimesSync(file, atime, mtime);
}
