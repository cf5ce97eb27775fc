// Headless Firefox driven over WebDriver BiDi, its own protocol on a WebSocket, with one page
// to load.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

// Node has a WebSocket of its own from version 22 on; before it, Debian's node-ws gives one.
const WebSocket =
  globalThis.WebSocket ?? (await import('/usr/share/nodejs/ws/wrapper.mjs')).default;

// Starts Firefox with a fresh profile and opens a session on its page; commands that act on a
// page name browser.context.
export async function launchFirefox() {
  const profile = mkdtempSync(join(tmpdir(), 'cube-firefox-'));
  writeFileSync(join(profile, 'user.js'), [
    'user_pref("browser.shell.checkDefaultBrowser", false);',
    'user_pref("datareporting.policy.dataSubmissionEnabled", false);',
    'user_pref("browser.startup.homepage_override.mstone", "ignore");',
  ].join('\n'));
  const child = spawn('firefox-esr', ['--headless', '--no-remote', '--profile', profile,
    '--remote-debugging-port', '0', 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  const exited = new Promise((resolve) => child.on('exit', resolve));
  // Firefox names the port it listens on when it is ready.
  const address = await new Promise((resolve, reject) => {
    child.stderr.on('data', (data) => {
      log += data;
      const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(log);
      if (found) resolve(found[1]);
    });
    exited.then(() => reject(new Error(`Firefox ended\n${log}`)));
  });

  const socket = new WebSocket(`${address}/session`);
  await new Promise((resolve, reject) => {
    socket.onopen = resolve;
    socket.onerror = () => reject(new Error(`no WebDriver BiDi at ${address}`));
  });
  const pending = new Map();
  let nextId = 1;
  socket.onmessage = ({ data }) => {
    const message = JSON.parse(data);
    if (message.id && pending.has(message.id)) {
      const { resolve, reject, method } = pending.get(message.id);
      pending.delete(message.id);
      if (message.type === 'error')
        reject(new Error(`${method}: ${message.error} ${message.message}`));
      else resolve(message.result);
    }
  };
  socket.onclose = () => {
    for (const { reject, method } of pending.values())
      reject(new Error(`${method}: Firefox ended\n${log}`));
  };

  const send = (method, params = {}) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject, method, sent: Date.now() });
    socket.send(JSON.stringify({ id, method, params }));
  });
  await send('session.new', { capabilities: {} });
  const { contexts: [{ context }] } = await send('browsingContext.getTree', {});

  const browser = {
    send,
    context,
    // The value of a JavaScript expression in the page, awaited when it is a promise; it goes
    // through JSON.
    async evaluate(expression) {
      const reply = await send('script.evaluate', {
        expression: `(async () => JSON.stringify(await (${expression})))()`,
        target: { context }, awaitPromise: true, resultOwnership: 'none',
      });
      if (reply.type === 'exception')
        throw new Error(`${expression}: ${reply.exceptionDetails.text}`);
      return reply.result.type === 'string' ? JSON.parse(reply.result.value) : undefined;
    },
    // Presses and releases each key, in turn.
    pressKeys(...keys) {
      return send('input.performActions', {
        context,
        actions: [{ type: 'key', id: 'keyboard', actions: keys.flatMap((value) =>
          [{ type: 'keyDown', value }, { type: 'keyUp', value }]) }],
      });
    },
    // The commands still without an answer, and for how many seconds.
    waiting() {
      return [...pending.values()].map(({ method, sent }) =>
        ({ method, seconds: (Date.now() - sent) / 1000 }));
    },
    // Ends the browser at once, for a test that has run out of time.
    kill: () => child.kill('SIGKILL'),
    async close() {
      socket.close();
      child.kill('SIGTERM');
      const killer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(killer);
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
  return browser;
}
