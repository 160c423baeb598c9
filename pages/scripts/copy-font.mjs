// Copies the display font from Debian's fonts-gemunu-libre into the sources, so
// Vite emits it as a hashed asset. The copy is generated and never committed.
import { copyFileSync, existsSync, mkdirSync } from 'node:fs';

const source = '/usr/share/fonts/opentype/gemunu-libre/GemunuLibre-Regular.otf';
const targetDir = new URL('../src/assets/generated/', import.meta.url);

if (!existsSync(source)) {
  console.error(`Missing ${source}: install the Debian package fonts-gemunu-libre.`);
  process.exit(1);
}
mkdirSync(targetDir, { recursive: true });
copyFileSync(source, new URL('GemunuLibre-Regular.otf', targetDir));
