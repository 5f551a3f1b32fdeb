// Gives the data package in the program a fixed id: emscripten's packager
// writes a random "package_uuid" into ulvenrak.js on every build (it keys a
// browser cache that this page does not use), which would make every build's
// program differ. The id becomes one derived from the data package's SHA-256,
// so the same data gives the same bytes.
//   node web/stable_package_id.mjs ulvenrak.js ulvenrak.data
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';

const [js, data] = process.argv.slice(2);
if (!js || !data) {
  console.error('usage: node stable_package_id.mjs PROGRAM.js PACKAGE.data');
  process.exit(2);
}
const text = readFileSync(js, 'utf8');
const id = /"package_uuid":"[0-9a-f-]{36}"/g;
const found = text.match(id) || [];
if (found.length !== 1) {
  console.error(`stable_package_id.mjs: ${js}: expected one package_uuid, found ${found.length}`);
  process.exit(1);
}
const h = createHash('sha256').update(readFileSync(data)).digest('hex');
// Laid out as a version 4 UUID, as the packager's own.
const uuid = `${h.slice(0, 8)}-${h.slice(8, 12)}-4${h.slice(13, 16)}-a${h.slice(17, 20)}-${h.slice(20, 32)}`;
writeFileSync(js, text.replace(id, `"package_uuid":"${uuid}"`));
