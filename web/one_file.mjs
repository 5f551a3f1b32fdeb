// The page as one file that plays when opened from disk (file://), where a
// page may fetch nothing, not even the files beside it: the build's
// index.html with the program (ulvenrak.js), its WebAssembly (ulvenrak.wasm)
// and its data package (ulvenrak.data) inside, each gzipped and in base64.
//   node web/one_file.mjs BUILD_WEB_DIR OUT.html
//
// A script put before the page's first script unpacks the three parts
// (DecompressionStream) while the page loads. The page's own loader asks for
// 'ulvenrak.js'; that name becomes a small script (a blob: URL) that waits
// for the parts, gives the WebAssembly and the data package to the Module
// (Module.wasmBinary, Module.getPreloadedPackage) and runs the program. When
// the parts cannot be unpacked, the page's script element gets an error
// event, as when ulvenrak.js cannot be loaded.
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const [dir, out] = process.argv.slice(2);
if (!dir || !out) {
  console.error('usage: node one_file.mjs BUILD_WEB_DIR OUT.html');
  process.exit(2);
}
const fail = (message) => { console.error(`one_file.mjs: ${message}`); process.exit(1); };

const html = readFileSync(join(dir, 'index.html'), 'utf8');
const packed = {};
for (const [key, name] of [['js', 'ulvenrak.js'], ['wasm', 'ulvenrak.wasm'], ['data', 'ulvenrak.data']]) {
  // gzip's header holds no name and time here (zlib writes neither), so the
  // bytes depend on the contents only.
  packed[key] = gzipSync(readFileSync(join(dir, name)), { level: 9 }).toString('base64');
}

// The page's one reference to the program, as a quoted string.
const reference = /(['"])ulvenrak\.js\1/g;
const found = html.match(reference) || [];
if (found.length !== 1) fail(`index.html: expected one quoted 'ulvenrak.js', found ${found.length}`);
const first = html.indexOf('<script');
if (first < 0) fail('index.html has no script');

const bootstrap = `<script>
'use strict';
// This page is the one-file form: program, WebAssembly and data, gzipped, below.
window.ulvenrakOneFile = (function () {
  const packed = ${JSON.stringify(packed)};
  const unpack = (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    return new Response(new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'))).arrayBuffer();
  };
  const parts = typeof DecompressionStream === 'function'
    ? Promise.all([unpack(packed.js), unpack(packed.wasm), unpack(packed.data)])
    : Promise.reject(new Error('this browser cannot unpack the page (no DecompressionStream)'));
  parts.catch(() => {});  // reported when the program is asked for
  const script = (text) => URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
  return {
    // What the page loads in place of ulvenrak.js.
    loader: script('ulvenrakOneFile.run(document.currentScript);'),
    run(loaderElement) {
      const failed = () => loaderElement.dispatchEvent(new Event('error'));
      parts.then(([js, wasm, data]) => {
        const Module = window.Module || (window.Module = {});
        Module.wasmBinary = wasm;
        Module.getPreloadedPackage = () => data;
        const program = document.createElement('script');
        program.src = script(js);
        program.onerror = failed;
        document.body.appendChild(program);
      }, failed);
    },
  };
})();
</script>
`;
const page = html.slice(0, first) + bootstrap + html.slice(first).replace(reference, 'ulvenrakOneFile.loader');
writeFileSync(out, page);
const gzipped = gzipSync(Buffer.from(page), { level: 9 }).length;
console.log(`${out}: ${Buffer.byteLength(page)} bytes, ${gzipped} gzipped`);
