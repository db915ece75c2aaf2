// Writes the first screen's markup into dist/index.html, followed by the page script (see src/prerender.tsx), which
// starts the entry module once the markup is drawn: the module's own script element leaves the head.
// Run after `vite build`; the interface's own modules are loaded through Vite, as the tests load them.
import { readFileSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';

const root = join(dirname(fileURLToPath(import.meta.url)), '..');
const page = join(root, 'dist', 'index.html');
const EMPTY_ROOT = '<div id="root"></div>';

const server = await createServer({
  root,
  logLevel: 'error',
  server: { middlewareMode: true, hmr: false },
  appType: 'custom',
  optimizeDeps: { noDiscovery: true, include: [] },
});
try {
  const { renderFirstScreen, pageScript } = await server.ssrLoadModule('/src/prerender.tsx');
  const html = readFileSync(page, 'utf8');
  if (html.split(EMPTY_ROOT).length !== 2) throw new Error(`${page} must hold exactly one empty ${EMPTY_ROOT}`);
  const entries = [...html.matchAll(/[ \t]*<script type="module" crossorigin src="([^"]+)"><\/script>\n?/g)];
  if (entries.length !== 1) throw new Error(`${page} must load exactly one entry module`);
  const [tag, entry] = entries[0];
  const markup = renderFirstScreen();
  const out = html
    .replace(tag, '')
    .replace(EMPTY_ROOT, () => `<div id="root">${markup}</div><script>${pageScript(entry)}</script>`);
  writeFileSync(page + '.tmp', out);
  renameSync(page + '.tmp', page);
  console.log(`prerendered the first screen into dist/index.html (${markup.length} bytes of markup)`);
} finally {
  await server.close();
}
